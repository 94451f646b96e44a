// In the page of sheets.test.mjs: the sheets of one folder loaded by Phaser
// (CANVAS renderer; load.atlas, and load.aseprite + anims.createFromAseprite)
// and by PixiJS (Assets + Spritesheet), every animation played frame by frame
// and each frame drawn at its full size, compared pixel by pixel with the
// frame's own PNG file. A sheet is { name, png, atlas, anim, manifest, folder }
// (URLs; folder ends in "/"); the sprite's manifest (tovrel-cli --manifest)
// says which frames each group has and their files, independently of the sheet.
'use strict';

async function pixelsOf(url) {
  const image = new Image();
  image.src = url;
  await image.decode();
  return drawn(image.naturalWidth, image.naturalHeight, (context) => context.drawImage(image, 0, 0));
}

function drawn(width, height, draw) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  draw(context);
  return context.getImageData(0, 0, width, height);
}

// The first difference of two pictures, or null.
function difference(got, expected) {
  if (got.width !== expected.width || got.height !== expected.height)
    return `size ${got.width} x ${got.height}, expected ${expected.width} x ${expected.height}`;
  for (let i = 0; i < got.data.length; i += 4) {
    for (let c = 0; c < 4; ++c) {
      if (got.data[i + c] !== expected.data[i + c]) {
        const at = i / 4;
        return `pixel ${at % got.width},${Math.floor(at / got.width)} is ` +
               `${Array.from(got.data.slice(i, i + 4))}, expected ${Array.from(expected.data.slice(i, i + 4))}`;
      }
    }
  }
  return null;
}

// The groups with frames: [{ index, files }], index the group's position.
function groupsOf(manifest) {
  return manifest.groups.map((g, index) => ({ index, files: g.frames.map((f) => f.file) }))
    .filter((g) => g.files.length > 0);
}

// Phaser: every frame of the atlas drawn as its PNG; every animation of the
// aseprite loader named SPRITE/GROUP, with the group's frames, each drawn as
// its PNG while the animation is played through.
window.checkPhaser = (sheets) => new Promise((resolve) => {
  const problems = [];
  const animations = [];
  let compared = 0;
  const game = new Phaser.Game({
    type: Phaser.CANVAS,
    width: 16,
    height: 16,
    banner: false,
    transparent: true,
    audio: { noAudio: true },
    scene: {
      preload() {
        sheets.forEach((s, i) => {
          this.load.atlas(`atlas${i}`, s.png, s.atlas);
          this.load.aseprite(`anim${i}`, s.png, s.anim);
          this.load.json(`manifest${i}`, s.manifest);
        });
      },
      async create() {
        try {
          const draw = (sprite, width, height) => {
            const texture = this.textures.addDynamicTexture(`draw${compared}`, width, height);
            texture.draw(sprite, 0, 0);
            const pixels = texture.context.getImageData(0, 0, width, height);
            this.textures.remove(texture);
            return pixels;
          };
          for (const [i, s] of sheets.entries()) {
            const groups = groupsOf(this.cache.json.get(`manifest${i}`));
            const made = this.anims.createFromAseprite(`anim${i}`);
            if (made.length !== groups.length)
              problems.push(`${s.name}: createFromAseprite made ${made.length} animations, the sprite has ` +
                            `${groups.length} groups`);
            // Through load.atlas: the frame named as the atlas names it.
            const atlasJson = await (await fetch(s.atlas)).json();
            let position = 0;
            for (const g of groups) {
              for (const file of g.files) {
                const entry = atlasJson.frames[position++];
                if (!entry) {
                  problems.push(`${s.name}: the atlas has no frame ${position - 1}`);
                  continue;
                }
                const sprite = this.add.sprite(0, 0, `atlas${i}`, entry.filename).setOrigin(0, 0);
                if (sprite.frame.name !== entry.filename)
                  problems.push(`${s.name}: load.atlas has no frame "${entry.filename}"`);
                const got = draw(sprite, entry.sourceSize.w, entry.sourceSize.h);
                const why = difference(got, await pixelsOf(s.folder + file));
                if (why) problems.push(`${s.name}: load.atlas frame "${entry.filename}" (${file}): ${why}`);
                ++compared;
                sprite.destroy();
              }
            }
            // Through load.aseprite + createFromAseprite: each group's animation played through.
            for (const g of groups) {
              const key = `${s.name}/${g.index}`;
              const animation = this.anims.get(key);
              if (!animation) {
                problems.push(`${s.name}: no animation "${key}" (made: ${made.map((a) => a.key)})`);
                continue;
              }
              animations.push(key);
              if (animation.frames.length !== g.files.length)
                problems.push(`${key}: ${animation.frames.length} frames, the group has ${g.files.length}`);
              const sprite = this.add.sprite(0, 0, `anim${i}`).setOrigin(0, 0);
              sprite.play(key);
              sprite.anims.pause();
              for (const [j, file] of g.files.entries()) {
                if (j > 0) sprite.anims.nextFrame();
                const frame = sprite.frame;
                const got = draw(sprite, frame.realWidth, frame.realHeight);
                const why = difference(got, await pixelsOf(s.folder + file));
                if (why) problems.push(`${key} frame ${j} ("${frame.name}", ${file}): ${why}`);
                ++compared;
              }
              sprite.destroy();
            }
          }
        } catch (error) {
          problems.push(`Phaser: ${error.stack || error}`);
        }
        game.destroy(true);
        resolve({ problems, animations, compared });
      },
    },
  });
});

// PixiJS: every texture of the Spritesheet drawn as its PNG, and every
// animation of its animations map named SPRITE/GROUP with the group's frames,
// each drawn as its PNG. A texture is drawn as the renderer places it: its
// frame rectangle of the sheet at its trim offset on a canvas of its orig size.
window.checkPixi = async (sheets) => {
  const problems = [];
  const animations = [];
  let compared = 0;
  const draw = (texture) => drawn(texture.orig.width, texture.orig.height, (context) => {
    const f = texture.frame;
    const at = texture.trim || { x: 0, y: 0 };
    if (f.width > 0 && f.height > 0)
      context.drawImage(texture.source.resource, f.x, f.y, f.width, f.height, at.x, at.y, f.width, f.height);
  });
  try {
    for (const s of sheets) {
      const groups = groupsOf(await (await fetch(s.manifest)).json());
      const sheet = await PIXI.Assets.load(s.anim);
      if (!(sheet instanceof PIXI.Spritesheet)) {
        problems.push(`${s.name}: PixiJS did not load a Spritesheet`);
        continue;
      }
      const names = Object.keys(sheet.animations);
      if (names.length !== groups.length)
        problems.push(`${s.name}: ${names.length} animations (${names}), the sprite has ${groups.length} groups`);
      for (const g of groups) {
        const key = `${s.name}/${g.index}`;
        const textures = sheet.animations[key];
        if (!textures) {
          problems.push(`${s.name}: no animation "${key}" (has: ${names})`);
          continue;
        }
        animations.push(key);
        if (textures.length !== g.files.length)
          problems.push(`${key}: ${textures.length} frames, the group has ${g.files.length}`);
        const sprite = new PIXI.AnimatedSprite(textures);
        for (const [j, file] of g.files.entries()) {
          sprite.gotoAndStop(j);
          const texture = sprite.texture;
          if (!texture || texture === PIXI.Texture.EMPTY) {
            problems.push(`${key} frame ${j}: no texture`);
            continue;
          }
          const why = difference(draw(texture), await pixelsOf(s.folder + file));
          if (why) problems.push(`${key} frame ${j} (${file}): ${why}`);
          ++compared;
        }
        sprite.destroy();
      }
      await PIXI.Assets.unload(s.anim);
    }
  } catch (error) {
    problems.push(`PixiJS: ${error.stack || error}`);
  }
  return { problems, animations, compared };
};
