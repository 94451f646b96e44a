// What the gallery's test and scripts share: loading every picture of the
// page, and telling an animated PNG.
import { readFileSync } from 'node:fs';

// Whether a PNG file is animated: an acTL chunk before its first IDAT.
export function isApng(path) {
  const bytes = readFileSync(path);
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    if (type === 'acTL') return true;
    if (type === 'IDAT') return false;
    at += 12 + length;
  }
  return false;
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
