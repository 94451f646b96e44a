// The two steps every bitmap of a drawn frame goes through: emptied and made
// 8-bit (the palette follows on the empty bitmap), then sized to the full size
// with the frame's pixels at its margins.
#pragma once

#include <cstdint>
#include <span>

#include "common/bitmap.h"
#include "def/framedecoder.h"

namespace tovrel {

// Width 0, height 0, device-independent, 8 bits per pixel, in this order.
void PrepareBitmap(TBitmap& bitmap);

// Sizes the bitmap to the full size, fills it with index 0 and copies the
// FrameWidth x FrameHeight pixels in at the margins, clipped to the bitmap.
// Fewer pixels than that raise ERangeError before the bitmap is touched.
void PlaceFrame(TBitmap& bitmap, std::span<const uint8_t> pixels, const TDefFrameHeader& header);

}  // namespace tovrel
