// The sprite sheets in game engines, as a game loads them: the demo
// installation (tools/mkdemo) and sprites that list pictures more than once
// (tools/mkrepeat) exported by tovrel-cli with --format png --sheets, each
// folder's sheets loaded in headless Chromium by Phaser (CANVAS renderer;
// load.atlas reading SPRITE.json, load.aseprite + createFromAseprite reading
// SPRITE.anim.json) and by PixiJS (Spritesheet reading SPRITE.anim.json),
// every animation played through, every frame drawn and compared pixel by
// pixel with the frame's PNG of the same run (sheets-page.js does that in the
// page). The animations' names are unique across every sprite, and every
// animation has its group's frames. --manifest gives each sprite's groups and
// their frames' files independently of the sheets.
import { readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { browserTest, check, exportDemo, nodeModules, here, run, scratch, serve, tool } from './browser.mjs';

const kOptions = ['--format', 'png', '--sheets', '--manifest'];

// The sheets below root, by folder: { folder: [sheet] }, URLs below prefix.
function findSheets(root, prefix) {
  const byFolder = new Map();
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) {
        walk(path);
      } else if (name.endsWith('.anim.json')) {
        const sprite = name.slice(0, -'.anim.json'.length);
        const base = prefix + relative(root, join(dir, sprite)).split('/').map(encodeURIComponent).join('/');
        const sheet = { name: sprite, png: `${base}.png`, atlas: `${base}.json`, anim: `${base}.anim.json`,
                        manifest: `${base}/sprite.json`, folder: `${base}/` };
        const folder = relative(root, dir);
        if (!byFolder.has(folder)) byFolder.set(folder, []);
        byFolder.get(folder).push(sheet);
      }
    }
  };
  walk(root);
  return byFolder;
}

await browserTest('sheets', async (browser) => {
  const dir = scratch('sheets');
  const demo = exportDemo(dir, kOptions);
  run(tool('TOVREL_MKREPEAT'), ['repeat'], dir);
  run(tool('TOVREL_CLI'), ['--quiet', '--root', 'output', ...kOptions, 'WholeH3spritelod'], join(dir, 'repeat'));
  const repeat = join(dir, 'repeat', 'output');

  writeFileSync(join(dir, 'engines.html'),
                '<!doctype html><meta charset="utf-8"><title>sheets</title>' +
                '<script src="/lib/phaser/dist/phaser.min.js"></script>' +
                '<script src="/lib/pixi.js/dist/pixi.min.js"></script>' +
                '<script src="/test/sheets-page.js"></script>');
  const server = await serve({ '/': dir, '/demo/': demo, '/repeat/': repeat, '/lib/': nodeModules, '/test/': here });
  try {
    const page = await browser.open(server.url('/engines.html'));
    const folders = [...findSheets(demo, '/demo/'), ...findSheets(repeat, '/repeat/')];
    check(folders.length >= 5, `only ${folders.length} folders of sheets`);
    const owner = new Map();  // animation name -> the sprite (folder/name) it belongs to
    let animations = 0;
    let frames = 0;
    for (const [folder, sheets] of folders) {
      for (const engine of ['checkPhaser', 'checkPixi']) {
        const result = await page.evaluate(([f, s]) => window[f](s), [engine, sheets]);
        check(result.problems.length === 0, `${engine} in ${folder}:\n  ${result.problems.join('\n  ')}`);
        for (const name of result.animations) {
          const sprite = name.slice(0, name.lastIndexOf('/'));
          check(sheets.some((s) => s.name === sprite), `${engine} in ${folder}: animation "${name}" of no sprite`);
        }
        animations += result.animations.length;
        frames += result.compared;
      }
      // A sprite name stands for one sprite: the same name in other folders
      // is the same sprite exported by another job, with the same animations.
      const names = (await page.evaluate(([s]) => Promise.all(s.map(async (sheet) =>
        Object.keys((await (await fetch(sheet.anim)).json()).animations))), [sheets])).flat();
      check(new Set(names).size === names.length, `${folder}: animation names repeat: ${names}`);
      for (const name of names) {
        const sprite = name.slice(0, name.lastIndexOf('/'));
        if (owner.has(name)) check(owner.get(name) === sprite, `"${name}" names animations of two sprites`);
        owner.set(name, sprite);
      }
    }
    check(page.errors.length === 0, `console errors: ${page.errors.join('; ')}`);
    check(page.warnings.length === 0, `console warnings: ${page.warnings.join('; ')}`);
    check(browser.blocked.length === 0, `requests left the machine: ${browser.blocked}`);
    check(frames >= 60, `only ${frames} frames compared`);
    console.log(`${folders.length} folders, ${animations} animations played, ${frames} frames compared`);
  } finally {
    await server.close();
  }
});
