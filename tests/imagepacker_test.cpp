// pack-image: an image of the bitmap archive, exported as BMP or PNG the way
// the jobs write it, comes back as the very bytes of the LOD image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/pngencoder.h"
#include "lod/lodimage.h"
#include "pack/imagepacker.h"
#include "pack/packerror.h"
#include "pack/picture.h"
#include "support/jobs_support.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/picturewriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using Bytes = std::vector<uint8_t>;

// Checks that image packing reverses image export. A parameterised test turns LOD image bytes into
// a bitmap, encodes that as BMP and as PNG, reads each back and expects the starting bytes again.
// A separate test does the same through files on disk, then feeds in a picture with transparency
// and expects an error that leaves the earlier output alone.
struct ImageCase {
    std::string name;
    Bytes image;
};

// Steps of 29 modulo 256 give 3, 32, 61, 90 and so on, repeating only after 256 bytes, so swapped
// channels or shifted rows change the result.
Bytes Bgr(int32_t w, int32_t h) {
    Bytes bgr;
    for (int32_t i = 0; i < 3 * w * h; ++i) bgr.push_back(static_cast<uint8_t>(i * 29 + 3));
    return bgr;
}

class ImageRoundTrip : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageRoundTrip, ExportedAsBmpOrPngComesBackByteForByte) {
    const Bytes& image = GetParam().image;
    const std::unique_ptr<TBitmap> bitmap = ImageToBitmap(TByteDynArray(image));
    for (const Bytes& file : {bitmap->EncodeBmp(), EncodePng(*bitmap)})
        EXPECT_EQ(LodImageOf(ReadPicture(file)), image);
}

const std::array<uint8_t, 768> kPalette = writers::TestPalette();

// BMP rows are padded to multiples of four bytes: at width 13 a paletted row grows from 13 to 16
// bytes and a 24-bit one from 39 to 40. Padding that leaked into the image would break the
// comparison.
INSTANTIATE_TEST_SUITE_P(
    Images, ImageRoundTrip,
    ::testing::Values(ImageCase{"Paletted2x2", writers::LodImage8(2, 2, tt::TestPicture(2, 2, 1), kPalette)},
                      ImageCase{"PalettedOddWidth", writers::LodImage8(13, 7, tt::TestPicture(13, 7, 2), kPalette)},
                      ImageCase{"Colours2x1", writers::LodImage24(2, 1, Bgr(2, 1))},
                      ImageCase{"ColoursOddWidth", writers::LodImage24(13, 7, Bgr(13, 7))}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return info.param.name; });

TEST(PackImage, WritesTheImageFileAndRefusesTransparency) {
    tt::TempDir dir;
    const Bytes image = writers::LodImage8(13, 7, tt::TestPicture(13, 7, 2), kPalette);
    tt::WriteFileBytes(dir / "in.bmp", ImageToBitmap(TByteDynArray(image))->EncodeBmp());
    const TImagePackResult r = PackImage(dir / "in.bmp", dir / "out.pcx");
    EXPECT_EQ(r.Bits, 8);
    EXPECT_EQ(tt::ReadFileBytes(dir / "out.pcx"), image);

    Bytes rgba(4 * 3 * 2, 255);
    // Pixel index 4 in rows of three is column 1 of row 1, counting from zero; byte 3 of its four
    // is alpha.
    rgba[4 * 4 + 3] = 128;  // the pixel at 1, 1 is half transparent
    writers::PngOptions rgbaPng;
    rgbaPng.ColourType = 6;
    tt::WriteFileBytes(dir / "alpha.png", writers::WritePng(3, 2, rgba, {}, rgbaPng));
    try {
        // Targets the file already written above, so the checks after the catch can show that a
        // refusal neither overwrites it nor leaves an extra file.
        PackImage(dir / "alpha.png", dir / "out.pcx");
        FAIL();
    } catch (const EPackError& e) {
        EXPECT_NE(std::string(e.what()).find("alpha.png\" has a pixel that is not opaque at 1, 1"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(tt::ReadFileBytes(dir / "out.pcx"), image);
    EXPECT_EQ(tt::ListTree(dir.Path()), (std::vector<std::string>{"alpha.png", "in.bmp", "out.pcx"}));
}

}  // namespace
}  // namespace tovrel
