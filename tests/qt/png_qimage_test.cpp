// The PNG files of the encoder and the sprite sheets read back by Qt's own
// PNG reader and compared with Qt's reading of the BMP of the same bitmap.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <nlohmann/json.hpp>

#include "common/bitmap.h"
#include "common/pngencoder.h"
#include "common/spritealpha.h"
#include "support/bitmap_support.h"
#include "support/sheet_support.h"

namespace tovrel {
namespace {

using tovrel::testing::MakeBitmap;

// Encodes bitmaps as PNG and as BMP in memory, has Qt decode both and expects the same picture, so
// the BMP reading serves as the reference. Picture makes the input for the size tests, and
// FromBytes turns either encoding into a QImage. The last test goes another way: it decodes a
// whole sprite sheet, cuts the frames out by the sheet's JSON and compares them with the expected
// frames of the same run. A decoding failure is recorded in FromBytes but does not stop the test
// there; the checks after it do.
QImage FromBytes(const std::vector<uint8_t>& bytes, const char* format) {
    QImage image;
    EXPECT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), format)) << format;
    return image;
}

// The channel k shifts the value by 59, so swapped channels are noticed: pixel (0, 0) holds 1, 60
// and 119.
uint8_t Sample(int32_t x, int32_t y, int k) { return static_cast<uint8_t>(x * 37 + y * 101 + k * 59 + 1); }

// An 8-bit picture gets one index per pixel and a palette, any other format three bytes per pixel
// and no palette. The first value of a palette entry is its own index, so no two entries are
// equal; entry 100 is 100, 188 (700 modulo 256), 155.
TBitmap Picture(TPixelFormat format, int32_t width, int32_t height) {
    TBitmap bitmap = MakeBitmap(format, width, height);
    const int bytes = format == TPixelFormat::pf8bit ? 1 : 3;
    if (format == TPixelFormat::pf8bit) {
        auto palette = std::make_unique<PaletteObject>();
        for (int i = 0; i < 256; ++i)
            palette->Entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), 0};
        bitmap.SetPalette(std::move(palette));
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int k = 0; k < bytes; ++k) bitmap.ScanLine(y)[bytes * x + k] = Sample(x, y, k);
    return bitmap;
}

class PngReadBack : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {};

// The indices are compared besides the colours, because a PNG with a reordered palette could look
// the same and still have lost the original numbering. ASSERT in the pixel loops stops at the
// first difference instead of reporting thousands.
TEST_P(PngReadBack, IndexedOpaqueHasTheBmpIndicesAndColours) {
    const auto [width, height] = GetParam();
    const TBitmap bitmap = Picture(TPixelFormat::pf8bit, width, height);
    const QImage png = FromBytes(EncodePng(bitmap), "PNG");
    const QImage bmp = FromBytes(bitmap.EncodeBmp(), "BMP");
    ASSERT_EQ(png.format(), QImage::Format_Indexed8);
    ASSERT_EQ(png.size(), bmp.size());
    EXPECT_EQ(png.colorTable(), bmp.colorTable());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) ASSERT_EQ(png.pixelIndex(x, y), bmp.pixelIndex(x, y)) << x << "," << y;
}

// Alpha may change only the colour table: the indices must still equal those of the BMP, which has
// no alpha to compare with.
TEST_P(PngReadBack, IndexedWithSpriteAlphaKeepsIndicesAndGivesAlpha) {
    const auto [width, height] = GetParam();
    const TBitmap bitmap = Picture(TPixelFormat::pf8bit, width, height);
    const TPngPalette table = SpritePngPalette(bitmap.Palette(), DefaultSpriteAlpha());
    const QImage png = FromBytes(EncodePng(bitmap, table), "PNG");
    const QImage bmp = FromBytes(bitmap.EncodeBmp(), "BMP");
    ASSERT_EQ(png.format(), QImage::Format_Indexed8);
    const QList<QRgb> colours = png.colorTable();
    const QList<QRgb> bmpColours = bmp.colorTable();
    ASSERT_EQ(colours.size(), 256);
    for (int i = 0; i < 256; ++i) {
        // The first eight entries turn black with the alpha of the default table, so index 1
        // becomes black with alpha 64; from index 8 on the BMP's opaque colour is expected. The
        // dereference needs a default table with a value in all eight places.
        const QRgb expected = i < 8 ? qRgba(0, 0, 0, (*DefaultSpriteAlpha()[static_cast<size_t>(i)]))
                                    : bmpColours[i];
        EXPECT_EQ(colours[i], expected) << i;
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) ASSERT_EQ(png.pixelIndex(x, y), bmp.pixelIndex(x, y)) << x << "," << y;
}

// A 24-bit bitmap has no transparency, so the PNG must not gain an alpha channel on the way.
TEST_P(PngReadBack, TwentyFourBitHasTheBmpColours) {
    const auto [width, height] = GetParam();
    const TBitmap bitmap = Picture(TPixelFormat::pf24bit, width, height);
    const QImage png = FromBytes(EncodePng(bitmap), "PNG");
    const QImage bmp = FromBytes(bitmap.EncodeBmp(), "BMP");
    ASSERT_EQ(png.size(), bmp.size());
    EXPECT_FALSE(png.hasAlphaChannel());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) ASSERT_EQ(png.pixel(x, y), bmp.pixel(x, y)) << x << "," << y;
}

// The sizes cover a single pixel, widths whose BMP rows are padded while PNG rows are not, one
// long row (801 pixels are 2403 bytes at 24 bits) and many short ones.
INSTANTIATE_TEST_SUITE_P(Sizes, PngReadBack,
                         ::testing::Values(std::pair{1, 1}, std::pair{3, 2}, std::pair{5, 7}, std::pair{64, 64},
                                           std::pair{801, 3}, std::pair{2, 333}));

TEST(SheetReadBack, FramesPlacedBackByTheJsonGiveTheirBmpPictures) {
    const testing::SheetRun run = testing::MakeSheetRun(testing::SheetSprite());
    // The conversion gives four bytes per pixel in the order red, green, blue, alpha, whatever
    // format Qt chose for the file. A null image stays null through it, which the next line
    // catches.
    const QImage png = FromBytes(run.png, "PNG").convertToFormat(QImage::Format_RGBA8888);
    ASSERT_FALSE(png.isNull());
    std::vector<uint8_t> rgba;
    for (int y = 0; y < png.height(); ++y) {
        // Just 4 * width bytes of each row are appended, so that the buffer is the gapless picture
        // whose size is handed to PlaceBack.
        const uchar* row = png.constScanLine(y);
        rgba.insert(rgba.end(), row, row + 4 * png.width());
    }
    const auto placed = testing::PlaceBack(rgba, png.width(), png.height(), nlohmann::json::parse(run.json));
    // The counts must agree first, as the loop below indexes both lists with the same i.
    ASSERT_EQ(placed.size(), run.expected.size());
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_TRUE(placed[i] == run.expected[i]) << "frame " << i;
}

}  // namespace
}  // namespace tovrel
