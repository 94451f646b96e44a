// A LOD image (an entry of the bitmap archive) decoded as the export draws it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tovrel/sprite.h"

namespace tovrel {

struct Image {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Depth = 8;                // 8: palette indices; 24: colours
    std::array<Rgb, 256> Palette{};   // 8-bit images only
    // Top row first, no padding: one index per pixel (8 bits), or red, green,
    // blue per pixel (24 bits).
    std::vector<uint8_t> Pixels;
};

// Raises ImageError ("Image file is invalid", ...) as the export would.
Image DecodeImage(std::span<const uint8_t> bytes);

}  // namespace tovrel
