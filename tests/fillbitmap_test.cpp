// FillBitmap: every pixel of each row, never the padding or past a row.
#include <gtest/gtest.h>

#include <cstring>

#include "def/fillbitmap.h"

namespace tovrel {
namespace {

// Width 5 gives a stride of 8: bytes 0 to 4 must be 0x5C, and bytes 5 to 7 must still hold the
// zeros of a new bitmap.
TEST(FillBitmap, FillsEveryPixelAndLeavesThePadding) {
    for (int32_t width : {1, 2, 3, 4, 5, 9}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(TPixelFormat::pf8bit);
        bitmap.SetWidth(width);
        bitmap.SetHeight(3);
        FillBitmap(bitmap, 0x5C);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < bitmap.Stride(); ++x)
                EXPECT_EQ(bitmap.ScanLine(y)[x], x < width ? 0x5C : 0) << width << " " << x << " " << y;
    }
}

TEST(FillBitmap, EmptyBitmapsAreLeftAlone) {
    // No width, no height, and neither: there is no row to write to, and the call must simply
    // return.
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(TPixelFormat::pf8bit);
        bitmap.SetWidth(w);
        bitmap.SetHeight(h);
        EXPECT_NO_THROW(FillBitmap(bitmap, 1));
    }
}

TEST(FillBitmap, NarrowRowsOfOtherFormatsAreNotOverrun) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    bitmap.SetWidth(100);  // 16 bytes a row
    bitmap.SetHeight(2);
    // 100 one-bit pixels take 13 bytes, padded to 16, so writing one byte per pixel would run far
    // past the row. Here the padding is filled too.
    FillBitmap(bitmap, 0xFF);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < bitmap.Stride(); ++x) EXPECT_EQ(bitmap.ScanLine(y)[x], 0xFF);
}

}  // namespace
}  // namespace tovrel
