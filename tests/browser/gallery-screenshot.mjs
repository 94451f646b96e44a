// The README's picture of the gallery: the demo exported with sheets (and
// animated previews where tovrel-cli offers them) and the gallery, its page
// shot in headless Chromium with every picture loaded.
//
//   TOVREL_CLI=... TOVREL_MKDEMO=... node tests/browser/gallery-screenshot.mjs OUT.png
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { exportDemo, fileUrl, launch, requireBrowser, scratch, tool } from './browser.mjs';
import { loadEveryPicture } from './gallerypage.mjs';

const out = process.argv[2];
if (!out) {
  console.error('usage: node gallery-screenshot.mjs OUT.png');
  process.exit(2);
}
requireBrowser();
const previews = spawnSync(tool('TOVREL_CLI'), ['--help'], { encoding: 'utf8' }).stdout.includes('--previews');
const root = exportDemo(scratch('gallery-screenshot'), ['--sheets', '--gallery', ...(previews ? ['--previews'] : [])]);
const browser = await launch({ viewport: { width: 1100, height: 760 } });
try {
  const page = await browser.open(fileUrl(join(root, 'index.html')));
  await loadEveryPicture(page);
  await page.screenshot({ path: out });
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
}
