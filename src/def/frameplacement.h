// The two steps every bitmap of a drawn frame goes through: emptied and made
// 8-bit (the palette follows on the empty bitmap), then sized to the full size
// with the frame's pixels at its margins. The placement itself works on any
// rows of the full size (a bitmap's, bottom-up; a plain buffer's, top-down),
// so every drawing of a frame places it by the same rule.
#pragma once

#include <cstdint>
#include <span>

#include "common/bitmap.h"
#include "def/framedecoder.h"

namespace tovrel {

// Width 0, height 0, device-independent, 8 bits per pixel, in this order.
void PrepareBitmap(TBitmap& bitmap);

// The rows of a full-size frame of 8-bit pixels: row y starts at
// First + y * Step (Step is negative for rows that lie bottom-up).
struct TFrameRows {
    uint8_t* First = nullptr;
    int64_t Step = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Sizes the bitmap to the full size, fills it with index 0 and copies the
// FrameWidth x FrameHeight pixels in at the margins, clipped to the bitmap.
// Fewer pixels than that raise ERangeError before the bitmap is touched.
void PlaceFrame(TBitmap& bitmap, std::span<const uint8_t> pixels, const TDefFrameHeader& header);

// The same into rows of the header's full size.
void PlaceFrame(const TFrameRows& rows, std::span<const uint8_t> pixels, const TDefFrameHeader& header);

}  // namespace tovrel
