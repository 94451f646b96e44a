/*
 * Serialises pictures into LOD image bytes by appending to one growing vector. The 8-bit and
 * 24-bit builders check that the pixel span matches the dimensions, then hand the byte count and
 * pixels to the raw builder. That one compares nothing, so it can also produce a head that
 * disagrees with its body.
 */
#include "writers/lodimagewriter.h"

#include <stdexcept>

namespace tovrel::writers {
namespace {

void PutI32(std::vector<uint8_t>& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> LodImageRaw(int32_t pixelSize, int32_t width, int32_t height, std::span<const uint8_t> body) {
    std::vector<uint8_t> out;
    out.reserve(12 + body.size());
    PutI32(out, pixelSize);
    PutI32(out, width);
    PutI32(out, height);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> LodImage8(int32_t width, int32_t height, std::span<const uint8_t> indices,
                               std::span<const uint8_t, 768> palette) {
    // The product is formed in 64 bits so it can be compared with INT32_MAX before it is narrowed.
    // The sign tests are still needed: -2 x -3 would pass as 6 pixels.
    const int64_t count = int64_t{width} * height;
    if (width < 0 || height < 0 || count > INT32_MAX || static_cast<int64_t>(indices.size()) != count)
        throw std::invalid_argument("LodImage8: pixels do not match width and height");
    std::vector<uint8_t> out = LodImageRaw(static_cast<int32_t>(count), width, height, indices);
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

std::vector<uint8_t> LodImage24(int32_t width, int32_t height, std::span<const uint8_t> bgr) {
    const int64_t count = int64_t{width} * height * 3;
    if (width < 0 || height < 0 || count > INT32_MAX || static_cast<int64_t>(bgr.size()) != count)
        throw std::invalid_argument("LodImage24: pixels do not match width and height");
    return LodImageRaw(static_cast<int32_t>(count), width, height, bgr);
}

}  // namespace tovrel::writers
