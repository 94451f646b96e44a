// What the gallery's test and scripts share: loading every picture of the
// page, telling an animated PNG, and seeing a picture on the page change.
import { readFileSync } from 'node:fs';

// The display times of an animated PNG's frames in milliseconds, from their
// fcTL chunks; null for a PNG that is not animated (no acTL chunk before its
// first IDAT). Browsers show a delay of 10 ms or less as 100 ms, and so does
// this.
export function apngFrameDelays(path) {
  const bytes = readFileSync(path);
  let animated = false;
  const delays = [];
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    if (type === 'acTL') animated = true;
    if (type === 'IDAT' && !animated) return null;
    if (type === 'fcTL' && at + 8 + 26 <= bytes.length) {
      const numerator = bytes.readUInt16BE(at + 8 + 20);
      const denominator = bytes.readUInt16BE(at + 8 + 22) || 100;
      const ms = (1000 * numerator) / denominator;
      delays.push(ms <= 10 ? 100 : ms);
    }
    at += 12 + length;
  }
  return animated ? delays : null;
}

// Whether a picture on the page changes while it is shown: element
// screenshots of it compared with the first one. An animation is periodic, so
// screenshots taken at a steady pace can all land on the same frame (a pace
// of one loop, or a whole number of loops, always does). The screenshots are
// therefore taken at moments whose offsets into the loop (delays, the frames'
// display times) step through it a quarter of the shortest frame apart, twice
// over: whatever a screenshot costs, some land in every frame. Returns the
// number of screenshots taken until one differed, or 0 when none did.
export async function changesWhileShown(locator, delays) {
  const loop = delays.reduce((sum, ms) => sum + ms, 0);
  const step = Math.min(...delays) / 4;
  const shots = 2 * Math.ceil(loop / step);
  const start = performance.now();
  const first = await locator.screenshot();
  for (let k = 1; k <= shots; k++) {
    const offset = (k * step) % loop;
    const now = performance.now() - start;
    const at = offset + loop * Math.ceil((now - offset) / loop);
    await new Promise((done) => setTimeout(done, at - now));
    if (!first.equals(await locator.screenshot())) return k + 1;
  }
  return 0;
}

// Loads every picture: scrolls through the page, then makes the lazy ones
// eager and waits until each has loaded or failed.
export async function loadEveryPicture(page) {
  await page.evaluate(async () => {
    const step = window.innerHeight / 2;
    for (let y = 0; y < document.body.scrollHeight; y += step) {
      window.scrollTo(0, y);
      await new Promise((done) => requestAnimationFrame(done));
    }
    window.scrollTo(0, 0);
    for (const img of document.images) img.loading = 'eager';
  });
  await page.page.waitForFunction(() => Array.from(document.images).every((img) => img.complete), null,
                                  { timeout: 60000 });
}
