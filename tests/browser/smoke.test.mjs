// The harness itself: Chromium opens a page from file:// and one from the
// test's own server, runs its script, reports a console error as one, and
// refuses a request that would leave the machine.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { browserTest, check, fileUrl, scratch, serve } from './browser.mjs';

await browserTest('smoke', async (browser) => {
  const dir = scratch('smoke');
  writeFileSync(join(dir, 'index.html'),
                '<!doctype html><meta charset="utf-8"><title>t</title><p id="p">x</p>' +
                '<script>document.getElementById("p").textContent = String(6 * 7);</script>');
  writeFileSync(join(dir, 'bad.html'),
                '<!doctype html><meta charset="utf-8"><title>t</title>' +
                '<img src="http://example.invalid/a.png"><script>console.error("on purpose")</script>');

  const page = await browser.open(fileUrl(join(dir, 'index.html')));
  check(await page.evaluate(() => document.getElementById('p').textContent) === '42', 'the page script did not run');
  check(page.errors.length === 0, `console errors: ${page.errors.join('; ')}`);
  const shot = await page.screenshot();
  check(shot.length > 0, 'no screenshot');

  const server = await serve(dir);
  try {
    const served = await browser.open(server.url('/bad.html'));
    check(served.errors.some((e) => e.includes('on purpose')), `the console error was not seen: ${served.errors}`);
    check(browser.blocked.some((url) => url.startsWith('http://example.invalid/')),
          `the outside request was not refused: ${browser.blocked}`);
  } finally {
    await server.close();
  }
});
