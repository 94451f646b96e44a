// What an export with --manifest writes for one sprite, made in memory for
// the tests of the way back: each frame drawn at its full size as BMP or PNG
// (f0, f1, ...) and the manifest naming them; and a frame's indices as the
// sprite draws them, to compare with what comes back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/pngencoder.h"
#include "common/spritealpha.h"
#include "def/kvdef.h"
#include "def/spritemanifest.h"
#include "support/test_support.h"

namespace tovrel::testing {

inline void ExportSpriteWithManifest(TKvDefWrapper& sprite, const std::string& folder, bool png) {
    TSpriteManifest manifest = DescribeSprite(sprite, "sprite.def");
    manifest.Format = png ? "png" : "bmp";
    TBitmap bitmap;
    int32_t flat = 0;
    for (TManifestGroup& group : manifest.Groups)
        for (TManifestFrame& frame : group.Frames) {
            sprite.ExtractFrame(flat, bitmap);
            frame.File = "f" + std::to_string(flat++) + (png ? ".png" : ".bmp");
            const TPngPalette colours = SpritePngPalette(bitmap.Palette(), DefaultSpriteAlpha());
            WriteFileBytes(folder + frame.File, png ? EncodePng(bitmap, colours) : bitmap.EncodeBmp());
        }
    WriteFileText(folder + kSpriteManifestName, SpriteManifestJson(manifest));
}

// Frame f as the sprite draws it at its full size: its indices, rows from the top.
inline std::vector<uint8_t> Drawn(TKvDefWrapper& sprite, int32_t f) {
    TBitmap bitmap;
    sprite.ExtractFrame(f, bitmap);
    std::vector<uint8_t> indices;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        indices.insert(indices.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
    return indices;
}

}  // namespace tovrel::testing
