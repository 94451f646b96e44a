// The demo installation (written by the built tovrel-mkdemo) exported twice
// by the built tovrel-cli, every job once as BMP and once with
// --format png --sheets into another output root, and the two runs compared:
// every PNG against the BMP of the same path, every sheet placed back frame by
// frame against the frames' BMP files, and the set of files. The decoder is
// the caller's (QImage in the Qt tests, libspng in the core tests), so that
// both read the same files through independent code.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/spritealpha.h"
#include "support/game_support.h"
#include "support/jobs_support.h"
#include "support/sheet_support.h"
#include "support/test_support.h"

#if defined(TOVREL_CLI_PATH) && defined(TOVREL_MKDEMO_PATH)
#define TOVREL_HAVE_DEMO_RUN 1

namespace tovrel::testing {

// A PNG decoded: for an indexed PNG its indices and its colour table (alpha
// from tRNS, 255 past it); for every PNG each pixel in RGBA, as the decoder
// applies palette and transparency. Rows from the top.
struct DecodedPng {
    int32_t width = 0;
    int32_t height = 0;
    bool indexed = false;
    std::vector<uint8_t> indices;
    std::vector<Rgba> colours;
    std::vector<Rgba> rgba;
};

using PngDecoder = std::function<std::optional<DecodedPng>(const std::vector<uint8_t>&)>;

// The jobs of the demo, as tovrel-cli names its entries.
inline const std::vector<std::string> kDemoEntries = {"Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod",
                                                      "sprites.sll", "images.bll"};

// The demo in dir/demo, exported as BMP into dir/demo/bmp/ and as PNG with
// sheets into dir/demo/png/ (each root with its own copy of the lists).
struct DemoExport {
    std::string bmpRoot;
    std::string pngRoot;
};

inline DemoExport ExportDemoTwice(const TempDir& dir) {
    namespace fs = std::filesystem;
    const std::string demo = dir / "demo/";
    const std::string scratch = dir / "scratch/";
    fs::create_directories(scratch);
    const ShellRun made = RunProgram(dir.Path(), TOVREL_MKDEMO_PATH, {"demo"}, scratch);
    EXPECT_EQ(made.status, 0) << made.err;
    fs::create_directories(demo + "png");
    fs::rename(demo + "output", demo + "bmp");
    fs::copy(demo + "bmp/lists", demo + "png/lists", fs::copy_options::recursive);
    for (const std::string& entry : kDemoEntries) {
        const ShellRun bmp = RunCli(demo, {"--quiet", "--root", "bmp", entry}, scratch);
        EXPECT_EQ(bmp.status, 0) << entry << ": " << bmp.out << bmp.err;
        EXPECT_EQ(bmp.out, "Tovrel - done !\n") << entry;
        const ShellRun png = RunCli(demo, {"--quiet", "--root", "png", "--format", "png", "--sheets", entry}, scratch);
        EXPECT_EQ(png.status, 0) << entry << ": " << png.out << png.err;
        EXPECT_EQ(png.out, "Tovrel - done !\n") << entry;
    }
    return {demo + "bmp/", demo + "png/"};
}

// The files below root (relative paths), the lists folder left out.
inline std::vector<std::string> OutputFiles(const std::string& root) {
    std::vector<std::string> files;
    for (const std::string& f : ListTree(root))
        if (!f.starts_with("lists/")) files.push_back(f);
    return files;
}

inline bool EndsWith(const std::string& s, const std::string& end) { return s.ends_with(end); }
inline std::string WithoutExtension(const std::string& path) { return path.substr(0, path.rfind('.')); }

// A sprite frame lies in a sprite's folder (ROOT/ARCHIVE/SPRITE/FRAME.bmp or
// ROOT/mapobjects/TYPE/SPRITE/FRAME.bmp); a LOD image directly in its
// archive's or list's folder (ROOT/ARCHIVE/IMAGE.bmp).
inline bool IsSpriteFrame(const std::string& relative) { return std::count(relative.begin(), relative.end(), '/') >= 2; }

// The folders that hold sprite frames, relative, without a final "/".
inline std::set<std::string> SpriteFolders(const std::string& bmpRoot) {
    std::set<std::string> folders;
    for (const std::string& f : OutputFiles(bmpRoot))
        if (IsSpriteFrame(f)) folders.insert(f.substr(0, f.rfind('/')));
    return folders;
}

// The colour a BMP index shows in a sprite frame's PNG: the default alpha
// table written out, not taken from the code that writes the PNG.
inline Rgba SpriteColour(const std::array<uint8_t, 3>& rgb, size_t index) {
    if (index < kSpriteSpecialColours) {
        const std::optional<uint8_t> alpha = DefaultSpriteAlpha()[index];
        if (alpha) return {0, 0, 0, *alpha};
    }
    return {rgb[0], rgb[1], rgb[2], 255};
}

// Every BMP has its PNG; every PNG is a BMP's or a sheet (beside a sprite's
// folder, with its two JSON files); the BMP run wrote no sheet.
inline void ExpectSameFiles(const DemoExport& run) {
    const std::vector<std::string> bmps = OutputFiles(run.bmpRoot);
    std::set<std::string> expected;
    for (const std::string& f : bmps) {
        EXPECT_TRUE(EndsWith(f, ".bmp")) << f;
        expected.insert(WithoutExtension(f) + ".png");
    }
    for (const std::string& folder : SpriteFolders(run.bmpRoot)) {
        expected.insert(folder + ".png");
        expected.insert(folder + ".json");
        expected.insert(folder + ".anim.json");
    }
    const std::vector<std::string> pngs = OutputFiles(run.pngRoot);
    EXPECT_EQ(std::set<std::string>(pngs.begin(), pngs.end()), expected);
    EXPECT_GE(bmps.size(), 30u);  // every job wrote something
}

// Each PNG decodes to its BMP's size; 8-bit: indexed, every pixel the BMP's
// index, the BMP's colour table (sprite frames: indices 0 to 7 by the default
// alpha table); 24-bit: the BMP's colours, opaque.
inline void ExpectPngsMatchBmps(const DemoExport& run, const PngDecoder& decode) {
    size_t compared = 0;
    for (const std::string& f : OutputFiles(run.bmpRoot)) {
        SCOPED_TRACE(f);
        const DecodedBmp bmp = ReadBmp(run.bmpRoot + f);
        const std::string pngPath = run.pngRoot + WithoutExtension(f) + ".png";
        if (!PathExists(pngPath)) continue;  // told by ExpectSameFiles
        const std::optional<DecodedPng> png = decode(ReadFileBytes(pngPath));
        ASSERT_TRUE(png);
        ASSERT_EQ(png->width, bmp.width);
        ASSERT_EQ(png->height, bmp.height);
        ASSERT_EQ(png->rgba.size(), static_cast<size_t>(bmp.width) * static_cast<size_t>(bmp.height));
        if (bmp.bitsPerPixel == 8) {
            ASSERT_TRUE(png->indexed);
            ASSERT_EQ(png->colours.size(), 256u);
            const bool sprite = IsSpriteFrame(f);
            for (size_t i = 0; i < 256; ++i) {
                const Rgba expected = sprite ? SpriteColour(bmp.palette[i], i)
                                             : Rgba{bmp.palette[i][0], bmp.palette[i][1], bmp.palette[i][2], 255};
                ASSERT_EQ(png->colours[i], expected) << "palette entry " << i;
            }
            for (int32_t y = 0; y < bmp.height; ++y)
                for (int32_t x = 0; x < bmp.width; ++x) {
                    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(bmp.width) + static_cast<size_t>(x);
                    const uint8_t index = bmp.rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                    ASSERT_EQ(png->indices[at], index) << x << "," << y;
                    ASSERT_EQ(png->rgba[at], png->colours[index]) << x << "," << y;
                }
        } else {
            ASSERT_FALSE(png->indexed);
            for (int32_t y = 0; y < bmp.height; ++y)
                for (int32_t x = 0; x < bmp.width; ++x) {
                    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(bmp.width) + static_cast<size_t>(x);
                    const uint8_t* bgr = bmp.rows[static_cast<size_t>(y)].data() + 3 * static_cast<size_t>(x);
                    ASSERT_EQ(png->rgba[at], (Rgba{bgr[2], bgr[1], bgr[0], 255})) << x << "," << y;
                }
        }
        ++compared;
    }
    EXPECT_GE(compared, 30u);
}

// Every sheet placed back by its JSON gives, frame by frame, the BMP of the
// frame it names, each index in its sprite colour; the frames are the
// folder's, in the tags' groups.
inline void ExpectSheetsPlaceBack(const DemoExport& run, const PngDecoder& decode) {
    const std::set<std::string> folders = SpriteFolders(run.bmpRoot);
    EXPECT_GE(folders.size(), 10u);
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        const std::string base = run.pngRoot + folder;
        if (!PathExists(base + ".png") || !PathExists(base + ".json")) continue;  // told by ExpectSameFiles
        const std::optional<DecodedPng> sheet = decode(ReadFileBytes(base + ".png"));
        ASSERT_TRUE(sheet);
        std::vector<uint8_t> rgba;
        for (const Rgba& p : sheet->rgba) rgba.insert(rgba.end(), p.begin(), p.end());
        const nlohmann::json json = nlohmann::json::parse(ReadText(base + ".json"));
        const std::string name = folder.substr(folder.rfind('/') + 1);
        EXPECT_EQ(json["meta"]["image"], name + ".png");

        const std::vector<RgbaPicture> placed = PlaceBack(rgba, sheet->width, sheet->height, json);
        std::set<std::string> named;
        size_t i = 0;
        for (const auto& frame : json["frames"]) {
            const std::string filename = frame["filename"];
            const std::string bmpPath = run.bmpRoot + folder + "/" + filename.substr(0, filename.size() - 4) + ".bmp";
            SCOPED_TRACE(filename);
            named.insert(bmpPath);
            const DecodedBmp bmp = ReadBmp(bmpPath);
            ASSERT_EQ(bmp.bitsPerPixel, 8);
            RgbaPicture expected{bmp.width, bmp.height, {}};
            for (const auto& row : bmp.rows)
                for (uint8_t index : row) expected.pixels.push_back(SpriteColour(bmp.palette[index], index));
            EXPECT_TRUE(placed.at(i) == expected);
            ++i;
        }
        size_t inFolder = 0;
        for (const std::string& f : ListTree(run.bmpRoot + folder)) inFolder += f.find('/') == std::string::npos;
        EXPECT_EQ(named.size(), inFolder);  // every frame of the folder, once
        size_t tagged = 0;
        for (const auto& tag : json["meta"]["frameTags"]) {
            EXPECT_EQ(tag["from"], tagged);
            tagged = static_cast<size_t>(tag["to"]) + 1;
        }
        EXPECT_EQ(tagged, json["frames"].size());
    }
}

}  // namespace tovrel::testing

#endif
