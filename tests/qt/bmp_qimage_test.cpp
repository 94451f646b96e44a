// The BMP files of TBitmap read back by Qt's own BMP reader.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "common/bitmap.h"
#include "support/bitmap_support.h"
#include "support/test_support.h"

namespace tovrel {
namespace {

// Uses EXPECT because an ASSERT cannot return from a function with a result. After a failed load
// the image is null with width 0, so the callers' ASSERT on the size stops them before they read
// pixels. Naming the format keeps Qt from trying other readers.
QImage Load(const std::string& path) {
    QImage image;
    EXPECT_TRUE(image.load(QString::fromStdString(path), "BMP")) << path;
    return image;
}

using tovrel::testing::MakeBitmap;

// The tests call this both to fill the bitmap and to state what Qt must return, so no copy of the
// pixels is kept.
uint8_t Sample(int32_t x, int32_t y, int k) { return static_cast<uint8_t>(x * 37 + y * 101 + k * 59 + 1); }

// The parameter is width and height. Each test gets a new fixture and so its own folder.
class BmpReadBack : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {
protected:
    testing::TempDir dir_;
};

TEST_P(BmpReadBack, EightBitWithPalette) {
    const auto [width, height] = GetParam();
    TBitmap bitmap = MakeBitmap(TPixelFormat::pf8bit, width, height);
    auto palette = std::make_unique<PaletteObject>();
    // Entries are given as red, green, blue, the order qRgb takes below.
    for (int i = 0; i < 256; ++i)
        palette->Entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), 0};
    bitmap.SetPalette(std::move(palette));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = Sample(x, y, 0);
    bitmap.SaveToFile(dir_ / "p8.bmp");

    const QImage image = Load(dir_ / "p8.bmp");
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    const QList<QRgb> table = image.colorTable();
    // Guards the lookups in the next loop. The mask there repeats the wrap of the uint8_t cast:
    // entry 40 has green 280, stored as 24.
    ASSERT_EQ(table.size(), 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], qRgb(i, (i * 7) & 255, 255 - i)) << i;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) EXPECT_EQ(image.pixelIndex(x, y), Sample(x, y, 0)) << x << "," << y;
}

// Byte 0 of a pixel is blue, so red is expected from k = 2. The first pixel is stored as 1, 60,
// 119 and must read as qRgb(119, 60, 1).
TEST_P(BmpReadBack, TwentyFourBitBlueGreenRed) {
    const auto [width, height] = GetParam();
    TBitmap bitmap = MakeBitmap(TPixelFormat::pf24bit, width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) bitmap.ScanLine(y)[3 * x + k] = Sample(x, y, k);
    bitmap.SaveToFile(dir_ / "p24.bmp");

    const QImage image = Load(dir_ / "p24.bmp");
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
    EXPECT_EQ(image.depth(), 32);  // Qt holds 24-bit files as RGB32
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            EXPECT_EQ(image.pixel(x, y), qRgb(Sample(x, y, 2), Sample(x, y, 1), Sample(x, y, 0))) << x << "," << y;
}

// The fourth byte of each pixel is not set here, so the comparison masks the top byte off and
// looks at the colours alone.
TEST_P(BmpReadBack, ThirtyTwoBit) {
    const auto [width, height] = GetParam();
    TBitmap bitmap = MakeBitmap(TPixelFormat::pf32bit, width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) bitmap.ScanLine(y)[4 * x + k] = Sample(x, y, k);
    bitmap.SaveToFile(dir_ / "p32.bmp");

    const QImage image = Load(dir_ / "p32.bmp");
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, qRgb(Sample(x, y, 2), Sample(x, y, 1), Sample(x, y, 0)) & 0xFFFFFF);
}

// Widths 1 to 4 give every possible row padding: 1, 2, 3 and 0 bytes at 24 bits, and 3, 2, 1 and 0
// at 8 bits. More than one row is needed for a wrong row length or a flipped picture to show.
INSTANTIATE_TEST_SUITE_P(Sizes, BmpReadBack,
                         ::testing::Values(std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 2}, std::pair{4, 3},
                                           std::pair{5, 3}, std::pair{7, 2}, std::pair{1, 5}));

// Writes one pure red, one green and one blue pixel in each 16-bit layout. Should the reader take
// 5-5-5 for 5-6-5, 0x7C00 would have red 15 of 31 and some green, and 0x03E0 only green 31 of 63,
// so the checks would fail.
TEST(BmpReadBackSixteen, FieldsAndFiveFiveFive) {
    testing::TempDir dir;
    const struct {
        TPixelFormat format;
        uint16_t red, green, blue;
    } cases[] = {{TPixelFormat::pf16bit, 0xF800, 0x07E0, 0x001F}, {TPixelFormat::pf15bit, 0x7C00, 0x03E0, 0x001F}};
    for (const auto& c : cases) {
        TBitmap bitmap = MakeBitmap(c.format, 3, 1);
        const uint16_t pixels[3] = {c.red, c.green, c.blue};
        for (int x = 0; x < 3; ++x) {
            // Low byte first, as BMP stores 16-bit pixels: 0xF800 is written as 0x00, 0xF8.
            bitmap.ScanLine(0)[2 * x] = static_cast<uint8_t>(pixels[x]);
            bitmap.ScanLine(0)[2 * x + 1] = static_cast<uint8_t>(pixels[x] >> 8);
        }
        bitmap.SaveToFile(dir / "p16.bmp");
        const QImage image = Load(dir / "p16.bmp");
        ASSERT_EQ(image.width(), 3);
        // Qt widens 5 and 6 bits by shifting: full intensity reads 248 or 252.
        const auto full = [](int v) { return v >= 248; };
        // The other two channels must be exactly 0, which catches a field boundary that is off by
        // one bit.
        EXPECT_TRUE(full(qRed(image.pixel(0, 0))) && qGreen(image.pixel(0, 0)) == 0 && qBlue(image.pixel(0, 0)) == 0);
        EXPECT_TRUE(qRed(image.pixel(1, 0)) == 0 && full(qGreen(image.pixel(1, 0))) && qBlue(image.pixel(1, 0)) == 0);
        EXPECT_TRUE(qRed(image.pixel(2, 0)) == 0 && qGreen(image.pixel(2, 0)) == 0 && full(qBlue(image.pixel(2, 0))));
    }
}

}  // namespace
}  // namespace tovrel
