// Raster copies into clipped rectangles, and the resolved pixel format.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <tuple>

#include "common/exceptions.h"
#include "common/kvgraphics.h"

namespace tovrel {
namespace {

using PF = TPixelFormat;

constexpr int32_t kWidth = 5;
constexpr int32_t kHeight = 4;
// Bitmaps start out filled with this byte, so a write outside the expected part, row padding
// included, shows up as a difference.
constexpr uint8_t kUntouched = 0xAA;

// The custom description is read only when format is pfCustom. The byte count is the size of one
// pixel in the source block; 0 marks formats that the copy is expected to refuse.
struct FormatCase {
    const char* name;
    PF format;  // pfCustom: the description below
    TDibDescription custom;
    int bytes;
};

TBitmap MakeBitmap(const FormatCase& f, int32_t width, int32_t height) {
    TBitmap bitmap;
    if (f.format == PF::pfCustom)
        bitmap.SetCustomFormat(f.custom);
    else
        bitmap.SetPixelFormat(f.format);
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    // The fill covers whole rows, so it has to wait until format and size are both set. With a
    // stride of zero there are no row bytes to fill, and ScanLine is not called.
    if (bitmap.Stride() > 0)
        for (int32_t y = 0; y < height; ++y)
            std::memset(bitmap.ScanLine(y), kUntouched, static_cast<size_t>(bitmap.Stride()));
    return bitmap;
}

// Every byte of every row, padding included, top row first.
std::vector<uint8_t> Rows(const TBitmap& bitmap) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        out.insert(out.end(), row, row + bitmap.Stride());
    }
    return out;
}

struct RectCase {
    const char* name;
    TRect rect;
};

class BufferToBitmapClipping : public ::testing::TestWithParam<std::tuple<FormatCase, RectCase>> {};

// Pixel by pixel: each block pixel lands at its place when that lies inside.
TEST_P(BufferToBitmapClipping, CopiesExactlyThePartInside) {
    const auto& [f, r] = GetParam();
    const TRect rect = r.rect;
    // Widening to 64 bits comes before the subtraction because HugeInverted computes INT32_MIN -
    // INT32_MAX, which overflows 32 bits. Inverted rectangles then clamp to zero and give an empty
    // block.
    const int64_t rectWidth = std::max<int64_t>(0, int64_t{rect.Right} - rect.Left);
    const int64_t rectHeight = std::max<int64_t>(0, int64_t{rect.Bottom} - rect.Top);
    // Block rows are packed at the rectangle's full width, without padding and before any
    // clipping. The extra byte keeps the vector from being empty when the rectangle is.
    std::vector<uint8_t> block(static_cast<size_t>(rectWidth * rectHeight * f.bytes) + 1);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);

    TBitmap bitmap = MakeBitmap(f, kWidth, kHeight);
    TBitmap expected = MakeBitmap(f, kWidth, kHeight);
    for (int64_t by = 0; by < rectHeight; ++by)
        for (int64_t bx = 0; bx < rectWidth; ++bx) {
            // Clipped pixels still take up room in the block. For PastLeft, {-2, 1, 2, 3}, the
            // block is 4 pixels wide; bx 0 and 1 fall at x -2 and -1 and are skipped, and bx 2
            // lands at x 0. In pf24bit that first copied pixel is read from byte 6, and the one
            // below it from byte (4 + 2) * 3 = 18.
            const int64_t x = rect.Left + bx, y = rect.Top + by;
            if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) continue;
            std::memcpy(expected.ScanLine(static_cast<int32_t>(y)) + x * f.bytes,
                        block.data() + (by * rectWidth + bx) * f.bytes, static_cast<size_t>(f.bytes));
        }

    BufferToBitmap(block, bitmap, rect);
    EXPECT_EQ(Rows(bitmap), Rows(expected));
}

const FormatCase kCopyFormats[] = {
    {"pf8bit", PF::pf8bit, {}, 1},
    {"pf24bit", PF::pf24bit, {}, 3},
    {"pf32bit", PF::pf32bit, {}, 4},
    {"pf16bit", PF::pf16bit, {}, 2},
    {"custom32fields", PF::pfCustom, {32, TDibDescription::kBiBitFields, 0xFF0000, 0xFF00, 0xFF}, 4},
};

// Right and Bottom are exclusive: OnePixel covers just the corner pixel (4, 3) of the 5 by 4
// bitmap. FarAboveLeft has a 52 by 41 block of which only the last two pixels of the last row land
// inside, so it catches a wrong skip over clipped rows or columns.
const RectCase kRects[] = {
    {"Inside", {1, 1, 3, 3}},
    {"Whole", {0, 0, kWidth, kHeight}},
    {"PastLeft", {-2, 1, 2, 3}},
    {"PastTop", {1, -2, 3, 2}},
    {"PastRight", {3, 1, 8, 3}},
    {"PastBottom", {1, 2, 3, 7}},
    {"PastAllFour", {-1, -2, 7, 6}},
    {"FarAboveLeft", {-50, -40, 2, 1}},
    {"WhollyLeft", {-3, 0, 0, kHeight}},
    {"WhollyRight", {kWidth, 0, kWidth + 3, kHeight}},
    {"WhollyAbove", {0, -3, kWidth, 0}},
    {"WhollyBelow", {0, kHeight, kWidth, kHeight + 2}},
    {"Empty", {2, 2, 2, 3}},
    {"Inverted", {3, 1, 1, 2}},
    {"InvertedRows", {1, 3, 3, 1}},
    {"HugeInverted", {INT32_MAX, 0, INT32_MIN, 2}},
    {"OnePixel", {4, 3, 5, 4}},
};

INSTANTIATE_TEST_SUITE_P(Rects, BufferToBitmapClipping,
                         ::testing::Combine(::testing::ValuesIn(kCopyFormats), ::testing::ValuesIn(kRects)),
                         [](const auto& info) {
                             // Builds names such as pf24bit_PastLeft. GoogleTest needs them unique
                             // and made of letters, digits and underscores, so the name fields
                             // must keep to that.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(BufferToBitmap, FormatsWithoutAByteSizeFailTheAssertion) {
    // The first two pack several pixels into a byte. The custom entries stay pfCustom when
    // resolved: 24 bits has no resolved custom layout, and the 16-bit masks match neither the
    // 5-6-5 nor the 5-5-5 layout.
    const FormatCase sizeless[] = {
        {"pf1bit", PF::pf1bit, {}, 0},
        {"pf4bit", PF::pf4bit, {}, 0},
        {"pfDevice", PF::pfDevice, {}, 0},
        {"custom24", PF::pfCustom, {24, 0}, 0},
        {"custom16odd", PF::pfCustom, {16, TDibDescription::kBiBitFields, 0xF00, 0xF0, 0xF}, 0},
    };
    const std::vector<uint8_t> block(64, 1);
    for (const FormatCase& f : sizeless) {
        TBitmap bitmap = MakeBitmap(f, kWidth, kHeight);
        const std::vector<uint8_t> before = Rows(bitmap);
        try {
            BufferToBitmap(block, bitmap, {0, 0, 2, 2});
            FAIL() << f.name;
        } catch (const EAssertionFailed& e) {
            // The text is compared whole, so the module name and the number 482 are part of the
            // expected behaviour and do not follow edits to the source.
            EXPECT_STREQ(e.what(), "Assertion failure (KvGraphics, line 482)") << f.name;
        }
        EXPECT_EQ(Rows(bitmap), before) << f.name;
        // Nothing to copy comes first: no assertion then.
        EXPECT_NO_THROW(BufferToBitmap(block, bitmap, {kWidth, 0, kWidth + 2, 2})) << f.name;
        // A bitmap of width 0 clips away the same rectangle that raised above, so the format is
        // not judged here either.
        TBitmap empty = MakeBitmap(f, 0, 3);
        EXPECT_NO_THROW(BufferToBitmap(block, empty, {0, 0, 2, 2})) << f.name;
    }
}

TEST(ActualPixelFormat, NamedFormatsAreReturnedAsTheyAre) {
    for (PF f : {PF::pfDevice, PF::pf1bit, PF::pf4bit, PF::pf8bit, PF::pf15bit, PF::pf16bit, PF::pf24bit, PF::pf32bit}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(f);
        bitmap.SetWidth(1);
        bitmap.SetHeight(1);
        EXPECT_EQ(ActualPixelFormat(bitmap), f);
    }
}

TEST(ActualPixelFormat, CustomLayoutsAreResolved) {
    constexpr uint32_t kFields = TDibDescription::kBiBitFields;
    // For 16 bits without masks the result is pf15bit. With masks, the fourth row shows that a
    // wrong green mask is enough for pfCustom even when red and blue fit 5-5-5. The 32-bit rows
    // expect pf32bit for green masks 0x00FF00 and 0xFF0000, but pfCustom for 0x0000FF.
    const struct {
        TDibDescription description;
        PF expected;
    } cases[] = {
        {{16, 0}, PF::pf15bit},
        {{16, kFields, 0xF800, 0x07E0, 0x001F}, PF::pf16bit},
        {{16, kFields, 0x7C00, 0x03E0, 0x001F}, PF::pf15bit},
        {{16, kFields, 0x7C00, 0x0F00, 0x001F}, PF::pfCustom},
        {{32, 0}, PF::pf32bit},
        {{32, kFields, 0xFF0000, 0x00FF00, 0x0000FF}, PF::pf32bit},
        {{32, kFields, 0x0000FF, 0xFF0000, 0x00FF00}, PF::pf32bit},
        {{32, kFields, 0x00FF00, 0x0000FF, 0xFF0000}, PF::pfCustom},
        {{8, 0}, PF::pfCustom},
        {{24, 0}, PF::pfCustom},
    };
    for (const auto& c : cases) {
        TBitmap bitmap;
        bitmap.SetCustomFormat(c.description);
        // This check must come before the size is set: until then even a layout that resolves
        // later, such as {16, 0}, is reported as pfCustom.
        EXPECT_EQ(ActualPixelFormat(bitmap), PF::pfCustom) << "an empty bitmap has no description";
        bitmap.SetWidth(2);
        bitmap.SetHeight(2);
        EXPECT_EQ(ActualPixelFormat(bitmap), c.expected) << c.description.BitCount << " " << c.description.GreenMask;
    }
}

}  // namespace
}  // namespace tovrel
