// kvgraphics: raster helpers for bitmaps. A block of raw pixels copied into a
// rectangle of a bitmap, and the pixel format a bitmap really has.
#pragma once

#include <cstdint>
#include <span>

#include "common/bitmap.h"
#include "common/rect.h"

namespace tovrel {

// Copies a pixel block (rows from the top, each (Right - Left) * B bytes
// without padding, B the bitmap's bytes per pixel) into rect of the bitmap,
// clipped to the bitmap. The block must hold (Right - Left) * (Bottom - Top)
// * B bytes for the unclipped rectangle; a smaller one raises ERangeError and
// copies nothing. A bitmap format without a byte size raises EAssertionFailed
// ("KvGraphics", 482) and copies nothing.
void BufferToBitmap(std::span<const uint8_t> pixels, TBitmap& bitmap, const TRect& rect);

// The bitmap's pixel format, with pfCustom resolved from the layout of a
// device-independent bitmap where it matches a named format.
TPixelFormat ActualPixelFormat(const TBitmap& bitmap);

}  // namespace tovrel
