// The animated previews read back with the tests' own APNG decoder and
// compared with the BMP frames of the same run: frame k of a group's preview
// is, on the whole canvas (the largest width by the largest height), the BMP
// of the group's frame k at the top left, index 0 elsewhere; the palette and
// its transparency are those of the PNG export's sprite frames (the default
// alpha table written out); every frame shows frameTime milliseconds and the
// animation plays for ever.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/spritealpha.h"
#include "support/apng_decoder.h"
#include "support/game_support.h"
#include "support/jobs_support.h"
#include "support/test_support.h"

namespace tovrel::testing {

// The colour an index of a sprite frame's BMP palette takes in PNG output.
inline std::array<uint8_t, 4> PreviewColour(const std::array<uint8_t, 3>& rgb, size_t index) {
    if (index < kSpriteSpecialColours) {
        const std::optional<uint8_t> alpha = DefaultSpriteAlpha()[index];
        if (alpha) return {0, 0, 0, *alpha};
    }
    return {rgb[0], rgb[1], rgb[2], 255};
}

// What a preview holds, for checks beyond the pictures.
struct PreviewFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<ApngFrameControl> controls;
};

inline PreviewFacts ExpectPreviewShowsBmps(const std::string& previewPath, const std::vector<std::string>& bmpPaths,
                                           int frameTime) {
    SCOPED_TRACE(previewPath);
    PreviewFacts facts;
    if (!PathExists(previewPath)) {
        ADD_FAILURE() << "no preview";
        return facts;
    }
    const DecodedApng png = DecodeApng(ReadFileBytes(previewPath));
    if (!png.error.empty()) {
        ADD_FAILURE() << png.error;
        return facts;
    }
    std::vector<DecodedBmp> bmps;
    for (const std::string& path : bmpPaths) bmps.push_back(ReadBmp(path));
    int32_t width = 1, height = 1;
    for (const DecodedBmp& bmp : bmps) {
        width = std::max(width, bmp.width);
        height = std::max(height, bmp.height);
    }
    EXPECT_EQ(png.width, static_cast<uint32_t>(width));
    EXPECT_EQ(png.height, static_cast<uint32_t>(height));
    EXPECT_EQ(png.colourType, 3);
    EXPECT_TRUE(png.animated);
    EXPECT_TRUE(png.firstFrameIsImage);
    EXPECT_EQ(png.numPlays, 0u);
    EXPECT_EQ(png.numFrames, bmps.size());
    if (png.width != static_cast<uint32_t>(width) || png.height != static_cast<uint32_t>(height) ||
        png.indices.size() != bmps.size() || bmps.empty())
        return facts;
    facts = {png.width, png.height, png.controls};
    // The colour table: the frames' palette with the default alpha table, all 256.
    EXPECT_EQ(png.palette.size(), 256u);
    for (size_t i = 0; i < png.palette.size() && i < 256; ++i) {
        const std::array<uint8_t, 4> expected = PreviewColour(bmps[0].palette[i], i);
        const uint8_t alpha = i < png.alpha.size() ? png.alpha[i] : 255;
        EXPECT_EQ((std::array<uint8_t, 4>{png.palette[i][0], png.palette[i][1], png.palette[i][2], alpha}), expected)
            << "palette entry " << i;
    }
    for (size_t k = 0; k < bmps.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k) + ": " + bmpPaths[k]);
        const ApngFrameControl& c = png.controls[k];
        EXPECT_EQ(c.delayNumerator * 1000, frameTime * c.delayDenominator) << c.delayNumerator << "/" << c.delayDenominator;
        const DecodedBmp& bmp = bmps[k];
        EXPECT_EQ(bmp.bitsPerPixel, 8);
        size_t wrong = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const bool inside = x < bmp.width && y < bmp.height;
                const uint8_t expected = inside ? bmp.rows[static_cast<size_t>(y)][static_cast<size_t>(x)] : 0;
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                if (png.indices[k][at] != expected && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << int{png.indices[k][at]} << ", expected "
                                  << int{expected};
                const std::array<uint8_t, 4> colour = PreviewColour(bmps[0].palette[expected], expected);
                const uint8_t* rgba = png.rgba[k].data() + at * 4;
                if (!std::equal(colour.begin(), colour.end(), rgba) && wrong++ < 3)
                    ADD_FAILURE() << "colour of pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0u);
    }
    return facts;
}

// A folder of frames exported with its manifest: per group, its frames' BMP
// files in order.
inline std::vector<std::vector<std::string>> GroupsOfManifest(const std::string& spriteFolder) {
    const nlohmann::json manifest = nlohmann::json::parse(ReadText(spriteFolder + "/sprite.json"));
    std::vector<std::vector<std::string>> groups;
    for (const auto& group : manifest["groups"]) {
        std::vector<std::string> files;
        for (const auto& frame : group["frames"]) files.push_back(spriteFolder + "/" + frame["file"].get<std::string>());
        groups.push_back(files);
    }
    return groups;
}

}  // namespace tovrel::testing
