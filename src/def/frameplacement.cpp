#include "def/frameplacement.h"

#include "common/exceptions.h"
#include "common/kvgraphics.h"
#include "def/fillbitmap.h"

namespace tovrel {

void PrepareBitmap(TBitmap& bitmap) {
    bitmap.SetWidth(0);
    bitmap.SetHeight(0);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
}

void PlaceFrame(TBitmap& bitmap, std::span<const uint8_t> pixels, const TDefFrameHeader& header) {
    if (header.FrameWidth < 0 || header.FrameHeight < 0 ||
        int64_t{header.FrameWidth} * header.FrameHeight > static_cast<int64_t>(pixels.size()))
        throw ERangeError();
    bitmap.SetWidth(header.FullWidth);
    bitmap.SetHeight(header.FullHeight);
    FillBitmap(bitmap, 0);
    // Margins are any 32-bit values: a rectangle that misses the bitmap is not
    // copied at all, so right and bottom are formed only when they are small
    // (margin within the full size, frame size within its limit).
    const int64_t left = header.LeftMargin;
    const int64_t top = header.TopMargin;
    const int64_t right = left + header.FrameWidth;
    const int64_t bottom = top + header.FrameHeight;
    if (left >= header.FullWidth || top >= header.FullHeight || right <= 0 || bottom <= 0) return;
    if (header.FrameWidth == 0 || header.FrameHeight == 0) return;
    const TRect rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                     static_cast<int32_t>(bottom)};
    BufferToBitmap(pixels, bitmap, rect);
}

}  // namespace tovrel
