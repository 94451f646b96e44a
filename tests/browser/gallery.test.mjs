// The gallery page of the demo (map objects, sprite archive and bitmap
// archive jobs, and the two lists, with sheets, and with animated previews
// where tovrel-cli offers them) opened from file:// in headless Chromium:
// every picture loads, the filter hides and shows cards by name in any
// letter case, nothing is requested from outside the output folder, no
// console error; and an animated preview, when the page has one, animates.
// Then the cards of tools/mkgallery's sprites: in the natural order of their
// names (pic0, pic1, pic2, pic10, pic100), one picture per card whose group
// the buttons under it switch (by mouse and by keyboard) without moving the
// card, and every name, the widest an archive holds and a very long one
// kept in gallery.json, within its card.
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { browserTest, check, exportDemo, fileUrl, run, scratch, tool } from './browser.mjs';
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
  const crowded = await page.evaluate(() => Array.from(document.querySelectorAll('.card'))
    .filter((c) => Array.from(c.querySelectorAll('img')).filter((img) => img.offsetParent !== null).length !== 1)
    .map((c) => c.getAttribute('data-name')));
  check(crowded.length === 0, `cards that do not show exactly one picture: ${crowded.join(', ')}`);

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

  await cardsOfTheGalleryInstallation(browser, options);
});

// The names of the cards in the page's order, and for each card whether its
// name lies within it.
function cardFacts(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('.card')).map((card) => {
    const name = card.querySelector('.name');
    const c = card.getBoundingClientRect();
    const n = name.getBoundingClientRect();
    return {
      name: card.getAttribute('data-name'),
      text: name.textContent,
      inside: n.width > 0 && n.left >= c.left && n.right <= c.right && n.top >= c.top && n.bottom <= c.bottom &&
              name.scrollWidth <= name.clientWidth + 1,
    };
  }));
}

async function cardsOfTheGalleryInstallation(browser, options) {
  const dir = scratch('gallery-cards');
  const installation = join(dir, 'cards');
  run(tool('TOVREL_MKGALLERY'), [installation], dir);
  const exportCards = () => run(tool('TOVREL_CLI'), ['--quiet', '--root', 'output', ...options, 'WholeH3spritelod'],
                                installation);
  exportCards();
  // A name far longer than an archive's, as gallery.json may keep one: a
  // copy of the wide one's card under it, shown by the next run's page.
  const root = join(installation, 'output');
  const data = JSON.parse(readFileSync(join(root, 'gallery.json'), 'utf8'));
  const longName = `${'W'.repeat(40)}_${'m'.repeat(40)}_${'x'.repeat(40)}.def`;
  data.cards.push({ ...data.cards.find((card) => card.name === 'WWWWWWWWWWW.def'), name: longName });
  writeFileSync(join(root, 'gallery.json'), JSON.stringify(data));
  exportCards();

  const page = await browser.open(fileUrl(join(root, 'index.html')));
  await loadEveryPicture(page);
  const facts = await cardFacts(page);
  const names = facts.map((card) => card.name);
  const want = ['eightgroups.def', 'pic0.def', 'pic1.def', 'pic2.def', 'pic10.def', 'pic100.def',
                'WWWWWWWWWWW.def', longName];
  check(JSON.stringify(names) === JSON.stringify(want), `cards in the order ${names.join(', ')}`);
  for (const card of facts) {
    check(card.inside, `the name ${card.name} does not lie within its card`);
    check(card.text === card.name, `the card of ${card.name} shows the name "${card.text}"`);
  }

  // One picture at a time, a button per group, the first group pressed.
  const card = page.page.locator('.card[data-name="eightgroups.def"]');
  const shown = () => card.evaluate((c) => {
    const visible = Array.from(c.querySelectorAll('img')).filter((img) => img.offsetParent !== null);
    return {
      count: visible.length,
      title: visible[0]?.getAttribute('title'),
      loaded: visible.every((img) => img.complete && img.naturalWidth > 0),
      pressed: Array.from(c.querySelectorAll('.groups button'))
        .filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.textContent),
      height: c.getBoundingClientRect().height,
      focused: document.activeElement?.closest('.card') === c ? document.activeElement.textContent : null,
    };
  });
  const buttons = card.locator('.groups button');
  check(await buttons.count() === 8, `the 8-group sprite's card has ${await buttons.count()} group buttons`);
  const first = await shown();
  check(first.count === 1 && first.title === 'group 0' && JSON.stringify(first.pressed) === '["0"]',
        `the 8-group sprite's card first shows ${JSON.stringify(first)}`);
  const pictureBox = card.locator('.pics');
  await pictureBox.scrollIntoViewIfNeeded();
  const before = await pictureBox.screenshot();
  const expectShown = async (group, how) => {
    await page.page.waitForFunction((g) => {
      const c = document.querySelector('.card[data-name="eightgroups.def"]');
      const img = Array.from(c.querySelectorAll('img')).find((i) => i.offsetParent !== null);
      return img && img.getAttribute('title') === `group ${g}` && img.complete && img.naturalWidth > 0;
    }, group, { timeout: 10000 }).catch(() => {});
    const now = await shown();
    check(now.count === 1 && now.title === `group ${group}` && now.loaded &&
          JSON.stringify(now.pressed) === JSON.stringify([String(group)]),
          `${how}: the card shows ${JSON.stringify(now)}, expected group ${group} alone`);
    check(Math.abs(now.height - first.height) < 0.5, `${how}: the card's height changed from ${first.height} to ${now.height}`);
    return now;
  };
  await buttons.nth(3).click();
  await expectShown(3, 'a click on group 3');
  check(!before.equals(await pictureBox.screenshot()), 'the picture looks the same after switching to group 3');
  // By keyboard: the arrow keys move between the groups, Enter and Space press one.
  await page.page.keyboard.press('ArrowRight');
  check((await expectShown(4, 'ArrowRight')).focused === '4', 'ArrowRight did not move the focus to group 4');
  await page.page.keyboard.press('ArrowLeft');
  await page.page.keyboard.press('ArrowLeft');
  await expectShown(2, 'ArrowLeft twice');
  await buttons.nth(7).focus();
  await page.page.keyboard.press('Enter');
  await expectShown(7, 'Enter on group 7');
  await page.page.keyboard.press('ArrowRight');  // past the last group: nothing changes
  await expectShown(7, 'ArrowRight on the last group');
  await buttons.nth(0).focus();
  await page.page.keyboard.press('Space');
  await expectShown(0, 'Space on group 0');
  check(before.equals(await pictureBox.screenshot()) || options.includes('--previews'),
        'group 0 looks different after switching back');
  // One-group sprites have no buttons.
  check(await page.page.locator('.card[data-name="pic10.def"] .groups button').count() === 0,
        'a one-group sprite has group buttons');

  check(page.errors.length === 0, `console errors: ${page.errors.join('; ')}`);
  check(page.failed.length === 0, `failed requests: ${page.failed.join('; ')}`);
}
