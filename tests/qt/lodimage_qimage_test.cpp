// LOD images saved as BMP files, read back by Qt's own BMP reader.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <array>

#include "lod/lod.h"
#include "lod/lodimage.h"
#include "support/image_export_support.h"
#include "support/test_support.h"
#include "writers/lodimagewriter.h"

namespace tovrel {
namespace {

// Builds LOD picture entries from known bytes, has them exported as a BMP on disk and lets Qt load
// that file, so that the writer is judged by a reader it shares no code with. Both tests take
// width and height from the size list, pass their picture through SaveAndLoad and compare the
// QImage with the input pixel by pixel. The sample formula steps by the odd number 53, so 256
// neighbouring indices give 256 different bytes and a shifted or swapped byte is noticed.
uint8_t Sample(int32_t i) { return static_cast<uint8_t>(i * 53 + 17); }

class LodImageReadBack : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {
protected:
    // The export gets the path with a backslash and Qt reads it with a slash, so the export must
    // treat the backslash as a folder separator. A failed load is only recorded here; the null
    // image has width 0, and the caller's size check then ends the test.
    QImage SaveAndLoad(std::vector<uint8_t> image) {
        TLOD lod;
        lod.Buffer = TByteDynArray(std::move(image));
        testing::ExportLodImage(lod, dir_ / "sub\\image.bmp");
        QImage loaded;
        EXPECT_TRUE(loaded.load(QString::fromStdString(dir_ / "sub/image.bmp"), "BMP"));
        return loaded;
    }
    testing::TempDir dir_;
};

TEST_P(LodImageReadBack, EightBitIndicesAndColourTable) {
    const auto [w, h] = GetParam();
    std::array<uint8_t, 768> colours{};
    // The offset keeps the colours out of step with the pixels: colours[0] is Sample(1000) = 25,
    // while pixels[0] is Sample(0) = 17.
    for (int i = 0; i < 768; ++i) colours[i] = Sample(i + 1000);
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h));
    for (int32_t i = 0; i < w * h; ++i) pixels[i] = Sample(i);

    const QImage image = SaveAndLoad(writers::LodImage8(w, h, pixels, colours));
    ASSERT_EQ(image.width(), w);
    ASSERT_EQ(image.height(), h);
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.colorTable().size(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(image.colorTable()[i], qRgb(colours[3 * i], colours[3 * i + 1], colours[3 * i + 2])) << i;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) EXPECT_EQ(image.pixelIndex(x, y), pixels[y * w + x]) << x << "," << y;
}

TEST_P(LodImageReadBack, TwentyFourBitColours) {
    const auto [w, h] = GetParam();
    std::vector<uint8_t> bgr(static_cast<size_t>(w * h * 3));
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = Sample(static_cast<int32_t>(i));

    const QImage image = SaveAndLoad(writers::LodImage24(w, h, bgr));
    ASSERT_EQ(image.width(), w);
    ASSERT_EQ(image.height(), h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The input is top row first with blue before red. In a 3 wide picture pixel (1, 1)
            // starts at (3 + 1) * 3 = 12, so its red is bgr[14].
            const size_t at = static_cast<size_t>((y * w + x) * 3);
            EXPECT_EQ(image.pixel(x, y), qRgb(bgr[at + 2], bgr[at + 1], bgr[at])) << x << "," << y;
        }
}

// No width is a multiple of 4, so each BMP row needs padding in both depths: 5 pixels take 5 + 3
// bytes at 8 bits and 15 + 1 bytes at 24 bits.
INSTANTIATE_TEST_SUITE_P(Sizes, LodImageReadBack,
                         ::testing::Values(std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 2}, std::pair{5, 4},
                                           std::pair{6, 1}, std::pair{1, 7}));

}  // namespace
}  // namespace tovrel
