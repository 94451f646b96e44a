#include "def/fillbitmap.h"

#include <cstring>

namespace tovrel {

void FillBitmap(TBitmap& bitmap, uint8_t index) {
    const int32_t width = bitmap.Width();
    const int32_t height = bitmap.Height();
    if (width == 0 || height == 0) return;
    uint8_t* row = bitmap.ScanLine(0);
    const int32_t stride = bitmap.Stride();
    // An 8-bit row holds Width() bytes; never write past a narrower row.
    const auto count = static_cast<size_t>(width < stride ? width : stride);
    for (int32_t y = 0; y < height; ++y) {
        std::memset(row, index, count);
        if (y + 1 < height) row -= stride;  // the next row lies one stride lower
    }
}

}  // namespace tovrel
