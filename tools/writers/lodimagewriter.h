// Builds the bytes of LOD images: a 12-byte head (pixel size, width, height,
// each signed 32-bit little-endian), the pixel rows from the top, and for
// 8-bit images the 768-byte palette (red, green, blue for each index).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovrel::writers {

// An 8-bit image: width * height palette indices, top row first, then 256
// red-green-blue triplets. Pixels and palette must have exactly those sizes.
std::vector<uint8_t> LodImage8(int32_t width, int32_t height, std::span<const uint8_t> indices,
                               std::span<const uint8_t, 768> palette);

// A 24-bit image: width * height pixels of blue, green, red, top row first.
std::vector<uint8_t> LodImage24(int32_t width, int32_t height, std::span<const uint8_t> bgr);

// Any head followed by any bytes, for heads that do not fit their data.
std::vector<uint8_t> LodImageRaw(int32_t pixelSize, int32_t width, int32_t height, std::span<const uint8_t> body = {});

}  // namespace tovrel::writers
