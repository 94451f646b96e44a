// The PNG encoder: chunk layout and CRCs checked here, pixels, palette and
// alpha decoded by libspng (where installed) and compared with the BMP of the
// same bitmap; rows given as spans; sizes refused.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "common/pngencoder.h"
#include "common/spritealpha.h"
#include "support/bitmap_support.h"
#include "support/jobs_support.h"
#include "support/png_support.h"

namespace tovrel {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::DecodeBmp;
using testing::DecodeWithSpng;
using testing::MakeBitmap;
using testing::ReadPngChunks;

// Each step in x, y or k adds its own odd amount and the sum wraps at 256, so neighbouring pixels,
// rows and channels get different bytes and a shifted, swapped or repeated read shows up. The
// bytes of pixel (0, 0) are 1, 60 and 119; at (2, 1) the first is 74 + 101 + 1 = 176, and the one
// for k = 2 is 294, kept as 38.
uint8_t Sample(int32_t x, int32_t y, int k) { return static_cast<uint8_t>(x * 37 + y * 101 + k * 59 + 1); }

// Entries are red, green, blue and a fourth byte left 0. No two entries share a red, so an entry
// read from the wrong place cannot go unnoticed, and the three channels follow different rules, so
// swapping them shows too. Entry 40 is 40, 215, 24, the last being 280 less 256.
PaletteHandle DistinctPalette() {
    auto palette = std::make_unique<PaletteObject>();
    for (int i = 0; i < 256; ++i)
        palette->Entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 0};
    return palette;
}

// Only for pf8bit and pf24bit: any other format is filled as if it had three bytes a pixel. In a
// 24-bit row the byte for k = 0 is blue, which is why BmpSamples turns the triples round before
// comparing.
TBitmap Picture(TPixelFormat format, int32_t width, int32_t height) {
    TBitmap bitmap = MakeBitmap(format, width, height);
    const int bytes = format == TPixelFormat::pf8bit ? 1 : 3;
    if (format == TPixelFormat::pf8bit) bitmap.SetPalette(DistinctPalette());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int k = 0; k < bytes; ++k) bitmap.ScanLine(y)[bytes * x + k] = Sample(x, y, k);
    return bitmap;
}

// Keeps the order of the chunks, so one comparison of the whole list catches a missing, extra or
// misplaced chunk and prints the names when it fails.
std::vector<std::string> Types(const std::vector<testing::PngChunk>& chunks) {
    std::vector<std::string> types;
    for (const auto& c : chunks) types.push_back(c.type);
    return types;
}

// The 13 bytes of IHDR: width and height with the high byte first, 8 bits per sample, the colour
// type (3 indexed, 2 RGB, 6 RGBA), then zeros for compression, filter method and no interlacing. A
// width of 300 becomes 0, 0, 1, 44.
Bytes Header(int32_t width, int32_t height, uint8_t colourType) {
    Bytes ihdr;
    for (uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
        for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<uint8_t>(v >> shift));
    for (uint8_t b : {uint8_t{8}, colourType, uint8_t{0}, uint8_t{0}, uint8_t{0}}) ihdr.push_back(b);
    return ihdr;
}

// Three bytes per colour with nothing between them, as PLTE stores them. Comparing the result with
// the chunk also checks its length: 256 colours must give 768 bytes.
Bytes Flattened(const std::vector<std::array<uint8_t, 3>>& colours) {
    Bytes bytes;
    for (const auto& c : colours) bytes.insert(bytes.end(), c.begin(), c.end());
    return bytes;
}

// The BMP's rows as PNG samples: indices as they are, blue-green-red turned round.
Bytes BmpSamples(const testing::DecodedBmp& bmp) {
    Bytes samples;
    for (const Bytes& row : bmp.rows) {
        if (bmp.bitsPerPixel == 8) {
            samples.insert(samples.end(), row.begin(), row.end());
            continue;
        }
        // The bound is written as x + 2 < size because size - 2 would wrap to a huge number on an
        // empty row. A pixel stored as 1, 60, 119 comes out as 119, 60, 1.
        for (size_t x = 0; x + 2 < row.size(); x += 3)
            for (size_t k : {size_t{2}, size_t{1}, size_t{0}}) samples.push_back(row[x + k]);
    }
    return samples;
}

// One bitmap to encode, with its options. The name also ends the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct BitmapCase {
    const char* name;
    TPixelFormat format;
    int32_t width;
    int32_t height;
    TPngOptions options;
};

// GoogleTest finds this by argument lookup; without it a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.name; }

class PngOfBitmap : public ::testing::TestWithParam<BitmapCase> {};

// Works in two stages: the chunks are compared first, which needs no decoder, then the pixels as
// libspng reads them. The expected colours and samples come from the BMP of the same bitmap, so
// the two writers must agree with each other.
TEST_P(PngOfBitmap, HoldsTheSamplesAndColoursOfTheBmp) {
    const BitmapCase& c = GetParam();
    const bool indexed = c.format == TPixelFormat::pf8bit;
    const TBitmap bitmap = Picture(c.format, c.width, c.height);
    const Bytes png = EncodePng(bitmap, c.options);
    const testing::DecodedBmp bmp = DecodeBmp(bitmap.EncodeBmp());

    const auto chunks = ReadPngChunks(png);
    const std::vector<std::string> types = indexed ? std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}
                                                   : std::vector<std::string>{"IHDR", "IDAT", "IEND"};
    // Has to stop the test on failure, since chunks[0] and chunks[1] are read below by position.
    // The exact list also demands a single IDAT, even for the largest case, and no tRNS for an
    // opaque palette.
    ASSERT_EQ(Types(chunks), types);
    EXPECT_EQ(chunks[0].data, Header(c.width, c.height, indexed ? 3 : 2));
    if (indexed) {
        EXPECT_EQ(chunks[1].data, Flattened(bmp.palette)) << "PLTE is the BMP's colour table";
    }
    EXPECT_TRUE(chunks.back().data.empty());

    // Skipping ends the test here, after the chunk checks; a failure they have recorded still
    // makes the test fail rather than count as skipped.
    if (!testing::kHaveSpng) GTEST_SKIP() << "libspng not installed: pixels are compared by the Qt tests";
    const auto decoded = DecodeWithSpng(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(decoded->height, static_cast<uint32_t>(c.height));
    EXPECT_EQ(decoded->samples, BmpSamples(bmp));
    if (indexed) {
        EXPECT_EQ(decoded->palette, bmp.palette);
        EXPECT_TRUE(decoded->alpha.empty()) << "opaque: no tRNS";
    }
}

// The members are filled by position, compression first. The options may change the size of the
// file but not its pixels, so the same comparison serves for all of them.
constexpr TPngOptions kDefaultUnfiltered{TPngCompression::Default, false};
constexpr TPngOptions kStored{TPngCompression::Stored, true};
constexpr TPngOptions kBest{TPngCompression::Best, true};

// The sizes cover BMP rows with and without padding: three RGB pixels take 9 bytes and are padded
// to 12, while 64 indices need none. Widths or heights of 300 and 800 need a second byte in IHDR,
// and the 300 x 200 pictures, with 60000 or 180000 sample bytes, reach past deflate's window of
// 32768.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngOfBitmap,
    ::testing::Values(BitmapCase{"Indexed1x1", TPixelFormat::pf8bit, 1, 1, {}},
                      BitmapCase{"Indexed3x2", TPixelFormat::pf8bit, 3, 2, {}},
                      BitmapCase{"Indexed5x7Stored", TPixelFormat::pf8bit, 5, 7, kStored},
                      BitmapCase{"Indexed64x64Best", TPixelFormat::pf8bit, 64, 64, kBest},
                      BitmapCase{"Indexed800x3", TPixelFormat::pf8bit, 800, 3, {}},
                      BitmapCase{"Indexed300x200Default", TPixelFormat::pf8bit, 300, 200, kDefaultUnfiltered},
                      BitmapCase{"Rgb1x1", TPixelFormat::pf24bit, 1, 1, {}},
                      BitmapCase{"Rgb3x2", TPixelFormat::pf24bit, 3, 2, {}},
                      BitmapCase{"Rgb5x7Stored", TPixelFormat::pf24bit, 5, 7, kStored},
                      BitmapCase{"Rgb64x64Best", TPixelFormat::pf24bit, 64, 64, kBest},
                      BitmapCase{"Rgb2x300", TPixelFormat::pf24bit, 2, 300, {}},
                      BitmapCase{"Rgb300x200DefaultUnfiltered", TPixelFormat::pf24bit, 300, 200, kDefaultUnfiltered}),
    [](const auto& info) { return std::string(info.param.name); });

// Expects whatever colour table the BMP writer falls back on, rather than a ramp spelled out here,
// so a change to the fallback in only one of the two writers fails this test.
TEST(PngOfBitmap, WithoutPaletteTakesTheBmpGreyRamp) {
    const TBitmap bitmap = MakeBitmap(TPixelFormat::pf8bit, 2, 2);
    const auto chunks = ReadPngChunks(EncodePng(bitmap));
    ASSERT_EQ(Types(chunks), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    EXPECT_EQ(chunks[1].data, Flattened(DecodeBmp(bitmap.EncodeBmp()).palette));
}

// A bitmap without pixels: PNG has no empty picture, so 1 x 1 of sample 0.
struct EmptyCase {
    const char* name;
    TPixelFormat format;
    int32_t width;
    int32_t height;
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class PngOfEmptyBitmap : public ::testing::TestWithParam<EmptyCase> {};

// The header must say 1 x 1 whichever side is zero; that part is checked even without libspng.
TEST_P(PngOfEmptyBitmap, IsOnePixelOfZero) {
    const EmptyCase& c = GetParam();
    TBitmap bitmap = MakeBitmap(c.format, c.width, c.height);
    const bool indexed = c.format == TPixelFormat::pf8bit;
    const auto chunks = ReadPngChunks(EncodePng(bitmap));
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks[0].data, Header(1, 1, indexed ? 3 : 2));
    if (!testing::kHaveSpng) GTEST_SKIP() << "libspng not installed";
    const auto decoded = DecodeWithSpng(EncodePng(bitmap));
    ASSERT_TRUE(decoded);
    // The parentheses matter: they make one or three samples of value 0, where braces would make a
    // list of two values.
    EXPECT_EQ(decoded->samples, Bytes(indexed ? 1 : 3, 0));
}

// Width and height are each zero alone as well as together, so a guard that looks at only one of
// them fails a case.
INSTANTIATE_TEST_SUITE_P(Cases, PngOfEmptyBitmap,
                         ::testing::Values(EmptyCase{"Indexed0x0", TPixelFormat::pf8bit, 0, 0},
                                           EmptyCase{"Indexed0x5", TPixelFormat::pf8bit, 0, 5},
                                           EmptyCase{"Indexed5x0", TPixelFormat::pf8bit, 5, 0},
                                           EmptyCase{"Rgb0x0", TPixelFormat::pf24bit, 0, 0},
                                           EmptyCase{"Rgb3x0", TPixelFormat::pf24bit, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The size is an ordinary 4 x 4, so only the format can be the reason for the exception.
TEST(PngOfBitmap, OtherPixelFormatsAreRefused) {
    for (TPixelFormat format : {TPixelFormat::pf32bit, TPixelFormat::pf16bit, TPixelFormat::pf1bit}) {
        const TBitmap bitmap = MakeBitmap(format, 4, 4);
        EXPECT_THROW(EncodePng(bitmap), EInvalidGraphicOperation);
    }
}

// Sprite transparency: PLTE and tRNS as the alpha table makes them.
struct AlphaCase {
    const char* name;
    const char* alpha;        // the "alpha" value
    size_t transparencyLength; // tRNS entries written (0: no tRNS)
};

void PrintTo(const AlphaCase& c, std::ostream* os) { *os << c.name; }

class SpriteAlphaPng : public ::testing::TestWithParam<AlphaCase> {};

// Encodes the bitmap with a palette built from the parsed table, then rebuilds the expected
// colours and alphas on its own and compares them with the chunks and with the decoded pixels.
TEST_P(SpriteAlphaPng, PaletteAlphaAndPixelsFollowTheTable) {
    const AlphaCase& c = GetParam();
    TBitmap bitmap = MakeBitmap(TPixelFormat::pf8bit, 16, 16);  // every index once
    bitmap.SetPalette(DistinctPalette());
    // Indices run downwards, 255 at the top left and 0 at the bottom right, so the eight special
    // ones fill the right half of the last row. An index mixed up with its pixel's position would
    // give a wrong picture.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) bitmap.ScanLine(y)[x] = static_cast<uint8_t>(255 - (y * 16 + x));
    const TSpriteAlphaParse parsed = ParseSpriteAlpha(c.alpha);
    ASSERT_TRUE(parsed.Table) << parsed.Error;
    const TPngPalette table = SpritePngPalette(bitmap.Palette(), *parsed.Table);
    const Bytes png = EncodePng(bitmap, table);
    const testing::DecodedBmp bmp = DecodeBmp(bitmap.EncodeBmp());

    // Expected colours: black for a special index with a value, else the BMP's colour.
    std::vector<std::array<uint8_t, 3>> colours = bmp.palette;
    // Starts opaque everywhere; only entries with a value in the table are lowered below.
    Bytes alpha(256, 255);
    // The condition asks whether the entry holds a value, not whether that value is nonzero: "0"
    // makes the index black and fully transparent, while "-" leaves it its own colour and opaque.
    for (size_t i = 0; i < 8; ++i)
        if ((*parsed.Table)[i]) {
            colours[i] = {0, 0, 0};
            alpha[i] = *(*parsed.Table)[i];
        }

    const auto chunks = ReadPngChunks(png);
    // Guards the reads of chunks[1] and chunks[2] below.
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[1].data, Flattened(colours));
    if (c.transparencyLength == 0) {
        EXPECT_NE(chunks[2].type, "tRNS");
    } else {
        EXPECT_EQ(chunks[2].type, "tRNS");
        // PNG takes indices past the end of tRNS as opaque, so the chunk may stop after the last
        // alpha below 255. For "0,64,-,255,-,-,-,-" the alphas begin 0, 64, 255, 255 and two bytes
        // are enough.
        EXPECT_EQ(chunks[2].data, Bytes(alpha.begin(), alpha.begin() + static_cast<std::ptrdiff_t>(c.transparencyLength)));
    }

    if (!testing::kHaveSpng) GTEST_SKIP() << "libspng not installed";
    const auto decoded = DecodeWithSpng(png);
    ASSERT_TRUE(decoded);
    // The samples are compared with the BMP's untouched indices: transparency may change the
    // palette but must not renumber a pixel.
    EXPECT_EQ(decoded->samples, BmpSamples(bmp)) << "every pixel keeps its index";
    EXPECT_EQ(decoded->palette, colours);
    ASSERT_EQ(decoded->rgba.size(), 4u * 256);
    // Looks up the expectation by the decoded index and compares all four channels at once, so a
    // failure shows the whole pixel. The index is widened to int because a uint8_t would be
    // printed as a character.
    for (size_t p = 0; p < 256; ++p) {
        const uint8_t index = decoded->samples[p];
        const std::array<uint8_t, 4> expected{colours[index][0], colours[index][1], colours[index][2], alpha[index]};
        const std::array<uint8_t, 4> got{decoded->rgba[4 * p], decoded->rgba[4 * p + 1], decoded->rgba[4 * p + 2],
                                         decoded->rgba[4 * p + 3]};
        EXPECT_EQ(got, expected) << "index " << int{index};
    }
}

// The length is one more than the last index whose alpha is below 255, or 0 if there is none.
// "OnlyLast" thus needs all 8 entries for one value, and "AllOpaqueBlack" changes the colours
// without any tRNS.
INSTANTIATE_TEST_SUITE_P(
    Tables, SpriteAlphaPng,
    ::testing::Values(AlphaCase{"Default", "", 8}, AlphaCase{"AllOwnColours", "-,-,-,-,-,-,-,-", 0},
                      AlphaCase{"AllOpaqueBlack", "255,255,255,255,255,255,255,255", 0},
                      AlphaCase{"OnlyBackground", "0,-,-,-,-,-,-,-", 1},
                      AlphaCase{"OnlyLast", "-,-,-,-,-,-,-,10", 8},
                      AlphaCase{"TrailingOpaqueTrimmed", "0,64,-,255,-,-,-,-", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows given as spans, top first, with padding between them.
TEST(PngOfRows, SpansWithPaddedStridesGiveTheirPixels) {
    constexpr int32_t kWidth = 5;
    constexpr int32_t kHeight = 4;
    for (const int channels : {1, 3, 4}) {
        // Three bytes of padding make the strides 8, 18 and 23 for 1, 3 and 4 channels.
        const int64_t stride = kWidth * channels + 3;
        // Three full strides and one bare row: 29, 69 or 89 bytes. The filler 0xEE lands in the
        // samples if an encoder takes padding for pixels, and an encoder that wants a full last
        // stride would find the span too short.
        Bytes rows(static_cast<size_t>(stride * (kHeight - 1) + kWidth * channels), 0xEE);  // no padding after the last
        Bytes expected;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                for (int k = 0; k < channels; ++k) {
                    rows[static_cast<size_t>(y * stride + x * channels + k)] = Sample(x, y, k);
                    // The RGB encoder takes blue, green, red.
                    const int from = channels == 3 ? 2 - k : k;
                    expected.push_back(Sample(x, y, from));
                }
        TPngPalette palette;
        // One entry below 255 at index 3 must give a tRNS of four bytes, the first three opaque.
        // Only the indexed encoder is given this palette.
        palette.Alpha[3] = 7;
        const Bytes png = channels == 1   ? EncodePngIndexed(rows, kWidth, kHeight, stride, palette)
                          : channels == 3 ? EncodePngRgbFromBgr(rows, kWidth, kHeight, stride)
                                          : EncodePngRgba(rows, kWidth, kHeight, stride);
        const auto chunks = ReadPngChunks(png);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(chunks[0].data, Header(kWidth, kHeight, channels == 1 ? 3 : channels == 3 ? 2 : 6));
        // Goes on to the next channel count instead of skipping, since a skip would end the test
        // before the other headers are checked.
        if (!testing::kHaveSpng) continue;
        const auto decoded = DecodeWithSpng(png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->samples, expected) << channels << " channels";
        if (channels == 1) {
            EXPECT_EQ(decoded->alpha, (Bytes{255, 255, 255, 7}));
        }
    }
}

// Shapes are given for RGBA, four bytes a pixel; the test scales stride and span down for the
// other two encoders.
struct BadRows {
    const char* name;
    int32_t width;
    int32_t height;
    int64_t stride;
    size_t spanBytes;  // for RGBA rows
};

void PrintTo(const BadRows& c, std::ostream* os) { *os << c.name; }

class PngOfBadRows : public ::testing::TestWithParam<BadRows> {};

TEST_P(PngOfBadRows, AreRefusedBeforeAnyRead) {
    const BadRows& c = GetParam();
    const Bytes rows(c.spanBytes);
    EXPECT_THROW(EncodePngRgba(rows, c.width, c.height, c.stride), EInvalidGraphicOperation);
    // The same shape in the other kinds (a quarter or three quarters of the bytes).
    EXPECT_THROW(EncodePngIndexed(std::span(rows).first(c.spanBytes / 4), c.width, c.height, c.stride / 4, {}),
                 EInvalidGraphicOperation);
    // Dividing before multiplying keeps the numbers exact and in range: a stride of 2 to the 62nd
    // becomes three times 2 to the 60th, whereas three times the full stride would overflow
    // int64_t.
    EXPECT_THROW(EncodePngRgbFromBgr(std::span(rows).first(c.spanBytes / 4 * 3), c.width, c.height, c.stride / 4 * 3),
                 EInvalidGraphicOperation);
}

// Each shape breaks one rule. "LastRowCutShort" needs 8 + 8 = 16 bytes and has 12; scaled to
// indices it needs 4 and has 3. In "StrideOverflows" two strides make 2 to the 63rd, one more than
// int64_t holds, so a size computed without care could wrap and seem to fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngOfBadRows,
    ::testing::Values(BadRows{"ZeroWidth", 0, 2, 4, 8}, BadRows{"ZeroHeight", 2, 0, 8, 8},
                      BadRows{"NegativeWidth", -1, 2, 4, 8}, BadRows{"NegativeHeight", 1, -2, 4, 8},
                      BadRows{"StrideBelowRow", 2, 2, 4, 16}, BadRows{"LastRowCutShort", 2, 2, 8, 12},
                      BadRows{"StrideOverflows", 1, 3, int64_t{1} << 62, 16}, BadRows{"NoBytes", 1, 1, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepting side of the limit: 8 * 2 + 4 = 20 bytes, the last row counted by its pixels and
// not by its stride.
TEST(PngOfRows, ExactlyFittingSpanIsEnough) {
    const Bytes rows(8 * 2 + 4);  // three rows, stride 8, no padding after the last
    EXPECT_NO_THROW(EncodePngRgba(rows, 1, 3, 8));
}

}  // namespace
}  // namespace tovrel
