// How quickly a gallery page opens and filters in headless Chromium, for
// ./scripts/bench.sh (not a test: figures vary with the machine).
//
//   node tests/browser/gallery-timing.mjs OUTPUT-ROOT/index.html [FILTER...]
//
// Prints one JSON line: the cards and pictures on the page, the time to the
// page's load event (lazy pictures in view loaded) from file://, and for each
// filter text (default: "a", "e1", a text no name holds, and "" again) the
// time from the input event to the next painted frame, in milliseconds.
import { launch, fileUrl, requireBrowser } from './browser.mjs';

const [page, ...filters] = process.argv.slice(2);
if (!page) {
  console.error('usage: node gallery-timing.mjs OUTPUT-ROOT/index.html [FILTER...]');
  process.exit(2);
}
requireBrowser();
const texts = filters.length > 0 ? filters : ['a', 'e1', 'no name holds this', ''];
const browser = await launch({ viewport: { width: 1280, height: 900 } });
try {
  const started = Date.now();
  const opened = await browser.open(fileUrl(page));
  const loaded = Date.now() - started;
  const facts = await opened.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    return {
      cards: document.querySelectorAll('.card').length,
      pictures: document.images.length,
      domContentLoaded: Math.round(nav.domContentLoadedEventEnd),
      loadEvent: Math.round(nav.loadEventEnd),
    };
  });
  const filterTimes = {};
  for (const text of texts) {
    filterTimes[JSON.stringify(text)] = await opened.evaluate(async (value) => {
      const box = document.getElementById('q');
      const t0 = performance.now();
      box.value = value;
      box.dispatchEvent(new Event('input'));
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      return {
        ms: Math.round(performance.now() - t0),
        shown: Array.from(document.querySelectorAll('.card')).filter((c) => !c.hidden).length,
      };
    }, text);
  }
  console.log(JSON.stringify({ ...facts, openWallMs: loaded, filters: filterTimes, errors: opened.errors.length }));
} finally {
  await browser.close();
}
