// A sprite of one frame, the test palette's, built by the DEF writer: what
// many tests start from when the sprite itself is not what they test.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "writers/defwriter.h"

namespace tovrel::testing {

// One frame of width x height palette indices (rows from the top) that fills
// its full size, alone in group 0, encoding 1; the sprite's own size words
// stay 0 (the reader does not read them).
inline writers::DefSprite OneFrameDefSprite(const std::string& frameName, int32_t width, int32_t height,
                                            std::vector<uint8_t> pixels) {
    writers::DefSprite sprite;
    sprite.Palette = writers::TestPalette();
    writers::DefFrame frame;
    frame.Name = frameName;
    frame.FullWidth = frame.Width = width;
    frame.FullHeight = frame.Height = height;
    frame.Pixels = std::move(pixels);
    sprite.Groups.push_back({0, {frame}});
    return sprite;
}

// The bytes of that sprite.
inline std::vector<uint8_t> OneFrameSprite(const std::string& frameName, int32_t width, int32_t height,
                                           std::vector<uint8_t> pixels) {
    return writers::WriteDef(OneFrameDefSprite(frameName, width, height, std::move(pixels)));
}

// A sprite of one 4 x 2 frame, "one.pcx", whose size words say 4 x 2.
inline std::vector<uint8_t> OneFrameSprite() {
    writers::DefSprite sprite = OneFrameDefSprite("one.pcx", 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    sprite.Width = 4;
    sprite.Height = 2;
    return writers::WriteDef(sprite);
}

}  // namespace tovrel::testing
