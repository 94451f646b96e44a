// A sprite sheet made the way an export makes it (a DEF sprite written by the
// writers, every frame drawn by the wrapper, its BMP kept for comparison), and
// the placing back of every frame by the sheet's JSON, as an engine does it.
// Shared by the core tests (libspng) and the Qt tests (QImage).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/bitmap.h"
#include "common/bytereader.h"
#include "common/exceptions.h"
#include "common/spritealpha.h"
#include "def/framedecoder.h"
#include "def/kvdef.h"
#include "output/spritesheet.h"
#include "support/def_pictures.h"
#include "support/jobs_support.h"
#include "writers/defwriter.h"

namespace tovrel::testing {

using Rgba = std::array<uint8_t, 4>;
// A picture in RGBA, rows from the top.
struct RgbaPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Rgba> pixels;

    friend bool operator==(const RgbaPicture&, const RgbaPicture&) = default;
};

// Three groups (numbers 0, 2 and 5) holding every case a sheet meets: all four
// encodings, margins inside, negative and past the full size, the short
// header, a frame of width 0, names with bytes of every range.
inline writers::DefSprite SheetSprite() {
    using writers::DefFrame;
    auto frame = [](std::string name, int32_t encoding, int32_t fullW, int32_t fullH, int32_t w, int32_t h,
                    int32_t left, int32_t top, uint32_t seed) {
        return writers::PlacedFrame(std::move(name), encoding, fullW, fullH, w, h, left, top, MakePicture(w, h, seed));
    };
    writers::DefSprite sprite;
    sprite.Palette = writers::TestPalette();
    sprite.Groups.push_back({0, {frame("walk01.pcx", 1, 40, 30, 12, 20, 5, 4, 1),
                                 frame("walk02.pcx", 2, 40, 30, 32, 10, 0, 0, 2),
                                 frame("walk03.pcx", 3, 40, 30, 64, 6, -8, 3, 3)}});
    DefFrame shortHeader = frame("stand\xe9\x80.pcx", 1, 20, 16, 20, 16, 0, 0, 4);
    shortHeader.ShortHeader = true;
    sprite.Groups.push_back({2, {frame("quote\"\\\x01", 0, 40, 30, 15, 12, 30, 25, 5),  // past the right and bottom
                                 frame("empty", 1, 40, 30, 0, 5, 3, 3, 6),
                                 shortHeader}});
    sprite.Groups.push_back({5, {frame("walk01.pcx", 0, 10, 10, 10, 10, 0, 0, 7),  // a name seen before
                                 frame("\xff\xfe\x81", 2, 16, 24, 6, 9, -2, -3, 8)}});
    return sprite;
}

struct SheetRun {
    std::vector<uint8_t> png;
    std::string json;
    TPngPalette palette;                 // the sprite's colours with the default transparency
    std::vector<std::string> names;      // as the sprite holds them
    std::vector<RgbaPicture> expected;   // per frame: its BMP, each index in its PNG colour and alpha
};

// Draws every frame as the sprite export does, keeps its BMP and adds it to a
// sheet; each group's number is the first word of its record.
inline SheetRun MakeSheetRun(const writers::DefSprite& sprite) {
    SheetRun run;
    const TByteDynArray data(writers::WriteDef(sprite));
    TKvDefWrapper def(data);
    TSpriteSheet sheet;
    TBitmap bitmap;
    for (int32_t i = 0; i < def.FramesCount(); ++i) {
        def.ExtractFrame(i, bitmap);
        const TDefFrameHeader header = def.FrameHeader(i);
        if (i == 0) run.palette = SpritePngPalette(bitmap.Palette(), DefaultSpriteAlpha());
        run.names.push_back(def.GetFrameName(i));
        sheet.AddFrame(def.GetFrameName(i), def.GroupOfFrame(i), header, bitmap);

        const DecodedBmp bmp = DecodeBmp(bitmap.EncodeBmp());
        RgbaPicture picture{bmp.width, bmp.height, {}};
        for (const auto& row : bmp.rows)
            for (uint8_t index : row) {
                const TPngColour& c = run.palette.Colours[index];
                picture.pixels.push_back({c.Red, c.Green, c.Blue, run.palette.Alpha[index]});
            }
        run.expected.push_back(std::move(picture));
    }
    run.png = sheet.EncodePng(run.palette);
    run.json = sheet.Json(TSheetMeta{"Tovrel", "9.9", "sprite.png", std::nullopt}).Atlas;
    return run;
}

// Every frame of the JSON put back on a transparent canvas of its source
// size, at its spriteSourceSize, from the decoded sheet (RGBA rows from the top).
inline std::vector<RgbaPicture> PlaceBack(const std::vector<uint8_t>& sheet, int32_t sheetWidth, int32_t sheetHeight,
                                          const nlohmann::json& json) {
    std::vector<RgbaPicture> pictures;
    EXPECT_EQ(json["meta"]["size"]["w"], sheetWidth);
    EXPECT_EQ(json["meta"]["size"]["h"], sheetHeight);
    for (const auto& f : json["frames"]) {
        const int32_t fw = f["sourceSize"]["w"], fh = f["sourceSize"]["h"];
        RgbaPicture canvas{fw, fh, std::vector<Rgba>(static_cast<size_t>(fw) * static_cast<size_t>(fh), Rgba{})};
        const int32_t x = f["frame"]["x"], y = f["frame"]["y"], w = f["frame"]["w"], h = f["frame"]["h"];
        const int32_t sx = f["spriteSourceSize"]["x"], sy = f["spriteSourceSize"]["y"];
        EXPECT_EQ(f["spriteSourceSize"]["w"], w);
        EXPECT_EQ(f["spriteSourceSize"]["h"], h);
        EXPECT_TRUE(w == 0 || (x >= 0 && y >= 0 && x + w <= sheetWidth && y + h <= sheetHeight)) << f.dump();
        EXPECT_TRUE(w == 0 || (sx >= 0 && sy >= 0 && sx + w <= fw && sy + h <= fh)) << f.dump();
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) {
                const size_t from = 4 * (static_cast<size_t>(y + j) * static_cast<size_t>(sheetWidth) +
                                         static_cast<size_t>(x + i));
                canvas.pixels[static_cast<size_t>(sy + j) * static_cast<size_t>(fw) + static_cast<size_t>(sx + i)] =
                    Rgba{sheet[from], sheet[from + 1], sheet[from + 2], sheet[from + 3]};
            }
        pictures.push_back(std::move(canvas));
    }
    return pictures;
}

}  // namespace tovrel::testing
