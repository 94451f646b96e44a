// The PNG encoder: pure functions from pixel rows (or a bitmap) to the bytes
// of a PNG file; the caller writes them. Three kinds are made: indexed
// (8 bits per pixel, a 256-colour PLTE, alpha per index in tRNS), RGB and
// RGBA, all 8 bits per channel, non-interlaced, one IDAT chunk.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/bitmap.h"
#include "platform/palette.h"

namespace tovrel {

struct TPngColour {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;

    friend bool operator==(const TPngColour&, const TPngColour&) = default;
};

// The colour table of an indexed PNG: PLTE's 256 colours and the alpha of each
// index (written as tRNS up to the last index that is not opaque; none when
// every index is opaque).
struct TPngPalette {
    TPngPalette() { Alpha.fill(255); }

    std::array<TPngColour, 256> Colours{};
    std::array<uint8_t, 256> Alpha;  // 255: opaque
};

// The palette a BMP of an 8-bit bitmap carries, every index opaque: the
// palette's colours, or for no palette the even grey ramp the BMP writes.
TPngPalette OpaquePngPalette(const PaletteObject* palette);

// How deflate works on the rows. bench/png_bench.cpp measures each choice
// against writing the BMP file of the same bitmap, in the same run. On an
// 800 x 600 sprite-like 8-bit picture and a shaded 24-bit one with grain
// (CPU time, as multiples of the BMP file's): Runs 6x (77 KB) and 26x
// (474 KB); Default 22x (64 KB) and 270x (523 KB; 90x without filters, but
// 860 KB); Stored about 1x and 2x (6x with filters). Only Stored stays within
// a few times the BMP for large pictures: deflate's Huffman coding alone costs
// more. On a 64 x 64 8-bit sprite frame every choice costs less than creating
// the file (Runs a tenth of it).
enum class TPngCompression {
    Stored,   // no compression (zlib level 0): fastest, files as large as the BMP
    Runs,     // runs of equal bytes only (zlib's Z_RLE strategy): fast, and on
              // filtered rows as small as the others
    Default,  // zlib's level 6
    Best,     // zlib's level 9
};

struct TPngOptions {
    TPngCompression Compression = TPngCompression::Runs;
    // RGB and RGBA rows: pick each row's filter by the smallest sum of
    // absolute differences (what most encoders do for true colour). Indexed
    // rows are always written unfiltered: index differences say nothing.
    bool AdaptiveFilters = true;
};

// Sizes beyond this many bytes of filtered rows are refused with EOutOfMemory
// before anything is allocated; it keeps the one IDAT chunk below 2^31 bytes
// and lies far above the largest bitmap (TBitmap::kMaxPixelBytes).
inline constexpr int64_t kMaxPngRawBytes = int64_t{1} << 30;

// Rows are given top row first, `stride` bytes apart (stride at least the
// row's bytes), in one span that must hold stride x (height - 1) + the last
// row's bytes. width and height must be at least 1 (a PNG has no empty image)
// and at most 2^31 - 1; sizes that do not fit the span raise
// EInvalidGraphicOperation "Invalid PNG image".

// Indexed PNG: one byte per pixel, each the palette index it is written as.
std::vector<uint8_t> EncodePngIndexed(std::span<const uint8_t> rows, int32_t width, int32_t height, int64_t stride,
                                      const TPngPalette& palette, const TPngOptions& options = {});
// RGB PNG from rows of blue, green, red bytes (the 24-bit bitmap's layout).
std::vector<uint8_t> EncodePngRgbFromBgr(std::span<const uint8_t> rows, int32_t width, int32_t height,
                                         int64_t stride, const TPngOptions& options = {});
// RGBA PNG from rows of red, green, blue, alpha bytes (not premultiplied).
std::vector<uint8_t> EncodePngRgba(std::span<const uint8_t> rows, int32_t width, int32_t height, int64_t stride,
                                   const TPngOptions& options = {});

// The PNG of a bitmap as its BMP shows it: pf8bit gives an indexed PNG with
// the bitmap's palette (OpaquePngPalette), pf24bit an RGB PNG. Any other
// format raises EInvalidGraphicOperation "Invalid PNG image". A bitmap without
// pixels (width or height 0) is written as 1 x 1 with the one pixel 0 (index
// 0, or black), since PNG has no empty image.
std::vector<uint8_t> EncodePng(const TBitmap& bitmap, const TPngOptions& options = {});
// The same with the given colour table for a pf8bit bitmap (for example a
// sprite frame's colours with its transparency); pf24bit ignores it.
std::vector<uint8_t> EncodePng(const TBitmap& bitmap, const TPngPalette& palette, const TPngOptions& options = {});

}  // namespace tovrel
