// The gallery page of the demo (map objects, sprite archive and bitmap
// archive jobs, and the two lists, with sheets, and with animated previews
// where tovrel-cli offers them) opened from file:// in headless Chromium:
// every picture loads, the filter hides and shows cards by name in any
// letter case, nothing is requested from outside the output folder, no
// console error; and an animated preview, when the page has one, animates.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { browserTest, check, exportDemo, fileUrl, scratch, tool } from './browser.mjs';
import { apngFrameDelays, changesWhileShown, loadEveryPicture } from './gallerypage.mjs';

const cli = tool('TOVREL_CLI');
const offersPreviews = spawnSync(cli, ['--help'], { encoding: 'utf8' }).stdout.includes('--previews');

await browserTest('gallery', async (browser) => {
  const dir = scratch('gallery');
  const options = ['--sheets', '--gallery', ...(offersPreviews ? ['--previews'] : [])];
  const root = exportDemo(dir, options);
  const rootUrl = fileUrl(root) + '/';
  const requests = [];
  browser.context.on('request', (request) => requests.push(request.url()));

  const page = await browser.open(fileUrl(join(root, 'index.html')));
  await loadEveryPicture(page);
  const pictures = await page.evaluate(() =>
    Array.from(document.images).map((img) => ({ src: img.currentSrc, width: img.naturalWidth })));
  check(pictures.length >= 16, `only ${pictures.length} pictures on the page`);
  for (const picture of pictures) check(picture.width > 0, `the picture ${picture.src} did not load`);

  // The filter: by name, in any letter case, cards and empty sections hidden.
  const state = () => page.evaluate(() => ({
    cards: Array.from(document.querySelectorAll('.card')).filter((c) => !c.hidden && c.offsetParent !== null)
      .map((c) => c.getAttribute('data-name')),
    sections: Array.from(document.querySelectorAll('section')).filter((s) => !s.hidden).length,
    shown: document.getElementById('shown').textContent,
  }));
  const all = await state();
  check(all.cards.length === await page.evaluate(() => document.querySelectorAll('.card').length),
        'not every card is shown before filtering');
  for (const [text, expected] of [['letters', (n) => n.toLowerCase().includes('letters')],
                                  ['LeTTeRs.DEF', (n) => n.toLowerCase().includes('letters.def')],
                                  ['.pcx', (n) => n.toLowerCase().includes('.pcx')],
                                  ['no such name', () => false]]) {
    await page.page.fill('#q', text);
    const filtered = await state();
    const want = all.cards.filter(expected);
    check(JSON.stringify(filtered.cards) === JSON.stringify(want),
          `filter "${text}" shows ${JSON.stringify(filtered.cards)}, expected ${JSON.stringify(want)}`);
    check(filtered.shown === `${want.length} of ${all.cards.length}`, `filter "${text}" says "${filtered.shown}"`);
    if (want.length === 0) check(filtered.sections === 0, `filter "${text}" leaves ${filtered.sections} sections`);
  }
  check((await state()).cards.length === 0, 'the last filter left cards');
  await page.page.fill('#q', '');
  check(JSON.stringify((await state()).cards) === JSON.stringify(all.cards), 'clearing the filter did not show all');

  // An animated preview animates: a picture of it taken later differs.
  const srcs = await page.evaluate(() => Array.from(document.images).map((img) => img.getAttribute('src')));
  const delaysAt = (src) => apngFrameDelays(fileURLToPath(new URL(src, rootUrl)));
  const animated = srcs.find((src) => src.endsWith('.png') && delaysAt(src) !== null);
  check(animated || !offersPreviews, 'tovrel-cli offers --previews, yet no preview on the page is animated');
  if (animated) {
    const delays = delaysAt(animated);
    check(delays.length >= 2, `the animated preview ${animated} has ${delays.length} frame(s)`);
    const img = page.page.locator(`img[src="${animated}"]`).first();
    await img.scrollIntoViewIfNeeded();
    const started = performance.now();
    const shots = await changesWhileShown(img, delays);
    const seconds = ((performance.now() - started) / 1000).toFixed(1);
    check(shots > 0, `the animated preview ${animated} (${delays.length} frames of ${delays.join(', ')} ms) ` +
                     `does not change in ${seconds} s`);
    console.log(`the animated preview ${animated} animates (changed by screenshot ${shots})`);
  } else {
    console.log(`no animated preview on the page${offersPreviews ? '' : ' (tovrel-cli has no --previews)'}: ` +
                'the animation check did not run');
  }

  check(page.errors.length === 0, `console errors: ${page.errors.join('; ')}`);
  check(page.failed.length === 0, `failed requests: ${page.failed.join('; ')}`);
  check(browser.blocked.length === 0, `requests that left the machine: ${browser.blocked.join('; ')}`);
  const outside = requests.filter((url) => !url.startsWith(rootUrl));
  check(outside.length === 0, `requests outside the output folder: ${outside.join('; ')}`);
  check(requests.length > pictures.length / 2, `only ${requests.length} requests were seen`);
});
