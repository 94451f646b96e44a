// LOD images turned into bitmaps and BMP files.
#include <gtest/gtest.h>


#include <array>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "lod/lod.h"
#include "lod/lodimage.h"
#include "platform/files.h"
#include "support/image_export_support.h"
#include "support/test_support.h"
#include "support/os_errors.h"
#include "writers/lodimagewriter.h"

namespace tovrel {
namespace {

using writers::LodImage24;
using writers::LodImage8;
using writers::LodImageRaw;

// Shared by the refusals for images whose bytes don't match their head. Heads with an impossible
// pixel size raise an assertion with its own text instead.
constexpr const char* kInvalid = "Image file is invalid";

// 256 colours of three bytes in the order red, green, blue. With seed 0, colour 1 is 33, 44, 55;
// neighbouring bytes differ, so swapped channels are noticed.
std::array<uint8_t, 768> Colours(uint8_t seed = 0) {
    std::array<uint8_t, 768> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>(i * 11 + seed);
    return colours;
}

// 29 is odd, so the bytes run through all 256 values before they repeat. Pattern(4) is 1, 30, 59,
// 88.
std::vector<uint8_t> Pattern(size_t count, uint8_t seed = 1) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 29 + seed);
    return bytes;
}

// Takes the vector by value and moves it on, so a temporary from one of the image writers isn't
// copied again.
TByteDynArray Bytes(std::vector<uint8_t> bytes) { return TByteDynArray(std::move(bytes)); }

// Row y of the bitmap's pixels, without padding.
std::vector<uint8_t> Row(const TBitmap& bitmap, int32_t y, int bytesPerPixel) {
    // A bitmap row can be longer than its pixels. The copy stops after Width() * bytesPerPixel
    // bytes, so callers can compare it with tightly packed rows.
    const uint8_t* row = bitmap.ScanLine(y);
    return std::vector<uint8_t>(row, row + bitmap.Width() * bytesPerPixel);
}

// pixels holds the rows from the top down without padding, b bytes a pixel (1 or 3). The size
// checks come first and leave the helper on failure, because the loop below would otherwise read
// rows that don't exist. The calling test itself carries on.
void ExpectImage(const TBitmap& bitmap, int32_t width, int32_t height, int b, const std::vector<uint8_t>& pixels) {
    ASSERT_EQ(bitmap.Width(), width);
    ASSERT_EQ(bitmap.Height(), height);
    ASSERT_EQ(bitmap.PixelFormat(), b == 1 ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
    const size_t rowBytes = static_cast<size_t>(width) * b;
    for (int32_t y = 0; y < height; ++y)
        EXPECT_EQ(Row(bitmap, y, b),
                  std::vector<uint8_t>(pixels.begin() + y * rowBytes, pixels.begin() + (y + 1) * rowBytes))
            << "row " << y;
}

void ExpectPalette(const TBitmap& bitmap, const std::array<uint8_t, 768>& colours) {
    // Must stop here when there is no palette, since the loop goes through the pointer.
    ASSERT_NE(bitmap.Palette(), nullptr);
    for (size_t i = 0; i < 256; ++i) {
        const TPaletteEntry& e = bitmap.Palette()->Entries[i];
        EXPECT_EQ(e.peRed, colours[3 * i]) << i;
        EXPECT_EQ(e.peGreen, colours[3 * i + 1]) << i;
        EXPECT_EQ(e.peBlue, colours[3 * i + 2]) << i;
    }
}

// A bitmap holding something, to see that refused images leave it alone.
TBitmap Sentinel() {
    TBitmap bitmap;
    // 32 bits a pixel is a format that the conversions tested here never produce, so a bitmap that
    // was touched can't pass for this one.
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    // A row is 3 * 4 = 12 bytes, so byte 5 lies inside the second pixel. Its value shows whether
    // the pixels were cleared or allocated again, even if format and size were put back.
    bitmap.ScanLine(1)[5] = 77;
    return bitmap;
}

void ExpectSentinel(const TBitmap& bitmap) {
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(bitmap.Width(), 3);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.ScanLine(1)[5], 77);
    // The sentinel has no palette, so one found here must come from a refused 8-bit image.
    EXPECT_EQ(bitmap.Palette(), nullptr);
}

struct SizeCase {
    int32_t width;
    int32_t height;
};

class LodImageSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LodImageSizes, EightBitImageGivesAnEightBitBitmapWithItsPalette) {
    const auto [w, h] = GetParam();
    const auto colours = Colours(3);
    const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(w * h));
    // This overload creates the bitmap and returns it. The other one fills a bitmap given by the
    // caller; the tests on refused images run both.
    const std::unique_ptr<TBitmap> bitmap = ImageToBitmap(Bytes(LodImage8(w, h, pixels, colours)));
    ExpectImage(*bitmap, w, h, 1, pixels);
    ExpectPalette(*bitmap, colours);
}

TEST_P(LodImageSizes, TwentyFourBitImageIsCopiedUnchanged) {
    const auto [w, h] = GetParam();
    // Three bytes a pixel, which is what makes the image a 24-bit one: the head's pixel size
    // divided by width times height is 3.
    const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(w * h * 3));
    const std::unique_ptr<TBitmap> bitmap = ImageToBitmap(Bytes(LodImage24(w, h, pixels)));
    ExpectImage(*bitmap, w, h, 3, pixels);
}

// Most of these widths need padding, because bitmap rows are filled up to a multiple of four
// bytes. At 5x3, an 8-bit row takes 8 bytes for 5 and a 24-bit row 16 for 15. Width 4 needs none
// in either format.
INSTANTIATE_TEST_SUITE_P(Sizes, LodImageSizes,
                         ::testing::Values(SizeCase{1, 1}, SizeCase{2, 2}, SizeCase{3, 2}, SizeCase{5, 3},
                                           SizeCase{4, 4}, SizeCase{7, 1}, SizeCase{1, 6}));

TEST(LodImage, TwoByTwoEightBitIs784Bytes) {
    const auto colours = Colours();
    const std::vector<uint8_t> image = LodImage8(2, 2, std::vector<uint8_t>{0, 1, 255, 128}, colours);
    // 12 bytes of head, 4 pixels of one byte and 768 bytes of palette, in that order.
    ASSERT_EQ(image.size(), 784u);
    const std::unique_ptr<TBitmap> bitmap = ImageToBitmap(Bytes(image));
    EXPECT_EQ(Row(*bitmap, 0, 1), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(Row(*bitmap, 1, 1), (std::vector<uint8_t>{255, 128}));
    ExpectPalette(*bitmap, colours);
}

TEST(LodImage, TwoByOneTwentyFourBitKeepsBlueGreenRed) {
    const std::vector<uint8_t> image = LodImage24(2, 1, std::vector<uint8_t>{10, 20, 30, 40, 50, 60});
    ASSERT_EQ(image.size(), 18u);
    const std::unique_ptr<TBitmap> bitmap = ImageToBitmap(Bytes(image));
    EXPECT_EQ(Row(*bitmap, 0, 3), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
    // A BMP without a palette has 54 bytes of headers, 14 for the file and 40 for the image. The
    // image has a single row, so the bottom-up order of BMP rows plays no part here.
    EXPECT_EQ(bitmap->EncodeBmp()[54], 10);  // the left pixel's blue starts the BMP's pixels
}

TEST(LodImage, NoPixelsTheLengthDecidesEightOrTwentyFourBits) {
    const auto colours = Colours(9);
    // With no pixels, a pixel size of 0 fits both formats, as 0 equals both one and three times
    // the area. The length has to decide: a body of 768 bytes or more holds a palette and makes
    // the image 8-bit.
    for (int32_t extra : {0, 1, 100}) {
        std::vector<uint8_t> body(colours.begin(), colours.end());
        body.insert(body.end(), static_cast<size_t>(extra), 0xEE);
        const std::unique_ptr<TBitmap> bitmap = ImageToBitmap(Bytes(LodImageRaw(0, 0, 5, body)));
        EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf8bit) << extra;
        EXPECT_EQ(bitmap->Width(), 0);
        EXPECT_EQ(bitmap->Height(), 5);
        ExpectPalette(*bitmap, colours);
    }
    // 767 is one byte short of a palette, so the image counts as 24-bit and is still accepted.
    for (size_t body : {0u, 1u, 767u}) {
        const std::unique_ptr<TBitmap> bitmap =
            ImageToBitmap(Bytes(LodImageRaw(0, 0, 5, std::vector<uint8_t>(body, 1))));
        EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf24bit) << body;
        EXPECT_EQ(bitmap->Width(), 0);
        EXPECT_EQ(bitmap->Height(), 5);
    }
}

TEST(LodImage, BytesAfterTheImageAreIgnored) {
    std::vector<uint8_t> image = LodImage24(1, 1, std::vector<uint8_t>{1, 2, 3});
    // Leaves 1985 bytes behind the three of the pixel, more than a palette needs. The head still
    // says three bytes for one pixel, so the length has no say in the format here.
    image.resize(2000, 0xAB);
    const std::unique_ptr<TBitmap> bitmap = ImageToBitmap(Bytes(image));
    EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(Row(*bitmap, 0, 3), (std::vector<uint8_t>{1, 2, 3}));
}

// Heads that fail one of the two conditions, before any bitmap is touched.
struct AssertionCase {
    const char* name;
    int32_t pixelSize, width, height;
    // Number of bytes behind the head. The same assertion must come with a long body as with a
    // short one, because the head is judged before the length.
    size_t body;
    // The number expected in the message, which tells the two conditions apart. In the cases
    // below, 184 goes with a pixel size that isn't a whole multiple of width times height (10 for
    // 3x3), 186 with a quotient other than 1 or 3 (18 for 3x3 gives 2).
    int line;
};

// googletest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const AssertionCase& c, std::ostream* os) { *os << c.name; }

class LodImageAssertions : public ::testing::TestWithParam<AssertionCase> {};

TEST_P(LodImageAssertions, FailBeforeAnyBitmapIsTouched) {
    const AssertionCase c = GetParam();
    const TByteDynArray image = Bytes(LodImageRaw(c.pixelSize, c.width, c.height, std::vector<uint8_t>(c.body, 1)));
    const std::string message = "Assertion failure (lod, line " + std::to_string(c.line) + ")";
    // A fresh sentinel for each case. It goes through the filling overload first; the creating
    // overload is then held to the same message.
    TBitmap bitmap = Sentinel();
    try {
        ImageToBitmap(image, bitmap);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
    ExpectSentinel(bitmap);
    try {
        ImageToBitmap(image);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// An area of zero with a pixel size other than zero belongs to 184, since nothing can be divided
// by it. INT32_MIN over -1 is the hard case in the other group: the quotient 2147483648 doesn't
// fit in 32 bits, and must still end in the assertion instead of a crash or a wrapped value.
INSTANTIATE_TEST_SUITE_P(
    Heads, LodImageAssertions,
    ::testing::Values(AssertionCase{"WidthZeroPixelsGiven", 5, 0, 3, 800, 184},
                      AssertionCase{"WidthZeroPixelsGivenShort", 5, 0, 3, 10, 184},
                      AssertionCase{"ThreeByThreeTen", 10, 3, 3, 800, 184},
                      AssertionCase{"ThreeByThreeEighteen", 18, 3, 3, 800, 186},
                      AssertionCase{"NoPixelsForFour", 0, 2, 2, 800, 186},
                      AssertionCase{"FourBytesAPixel", 16, 2, 2, 800, 186},
                      AssertionCase{"TwoBytesAPixel", 8, 2, 2, 800, 186},
                      AssertionCase{"NegativeQuotient", 4, -2, 1, 800, 186},
                      AssertionCase{"QuotientBeyond32Bits", INT32_MIN, -1, 1, 800, 186},
                      AssertionCase{"MinOverOne", INT32_MIN, 1, 1, 800, 186},
                      AssertionCase{"HugeQuotient", INT32_MAX, 1, 1, 0, 186}),
    [](const auto& info) { return std::string(info.param.name); });

// Images that do not hold what their head promises.
struct InvalidCase {
    const char* name;
    // Builds the image when the test runs, so the table holds recipes rather than finished bytes.
    std::function<std::vector<uint8_t>()> make;
};

void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

class LodImageInvalid : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(LodImageInvalid, AreRefusedWithoutReadingPastTheirEnd) {
    // Made once and used for both overloads, which must refuse the same bytes.
    const TByteDynArray image = Bytes(GetParam().make());
    TBitmap bitmap = Sentinel();
    try {
        ImageToBitmap(image, bitmap);
        FAIL() << "accepted";
    } catch (const EInvalidImage& e) {
        EXPECT_STREQ(e.what(), kInvalid);
    }
    ExpectSentinel(bitmap);
    EXPECT_THROW(ImageToBitmap(image), EInvalidImage);
}

// Works on its own copy and removes bytes from the end. drop must not be larger than the size, or
// the unsigned difference wraps to a huge length.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Several heads pass both divisions and still have to be refused. With -1 by -1 and pixel size 1
// the quotient is 1, and -1 by 1 with pixel size -1 gives the same. 65536 by 65536 is 2^32, which
// turns into 0 in 32 bits and would look like an image without pixels. The remaining cases promise
// more pixels or palette than there are bytes.
INSTANTIATE_TEST_SUITE_P(
    Images, LodImageInvalid,
    ::testing::Values(
        InvalidCase{"Empty", [] { return std::vector<uint8_t>(); }},
        InvalidCase{"ShortHead", [] { return Cut(LodImageRaw(0, 0, 0), 1); }},
        InvalidCase{"EightBitWithoutPalette", [] { return LodImageRaw(4, 2, 2, Pattern(4)); }},
        InvalidCase{"EightBitPaletteCut", [] { return Cut(LodImage8(2, 2, Pattern(4), Colours()), 1); }},
        InvalidCase{"EightBitPixelsCut", [] { return LodImageRaw(4, 2, 2, Pattern(3)); }},
        InvalidCase{"TwentyFourBitPixelsCut", [] { return Cut(LodImage24(2, 1, Pattern(6)), 1); }},
        InvalidCase{"NegativeWidthAndHeight", [] { return LodImageRaw(1, -1, -1, Pattern(800)); }},
        InvalidCase{"NegativeWidthAndPixelSize", [] { return LodImageRaw(-1, -1, 1, Pattern(800)); }},
        InvalidCase{"NegativeHeightAndPixelSize", [] { return LodImageRaw(-3, 1, -3, Pattern(800)); }},
        InvalidCase{"NegativeTwentyFourBit", [] { return LodImageRaw(3, -1, -1, Pattern(10)); }},
        InvalidCase{"NegativeNoPixels", [] { return LodImageRaw(0, -5, 0, Pattern(800)); }},
        InvalidCase{"ProductWrapsToZero", [] { return LodImageRaw(0, 65536, 65536, Pattern(800)); }},
        InvalidCase{"HugeImage", [] { return LodImageRaw(INT32_MAX, INT32_MAX, 1, Pattern(800)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LodImage, AbsurdSizesAreRefusedBeforeAnyBitmapIsTouched) {
    // No pixels to read, but a row longer than any bitmap may be.
    for (const auto& image : {LodImageRaw(0, 1 << 29, 0), LodImageRaw(0, INT32_MAX, 0, Colours())}) {
        // The first image has no body and counts as 24-bit, the second brings a palette and counts
        // as 8-bit. The size must be refused on both ways before the given bitmap is changed.
        TBitmap bitmap = Sentinel();
        EXPECT_THROW(ImageToBitmap(Bytes(image), bitmap), EOutOfMemory);
        ExpectSentinel(bitmap);
    }
}

// Cuts valid images at every length: the defined outcome, never a read past
// the end. A cut is refused, except where the rules make the cut bytes an
// image of their own: a head of no pixels, once whole, is a 24-bit image of
// the whole image's size until the palette is whole too.
TEST(LodImage, TruncationSweep) {
    const auto colours = Colours();
    // Three images with pixels and two without, one lacking width and the other height. The
    // expected values stand beside the bytes, so the loop can check the whole image before it cuts
    // it.
    const struct {
        std::vector<uint8_t> bytes;
        int32_t width, height, bytesPerPixel;
        std::vector<uint8_t> pixels;
    } images[] = {
        {LodImage8(3, 2, Pattern(6), colours), 3, 2, 1, Pattern(6)},
        {LodImage24(3, 2, Pattern(18)), 3, 2, 3, Pattern(18)},
        {LodImage8(1, 1, Pattern(1), colours), 1, 1, 1, Pattern(1)},
        {LodImageRaw(0, 0, 5, colours), 0, 5, 1, {}},
        {LodImageRaw(0, 4, 0, colours), 4, 0, 1, {}},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(::testing::Message() << image.width << "x" << image.height << ", " << image.bytes.size()
                                          << " bytes");
        const std::unique_ptr<TBitmap> whole = ImageToBitmap(Bytes(image.bytes));
        ExpectImage(*whole, image.width, image.height, image.bytesPerPixel, image.pixels);
        if (image.bytesPerPixel == 1) ExpectPalette(*whole, colours);
        // Decides which rule applies to the cuts: images with pixels are refused at all lengths
        // below the whole one, the others just while the head is incomplete.
        const bool noPixels = image.width == 0 || image.height == 0;
        // The BMP of a 24-bit image of that size and no pixels.
        const std::vector<uint8_t> noPixelsBmp =
            noPixels ? ImageToBitmap(Bytes(LodImage24(image.width, image.height, {})))->EncodeBmp()
                     : std::vector<uint8_t>();
        // The full length is left out, since the uncut image was converted above.
        for (size_t n = 0; n < image.bytes.size(); ++n) {
            const TByteDynArray cut = Bytes(std::vector<uint8_t>(image.bytes.begin(), image.bytes.begin() + n));
            // The head takes 12 bytes. For the two images without pixels, which are 780 bytes
            // long, the cuts from 12 to 779 have a whole head and an incomplete palette.
            if (noPixels && n >= 12) {
                const std::unique_ptr<TBitmap> bitmap = ImageToBitmap(cut);
                EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf24bit) << n;
                EXPECT_EQ(bitmap->Width(), whole->Width()) << n;
                EXPECT_EQ(bitmap->Height(), whole->Height()) << n;
                EXPECT_EQ(bitmap->Palette(), nullptr) << n;
                // Comparing the encoded files also covers what the getters don't show, such as
                // header fields or leftover palette bytes.
                EXPECT_EQ(bitmap->EncodeBmp(), noPixelsBmp) << n;
            } else {
                EXPECT_THROW(ImageToBitmap(cut), EInvalidImage) << "cut at " << n;
            }
        }
    }
}

// Every combination of awkward head values over bodies of several lengths:
// each ends in a bitmap or in one of the defined errors.
TEST(LodImage, OddHeadsEndInADefinedOutcome) {
    // 13 values in three places over four bodies make 8788 images. They include pairs whose
    // product wraps in 32 bits, such as 65536 by 65536, and divisions that overflow, such as
    // INT32_MIN by -1.
    const int32_t values[] = {INT32_MIN, -65536, -3, -1, 0, 1, 2, 3, 4, 6, 9, 65536, INT32_MAX};
    for (size_t body : {0u, 5u, 768u, 800u})
        for (int32_t p : values)
            for (int32_t w : values)
                for (int32_t h : values) {
                    const TByteDynArray image = Bytes(LodImageRaw(p, w, h, Pattern(body)));
                    // The three handlers are empty because each of these errors is an allowed end.
                    // An exception of another type leaves the test and fails it.
                    try {
                        const std::unique_ptr<TBitmap> bitmap = ImageToBitmap(image);
                        // An accepted image must keep the size from its head exactly, so negative
                        // or wrapped values can't slip through as a bitmap of some other size.
                        EXPECT_EQ(bitmap->Width(), w);
                        EXPECT_EQ(bitmap->Height(), h);
                    } catch (const EInvalidImage&) {
                    } catch (const EAssertionFailed&) {
                    } catch (const EOutOfMemory&) {
                    }
                }
}

TEST(LodImage, GivenLargerBitmapIsEmptiedAndRefilled) {
    TBitmap bitmap;
    // Leaves the bitmap with 24-bit rows of 27 pixel bytes, larger in both directions than the
    // image that follows, so leftovers would have room to show.
    ImageToBitmap(Bytes(LodImage24(9, 7, Pattern(9 * 7 * 3, 50))), bitmap);
    const auto colours = Colours(4);
    const std::vector<uint8_t> pixels = Pattern(6, 9);
    ImageToBitmap(Bytes(LodImage8(3, 2, pixels, colours)), bitmap);
    ExpectImage(bitmap, 3, 2, 1, pixels);
    ExpectPalette(bitmap, colours);
    // Three pixels fill a row of four bytes. The fourth must be zero and not a byte left from the
    // larger image.
    for (int32_t y = 0; y < 2; ++y) EXPECT_EQ(bitmap.ScanLine(y)[3], 0) << "padding";

    // Goes back from 8 to 24 bits, so the format is changed in both directions on the same bitmap.
    const std::vector<uint8_t> pixels24 = Pattern(2 * 3 * 3, 70);
    ImageToBitmap(Bytes(LodImage24(2, 3, pixels24)), bitmap);
    ExpectImage(bitmap, 2, 3, 3, pixels24);
}

// The conversion reads bytes it holds and leaves bitmaps of their own: once
// the last reference to the image is let go, both bitmaps still hold every
// pixel and colour.
TEST(LodImage, BitmapsKeepTheirPixelsOnceTheImageIsReleased) {
    const auto colours = Colours(6);
    const std::vector<uint8_t> pixels = Pattern(5 * 3, 4);
    TByteDynArray image = Bytes(LodImage8(5, 3, pixels, colours));
    // Both overloads are used on the same image, as a bitmap that merely pointed into the image's
    // bytes could come from either.
    TBitmap given;
    ImageToBitmap(image, given);
    const std::unique_ptr<TBitmap> created = ImageToBitmap(image);
    image = TByteDynArray();  // the bytes are freed here
    for (const TBitmap* bitmap : {&given, created.get()}) {
        ExpectImage(*bitmap, 5, 3, 1, pixels);
        ExpectPalette(*bitmap, colours);
    }
}

// lod_ is never opened: the tests put an image straight into Buffer, the place where an extraction
// would leave it, and then export it.
class ExportedLodImage : public ::testing::Test {
protected:
    testing::TempDir dir_;
    TLOD lod_;
};

TEST_F(ExportedLodImage, WritesTheBmpIntoFoldersItCreates) {
    // Relative names are resolved against the current folder, so it is moved into the temporary
    // one for the length of the test.
    testing::ScopedCurrentDir inside(dir_.Path());
    lod_.Buffer = Bytes(LodImage8(3, 2, Pattern(6), Colours()));
    // The name uses backslashes and the file is looked for with forward slashes, so the export has
    // to treat the backslashes as folder separators on all platforms.
    testing::ExportLodImage(lod_, "out\\img\\deep\\a.bmp");
    const std::vector<uint8_t> written = testing::ReadFileBytes(dir_ / "out/img/deep/a.bmp");
    EXPECT_EQ(written, ImageToBitmap(lod_.Buffer)->EncodeBmp());
    // 54 bytes of headers and 256 colours of 4 bytes make 1078. Two rows of three pixels follow,
    // each filled up to 4 bytes.
    EXPECT_EQ(written.size(), 1078u + 2 * 4);

    lod_.Buffer = Bytes(LodImage24(2, 1, Pattern(6)));
    testing::ExportLodImage(lod_, dir_ / "b.bmp");  // an absolute name, its folder exists
    // No palette this time: the headers and one row of 6 bytes filled up to 8.
    EXPECT_EQ(testing::ReadFileBytes(dir_ / "b.bmp").size(), 54u + 8);
}

TEST_F(ExportedLodImage, ReplacesAReadOnlyFile) {
    const std::string path = dir_ / "ro.bmp";
    // Much longer than the 58 bytes of the new BMP, so a file that was overwritten without being
    // shortened would fail the comparison.
    testing::WriteFileBytes(path, std::vector<uint8_t>(3000, 1));
    ASSERT_TRUE(tovrel::platform::SetFileAttributes(path, tovrel::platform::kAttrReadOnly));
    lod_.Buffer = Bytes(LodImage24(1, 1, Pattern(3)));
    testing::ExportLodImage(lod_, path);
    EXPECT_EQ(testing::ReadFileBytes(path), ImageToBitmap(lod_.Buffer)->EncodeBmp());
    // The attribute must be gone as well: the new file doesn't take it over from the old one.
    EXPECT_EQ(tovrel::platform::GetFileAttributes(path) & tovrel::platform::kAttrReadOnly, 0u);
}

TEST_F(ExportedLodImage, RefusedImageCreatesNothing) {
    testing::ScopedCurrentDir inside(dir_.Path());
    // Three ways to be refused: no head at all, a pixel size that isn't a multiple of the area,
    // and a proper head without the bytes it promises.
    const std::vector<uint8_t> refused[] = {{}, LodImageRaw(10, 3, 3, Pattern(800)), LodImageRaw(4, 2, 2)};
    for (const auto& bytes : refused) {
        lod_.Buffer = Bytes(bytes);
        // The common base class is expected because the images end in different errors, an
        // assertion for the second and an invalid image for the others.
        EXPECT_THROW(testing::ExportLodImage(lod_, "new\\x.bmp"), Exception);
        // The image has to be converted before the folder is made. In the other order, "new" would
        // be left behind empty.
        EXPECT_TRUE(testing::ListTree(dir_.Path()).empty());
        EXPECT_FALSE(testing::PathExists(dir_ / "new"));
    }
}

TEST_F(ExportedLodImage, FolderThatCannotBeMadeFailsTheSave) {
    testing::ScopedCurrentDir inside(dir_.Path());
    // A plain file with the name of the first folder, so the folders below it can't be created.
    testing::WriteFileBytes(dir_ / "blocker", {1});
    lod_.Buffer = Bytes(LodImage24(1, 1, Pattern(3)));
    // The error names the full path although the export was given a relative one, so the expected
    // text is built from the current folder.
    const std::string full = std::filesystem::current_path().string();
    try {
        testing::ExportLodImage(lod_, "blocker\\sub\\x.bmp");
        FAIL();
    } catch (const EFCreateError& e) {
        // The failure is reported for the file, with its separators in the platform's form, and
        // not for the folder that could not be made. The reason at the end is the system's own
        // text for a path that leads through something other than a folder.
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + testing::OsPath(full + "/blocker/sub/x.bmp") + "\". " +
                                          testing::ErrorText(testing::kNotAFolder));
    }
}

}  // namespace
}  // namespace tovrel
