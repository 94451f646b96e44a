#include "def/frameplacement.h"

#include <algorithm>
#include <cstring>

#include "common/exceptions.h"
#include "common/kvgraphics.h"
#include "def/fillbitmap.h"

namespace tovrel {
namespace {

// Index 0 on every pixel of an 8-bit bitmap outside the columns left..right
// of the rows top..bottom (a rectangle already clipped to the bitmap), which
// the frame's pixels are about to cover.
void FillAround(TBitmap& bitmap, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const int32_t width = bitmap.Width();
    const int32_t height = bitmap.Height();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        if (y < top || y >= bottom) {
            std::memset(row, 0, static_cast<size_t>(width));
            continue;
        }
        std::memset(row, 0, static_cast<size_t>(left));
        std::memset(row + right, 0, static_cast<size_t>(width - right));
    }
}

}  // namespace

void PrepareBitmap(TBitmap& bitmap) {
    bitmap.SetWidth(0);
    bitmap.SetHeight(0);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
}

// The result is that of sizing the bitmap, filling it with index 0 and
// copying the frame in; only the pixels the frame does not cover are filled.
void PlaceFrame(TBitmap& bitmap, std::span<const uint8_t> pixels, const TDefFrameHeader& header) {
    if (header.FrameWidth < 0 || header.FrameHeight < 0 ||
        int64_t{header.FrameWidth} * header.FrameHeight > static_cast<int64_t>(pixels.size()))
        throw ERangeError();
    bitmap.SetSizeForOverwrite(header.FullWidth, header.FullHeight);
    // Margins are any 32-bit values: a rectangle that misses the bitmap is not
    // copied at all, so right and bottom are formed only when they are small
    // (margin within the full size, frame size within its limit).
    const int64_t left = header.LeftMargin;
    const int64_t top = header.TopMargin;
    const int64_t right = left + header.FrameWidth;
    const int64_t bottom = top + header.FrameHeight;
    if (left >= header.FullWidth || top >= header.FullHeight || right <= 0 || bottom <= 0 || header.FrameWidth == 0 ||
        header.FrameHeight == 0) {
        FillBitmap(bitmap, 0);
        return;
    }
    // The part of the rectangle inside the bitmap, as BufferToBitmap clips it.
    FillAround(bitmap, std::max<int64_t>(left, 0), std::max<int64_t>(top, 0),
               std::min<int64_t>(right, bitmap.Width()), std::min<int64_t>(bottom, bitmap.Height()));
    const TRect rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                     static_cast<int32_t>(bottom)};
    BufferToBitmap(pixels, bitmap, rect);
}

}  // namespace tovrel
