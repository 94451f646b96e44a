#include "def/frameplacement.h"

#include <algorithm>
#include <cstring>

#include "common/exceptions.h"

namespace tovrel {
namespace {

// Fewer pixels than the frame's rectangle are refused before anything is touched.
void RequirePixels(std::span<const uint8_t> pixels, const TDefFrameHeader& header) {
    if (header.FrameWidth < 0 || header.FrameHeight < 0 ||
        int64_t{header.FrameWidth} * header.FrameHeight > static_cast<int64_t>(pixels.size()))
        throw ERangeError();
}

// Index 0 on every pixel outside the columns left..right of the rows
// top..bottom (a rectangle already clipped to the rows), which the frame's
// pixels are about to cover.
void FillAround(const TFrameRows& rows, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    for (int64_t y = 0; y < rows.Height; ++y) {
        uint8_t* row = rows.First + y * rows.Step;
        if (y < top || y >= bottom) {
            std::memset(row, 0, static_cast<size_t>(rows.Width));
            continue;
        }
        std::memset(row, 0, static_cast<size_t>(left));
        std::memset(row + right, 0, static_cast<size_t>(rows.Width - right));
    }
}

}  // namespace

void PrepareBitmap(TBitmap& bitmap) {
    bitmap.SetWidth(0);
    bitmap.SetHeight(0);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
}

void PlaceFrame(TBitmap& bitmap, std::span<const uint8_t> pixels, const TDefFrameHeader& header) {
    RequirePixels(pixels, header);
    bitmap.SetSizeForOverwrite(header.FullWidth, header.FullHeight);
    if (bitmap.Width() == 0 || bitmap.Height() == 0) return;
    PlaceFrame(TFrameRows{bitmap.ScanLine(0), -int64_t{bitmap.Stride()}, bitmap.Width(), bitmap.Height()}, pixels,
               header);
}

// The result is that of filling the rows with index 0 and copying the frame
// in, clipped to them; only the pixels the frame does not cover are filled.
void PlaceFrame(const TFrameRows& rows, std::span<const uint8_t> pixels, const TDefFrameHeader& header) {
    RequirePixels(pixels, header);
    if (rows.Width <= 0 || rows.Height <= 0) return;
    // Margins are any 32-bit values: a rectangle that misses the rows is not
    // copied at all, so right and bottom are formed only when they are small
    // (margin within the full size, frame size within its limit).
    const int64_t left = header.LeftMargin;
    const int64_t top = header.TopMargin;
    const int64_t right = left + header.FrameWidth;
    const int64_t bottom = top + header.FrameHeight;
    if (left >= rows.Width || top >= rows.Height || right <= 0 || bottom <= 0 || header.FrameWidth == 0 ||
        header.FrameHeight == 0) {
        FillAround(rows, 0, 0, 0, 0);  // no row holds any of the frame
        return;
    }
    // The part of the rectangle inside the rows; the block's rows keep the
    // unclipped width.
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(right, rows.Width);
    const int64_t y1 = std::min<int64_t>(bottom, rows.Height);
    FillAround(rows, x0, y0, x1, y1);
    const int64_t blockStride = header.FrameWidth;
    const uint8_t* source = pixels.data() + (y0 - top) * blockStride + (x0 - left);
    const auto rowBytes = static_cast<size_t>(x1 - x0);
    for (int64_t y = y0; y < y1; ++y, source += blockStride) std::memcpy(rows.First + y * rows.Step + x0, source, rowBytes);
}

}  // namespace tovrel
