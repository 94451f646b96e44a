// DecodeFrame on buffers: segment codes of every encoding, runs cut at their
// row or block, short headers, sizes and limits, data that ends too early,
// and round trips through the DEF writer in plain and mask mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <span>
#include <vector>

#include "common/exceptions.h"
#include "def/framedecoder.h"
#include "support/def_pictures.h"
#include "writers/defwriter.h"

namespace tovrel {
namespace {

using testing::AppendI32;
using testing::AppendU16;
using testing::MakePicture;
using Bytes = std::vector<uint8_t>;

// The parentheses matter: with braces the vector would hold the two numbers instead of count
// copies of value.
Bytes Repeat(size_t count, uint8_t value) { return Bytes(count, value); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Used for the row tables of encoding 1, whose entries are 32 bits wide; U16s builds the 16-bit
// tables of encodings 2 and 3.
Bytes I32s(std::initializer_list<int32_t> values) {
    Bytes out;
    for (int32_t v : values) AppendI32(out, v);
    return out;
}

Bytes U16s(std::initializer_list<uint16_t> values) {
    Bytes out;
    for (uint16_t v : values) AppendU16(out, v);
    return out;
}

// A frame of the given encoding and size at margins 0, 0 on a full size equal
// to the frame, followed by pixelData.
Bytes Frame(int32_t encoding, int32_t w, int32_t h, const Bytes& pixelData) {
    Bytes out;
    // The eight values make a header of 32 bytes, with the full size before the frame size.
    // Offsets inside pixelData count from its first byte, so a table with a single 32-bit entry
    // holds 4, the place right behind itself.
    for (int32_t v : {static_cast<int32_t>(pixelData.size()), encoding, w, h, w, h, 0, 0}) AppendI32(out, v);
    out.insert(out.end(), pixelData.begin(), pixelData.end());
    return out;
}

// An empty span is accepted because a stored frame has no mask. The size is checked with EXPECT,
// as ASSERT cannot be used in a function that returns a value.
Bytes Decoded(const TDecodedFrame& frame, std::span<const uint8_t> pixels) {
    EXPECT_TRUE(pixels.empty() || static_cast<int64_t>(pixels.size()) == frame.PixelCount());
    return Bytes(pixels.begin(), pixels.end());
}

struct SegmentCase {
    std::string name;
    int32_t encoding;
    int32_t w;
    int32_t h;
    Bytes pixelData;  // tables and segments, from the pixel base
    Bytes plain;      // plain mode: the one buffer
    Bytes image;      // mask mode
    Bytes mask;
};

// Encoding 1 uses two bytes for a segment, a code and the length minus one: {0, 9} is ten pixels
// of 0, and code 255 is followed by literal pixels. Encodings 2 and 3 pack both into one byte, the
// code in the top three bits and the length minus one in the low five: 0x23 is code 1 for 4
// pixels, and 0xE4 is code 7, five literals.
std::vector<SegmentCase> SegmentCases() {
    const Bytes lit5{1, 2, 3, 4, 5};
    // Rows are found by their offsets, not by where the last one ended: {5, 4} starts row 0 at
    // 0x3F, code 1 cut from 32 to 3 pixels, and row 1 at 0x42 before it. Encoding 3 cuts at blocks
    // of 32 instead: 0x2F fills 16 pixels and 0xDF, a run of 32, only the other 16. At width 40
    // the last 8 pixels belong to no block and keep 0 in the image and 255 in the mask.
    return {
        {"WideLiteral", 1, 3, 1, Concat({I32s({4}), {255, 2, 10, 11, 12}}), {10, 11, 12}, {10, 11, 12}, Repeat(3, 255)},
        {"WideFillOfZero", 1, 10, 1, Concat({I32s({4}), {0, 9}}), Repeat(10, 0), Repeat(10, 0), Repeat(10, 0)},
        {"WideFill256", 1, 256, 1, Concat({I32s({4}), {254, 255}}), Repeat(256, 254), Repeat(256, 0),
         Repeat(256, 254)},
        {"WideFillOf5StaysOutOfImage", 1, 2, 1, Concat({I32s({4}), {5, 1}}), {5, 5}, {0, 0}, {5, 5}},
        {"WideRunCutAtRowEnd", 1, 3, 2, Concat({I32s({8, 10}), {7, 9}, {255, 2, 1, 2, 3}}), {7, 7, 7, 1, 2, 3},
         {0, 0, 0, 1, 2, 3}, {7, 7, 7, 255, 255, 255}},
        {"WideLiteralCutAtRowEnd", 1, 2, 1, Concat({I32s({4}), {255, 3, 1, 2, 3, 4}}), {1, 2}, {1, 2}, {255, 255}},
        {"WideLiteralCutNeedsOnlyItsWrittenBytes", 1, 2, 1, Concat({I32s({4}), {255, 3, 1, 2}}), {1, 2}, {1, 2},
         {255, 255}},
        {"SmallLiteral", 2, 5, 1, Concat({U16s({2}), {0xE4}, lit5}), lit5, lit5, Repeat(5, 255)},
        {"SmallFill", 2, 4, 1, Concat({U16s({2}), {0x23}}), Repeat(4, 1), Repeat(4, 0), Repeat(4, 1)},
        {"SmallFill32", 2, 32, 1, Concat({U16s({2}), {0xDF}}), Repeat(32, 6), Repeat(32, 0), Repeat(32, 6)},
        {"SmallFillOf5ReachesImage", 2, 3, 1, Concat({U16s({2}), {0xA2}}), Repeat(3, 5), Repeat(3, 5), Repeat(3, 5)},
        {"SmallRowsByTheirOffsets", 2, 3, 2, Concat({U16s({5, 4}), {0x42, 0x3F}}), {1, 1, 1, 2, 2, 2},
         {0, 0, 0, 0, 0, 0}, {1, 1, 1, 2, 2, 2}},
        {"BlockFill32", 3, 32, 1, Concat({U16s({2}), {0xDF}}), Repeat(32, 6), Repeat(32, 0), Repeat(32, 6)},
        {"BlockSegments", 3, 32, 1, Concat({U16s({2}), {0xE4}, lit5, {0x23, 0x56}}),
         Concat({lit5, Repeat(4, 1), Repeat(23, 2)}), Concat({lit5, Repeat(27, 0)}),
         Concat({Repeat(5, 255), Repeat(4, 1), Repeat(23, 2)})},
        {"BlockRunCutAtBlockEnd", 3, 32, 2, Concat({U16s({4, 6}), {0x2F, 0xDF}, {0x5F}}),
         Concat({Repeat(16, 1), Repeat(16, 6), Repeat(32, 2)}), Repeat(64, 0),
         Concat({Repeat(16, 1), Repeat(16, 6), Repeat(32, 2)})},
        {"BlocksLeaveTheRestOfAnOddWidth", 3, 40, 1, Concat({U16s({2}), {0x3F}}),
         Concat({Repeat(32, 1), Repeat(8, 0)}), Repeat(40, 0), Concat({Repeat(32, 1), Repeat(8, 255)})},
        {"StoredPixels", 0, 2, 2, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {}},
        {"ZeroWidthReadsNothing", 1, 0, 3, {}, {}, {}, {}},
        {"ZeroHeightReadsNothing", 2, 5, 0, {}, {}, {}, {}},
    };
}

class SegmentTest : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentTest, PlainMode) {
    const SegmentCase& c = GetParam();
    const Bytes data = Frame(c.encoding, c.w, c.h, c.pixelData);
    TDefFrameHeader header;
    const TDecodedFrame frame = DecodeFrame(data, 0, header, false);
    EXPECT_EQ(Decoded(frame, frame.Pixels()), c.plain);
    // This compares addresses, not contents: in plain mode both views have to show the one buffer.
    if (c.encoding != 0) {
        EXPECT_EQ(frame.Mask().data(), frame.Pixels().data());
    }
}

TEST_P(SegmentTest, MaskMode) {
    const SegmentCase& c = GetParam();
    const Bytes data = Frame(c.encoding, c.w, c.h, c.pixelData);
    TDefFrameHeader header;
    const TDecodedFrame frame = DecodeFrame(data, 0, header, true);
    // The same bytes as in plain mode now fill two buffers. For the stored frame Mask() has to be
    // empty, which Decoded lets through.
    EXPECT_EQ(Decoded(frame, frame.Pixels()), c.image);
    EXPECT_EQ(Decoded(frame, frame.Mask()), c.mask);
}

INSTANTIATE_TEST_SUITE_P(Segments, SegmentTest, ::testing::ValuesIn(SegmentCases()),
                         [](const auto& info) { return info.param.name; });

// --- Round trips through the writer -----------------------------------------

struct RoundTrip {
    int32_t encoding;
    int32_t w;
    int32_t h;
    int maxValue;
    bool shortHeader;
};

// GoogleTest needs a different name for each row, made of letters, digits and underscores, such as
// Enc1_300x2_Max255_Short. The suffix is needed because 1x1 and 300x2 occur with both headers.
std::string RoundTripName(const ::testing::TestParamInfo<RoundTrip>& info) {
    const RoundTrip& p = info.param;
    return "Enc" + std::to_string(p.encoding) + "_" + std::to_string(p.w) + "x" + std::to_string(p.h) + "_Max" +
           std::to_string(p.maxValue) + (p.shortHeader ? "_Short" : "");
}

std::vector<RoundTrip> RoundTrips() {
    std::vector<RoundTrip> rows;
    // A width of 300 is more than the 256 pixels one segment of encoding 1 can hold, so its rows
    // need several. The sizes with a 0 check that an empty picture comes back empty.
    const std::vector<std::pair<int32_t, int32_t>> sizes{{1, 1}, {7, 3}, {300, 2}, {64, 5}, {0, 3}, {3, 0}, {96, 4}};
    for (int32_t encoding = 0; encoding <= 3; ++encoding) {
        for (auto [w, h] : sizes) {
            // Encoding 3 stores whole blocks of 32 pixels, so the rest of any other width would
            // not come back. Width 0 passes the test and stays in.
            if (encoding == 3 && w % 32 != 0) continue;
            // 6 is the highest fill code of the one-byte segments, as 7 marks literals; 255 brings
            // in values that those encodings can hold only as literals.
            for (int maxValue : {6, 255}) rows.push_back({encoding, w, h, maxValue, false});
        }
    }
    // Only encoding 1 knows the short header, so these rows are added apart from the loop.
    for (auto [w, h] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 1}, {2, 2}, {300, 2}, {5, 40}, {0, 0}})
        rows.push_back({1, w, h, 255, true});
    return rows;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {
protected:
    writers::DefFrame MakeFrame() const {
        const RoundTrip& p = GetParam();
        writers::DefFrame frame;
        frame.Encoding = p.encoding;
        frame.Width = p.w;
        frame.Height = p.h;
        // A short header has no fields for margins or a separate frame size, so the frame must
        // fill the full size. With the long header the four differences are all distinct, so
        // swapped fields show up, and the top margin of -2 checks that the sign survives.
        frame.FullWidth = p.shortHeader ? p.w : p.w + 9;
        frame.FullHeight = p.shortHeader ? p.h : p.h + 4;
        frame.LeftMargin = p.shortHeader ? 0 : 5;
        frame.TopMargin = p.shortHeader ? 0 : -2;
        frame.ShortHeader = p.shortHeader;
        frame.Pixels = MakePicture(p.w, p.h, static_cast<uint32_t>(p.w * 31 + p.h + p.encoding), p.maxValue);
        return frame;
    }
};

// A mistake made alike in writer and decoder would pass here; the hand-written bytes of
// SegmentTest are what ties the decoder to the format.
TEST_P(RoundTripTest, PlainModeGivesThePictureBack) {
    const writers::DefFrame frame = MakeFrame();
    const Bytes data = writers::EncodeDefFrame(frame);
    TDefFrameHeader header;
    const TDecodedFrame decoded = DecodeFrame(data, 0, header, false);
    EXPECT_EQ(header.Encoding, frame.Encoding);
    EXPECT_EQ(header.FullWidth, frame.FullWidth);
    EXPECT_EQ(header.FullHeight, frame.FullHeight);
    EXPECT_EQ(header.FrameWidth, frame.Width);
    EXPECT_EQ(header.FrameHeight, frame.Height);
    EXPECT_EQ(header.LeftMargin, frame.LeftMargin);
    EXPECT_EQ(header.TopMargin, frame.TopMargin);
    EXPECT_EQ(Decoded(decoded, decoded.Pixels()), frame.Pixels);
}

// Mask mode splits the picture: literal pixels in the image under a mask of
// 255, fill runs in the mask with 0 in the image (5 in encodings 2 and 3).
TEST_P(RoundTripTest, MaskModeSplitsThePicture) {
    const writers::DefFrame frame = MakeFrame();
    const Bytes data = writers::EncodeDefFrame(frame);
    TDefFrameHeader header;
    const TDecodedFrame decoded = DecodeFrame(data, 0, header, true);
    const Bytes image = Decoded(decoded, decoded.Pixels());
    // Stored pixels have no segments to split, so the image alone holds the picture and the checks
    // below do not apply.
    if (frame.Encoding == 0) {
        EXPECT_TRUE(decoded.Mask().empty());
        EXPECT_EQ(image, frame.Pixels);
        return;
    }
    const Bytes mask = Decoded(decoded, decoded.Mask());
    // Both sizes must stop the test if wrong, since the loop indexes all three buffers together.
    ASSERT_EQ(image.size(), frame.Pixels.size());
    ASSERT_EQ(mask.size(), frame.Pixels.size());
    const bool smallCodes = frame.Encoding >= 2;
    size_t literals = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        const uint8_t want = frame.Pixels[i];
        // 255 in the mask is unambiguous: encoding 1 uses code 255 for literals, and the fill
        // codes of the other encodings end at 6.
        if (mask[i] == 255) {
            ++literals;
            ASSERT_EQ(image[i], want) << "pixel " << i;
        } else {
            ASSERT_EQ(mask[i], want) << "pixel " << i;
            ASSERT_EQ(image[i], smallCodes && want == 5 ? 5 : 0) << "pixel " << i;
        }
    }
    // Makes sure the loop did not pass with fills alone, which would leave the literal branch
    // unchecked.
    if (GetParam().maxValue == 255 && !image.empty()) {
        EXPECT_GT(literals, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Writer, RoundTripTest, ::testing::ValuesIn(RoundTrips()), RoundTripName);

TEST(DecodeFrameTest, FrameAtAnOffsetInTheData) {
    // The row offset of 2 is the same as for a frame at the start of the data, because it counts
    // from the frame's own pixel base. The 37 bytes in front also put the header at an odd
    // address.
    const Bytes frame = Frame(2, 4, 1, Concat({U16s({2}), {0x23}}));
    const Bytes data = Concat({Repeat(37, 9), frame});
    TDefFrameHeader header;
    const TDecodedFrame decoded = DecodeFrame(data, 37, header, false);
    EXPECT_EQ(Decoded(decoded, decoded.Pixels()), Repeat(4, 1));
}

TEST(DecodeFrameTest, ShortHeaderRowsCountFromSixteenBytes) {
    // Full size 2 x 2; the words at 16 and 20 (the row table) are 8 and 10,
    // larger than the full size, so the header is the short one.
    Bytes data = I32s({0, 1, 2, 2});
    // Offsets count from byte 16, so row 0 is at 24, where {3, 1} gives two pixels of 3, and row 1
    // at 26, where the literal segment gives 7 and 8.
    data = Concat({data, I32s({8, 10}), {3, 1}, {255, 1, 7, 8}});
    TDefFrameHeader header;
    const TDecodedFrame decoded = DecodeFrame(data, 0, header, false);
    EXPECT_EQ(header.FrameWidth, 2);
    EXPECT_EQ(header.FrameHeight, 2);
    EXPECT_EQ(header.LeftMargin, 0);
    EXPECT_EQ(header.TopMargin, 0);
    EXPECT_EQ(Decoded(decoded, decoded.Pixels()), (Bytes{3, 3, 7, 8}));
}

// The offsets 8 and 10 count from byte 32 here: {3, 1} fills the first row with 3 and {4, 1} the
// second with 4. A negative top margin alone does not make the frame invalid.
TEST(DecodeFrameTest, TallerFrameOfFullWidthKeepsTheLongHeader) {
    // Frame 2 x 2 on a full size of 2 x 1: not wider, so the long header holds.
    const Bytes data = testing::RawFrame(1, 2, 1, 2, 2, 0, -1, {8, 0, 0, 0, 10, 0, 0, 0, 3, 1, 4, 1});
    TDefFrameHeader header;
    const TDecodedFrame decoded = DecodeFrame(data, 0, header, false);
    EXPECT_EQ(header.FrameHeight, 2);
    EXPECT_EQ(header.TopMargin, -1);
    EXPECT_EQ(Decoded(decoded, decoded.Pixels()), (Bytes{3, 3, 4, 4}));
}

TEST(DecodeFrameTest, ShortHeaderRuleIsForEncodingOneOnly) {
    // The frame is wider than the full size, which in encoding 1 would mean a short header. Here
    // the margins 3 and 4 must be read as such, and 0x21 and 0x41 each fill a row of two pixels,
    // with 1 and with 2.
    const Bytes data = testing::RawFrame(2, 1, 1, 2, 2, 3, 4, {4, 0, 5, 0, 0x21, 0x41});
    TDefFrameHeader header;
    const TDecodedFrame decoded = DecodeFrame(data, 0, header, false);
    EXPECT_EQ(header.FrameWidth, 2);
    EXPECT_EQ(header.LeftMargin, 3);
    EXPECT_EQ(Decoded(decoded, decoded.Pixels()), (Bytes{1, 1, 2, 2}));
}

TEST(DecodeFrameTest, UnknownEncodingIsAnAssertion) {
    for (int32_t encoding : {4, -1, 100}) {
        const Bytes data = testing::RawFrame(encoding, 1, 1, 1, 1, 0, 0, {0});
        TDefFrameHeader header;
        // The exact text is checked as well as the type, which EXPECT_THROW cannot do. Any other
        // exception type leaves the test body and fails the test.
        try {
            DecodeFrame(data, 0, header, false);
            ADD_FAILURE() << "encoding " << encoding << " was accepted";
        } catch (const EAssertionFailed& e) {
            EXPECT_STREQ(e.what(), "Assertion failure (kvdef, line 436)");
        }
    }
}

// Sizes no frame can have are refused before anything is allocated; sizes at
// the limits are real.
TEST(DecodeFrameTest, AbsurdSizesAreInvalid) {
    const int32_t side = kMaxFrameSide;
    // Each row gives full width, full height, frame width and frame height. A side may be
    // negative, one above the limit, or allowed by itself while the area of the two is too large.
    // The INT32_MAX pair would overflow a product taken in 32 bits.
    const std::vector<std::array<int32_t, 4>> sizes{
        {-1, 1, 1, 1},   {1, -1, 1, 1},         {2, 2, -1, 1},         {2, 2, 1, -1},
        {side + 1, 1, 1, 1}, {1, side + 1, 1, 1}, {1, 1, side + 1, 1},   {1, 1, 1, side + 1},
        {side, side, 1, 1},  {1, 1, side, side},  {INT32_MIN, 1, 1, 1},  {1, 1, INT32_MAX, INT32_MAX}};
    for (int32_t encoding : {0, 1, 2, 3}) {
        for (const auto& s : sizes) {
            const Bytes data = testing::RawFrame(encoding, s[0], s[1], s[2], s[3], 0, 0, {0, 0, 0, 0});
            TDefFrameHeader header;
            EXPECT_THROW(DecodeFrame(data, 0, header, true), EDefInvalid)
                << "encoding " << encoding << " sizes " << s[0] << " " << s[1] << " " << s[2] << " " << s[3];
        }
    }
}

TEST(DecodeFrameTest, SizesAtTheLimitsAreAccepted) {
    Bytes data = testing::RawFrame(0, kMaxFrameSide, 1, kMaxFrameSide, 1, 0, 0, {});
    // One stored row needs a byte for each pixel, so the data grow by the full side before
    // decoding.
    data.resize(data.size() + kMaxFrameSide, 3);
    TDefFrameHeader header;
    EXPECT_EQ(DecodeFrame(data, 0, header, false).PixelCount(), kMaxFrameSide);
    // The full size reaches the area limit, but the frame itself is 0 x 0 and needs no pixel data.
    // The limit on the full size is thus tested without a large buffer.
    const Bytes empty = testing::RawFrame(2, kMaxFrameSide, static_cast<int32_t>(kMaxFramePixels / kMaxFrameSide),
                                          0, 0, 0, 0, {});
    EXPECT_EQ(DecodeFrame(empty, 0, header, false).PixelCount(), 0);
}

TEST(DecodeFrameTest, ReadsOutsideTheDataAreInvalid) {
    struct Bad {
        const char* what;
        int64_t offset;
        Bytes data;
    };
    // This frame is valid at offset 0, so the first three cases can fail through their offset
    // alone.
    const Bytes good = Frame(1, 3, 1, Concat({I32s({4}), {255, 2, 1, 2, 3}}));
    // Each case breaks one read. The header is cut to 20 of its 32 bytes; -100 points before the
    // data even from the pixel base at 32; {3, 1} fills two of five pixels and no segment follows;
    // and 64 pixels in encoding 3 need two table entries, where one is given.
    const std::vector<Bad> cases{
        {"negative frame offset", -1, good},
        {"frame offset at the end", static_cast<int64_t>(good.size()), good},
        {"frame offset past the end", 1 << 20, good},
        {"header cut short", 0, Bytes(good.begin(), good.begin() + 20)},
        {"row offset past the end", 0, Frame(1, 3, 1, Concat({I32s({1000}), {255, 2, 1, 2, 3}}))},
        {"row offset before the data", 0, Frame(1, 3, 1, Concat({I32s({-100}), {255, 2, 1, 2, 3}}))},
        {"row table past the end", 0, Frame(1, 3, 2, I32s({8}))},
        {"literal past the end", 0, Frame(1, 5, 1, Concat({I32s({4}), {255, 4, 1, 2}}))},
        {"segments run out", 0, Frame(1, 5, 1, Concat({I32s({4}), {3, 1}}))},
        {"small row offset past the end", 0, Frame(2, 3, 1, Concat({U16s({0xFFFF}), {0x22}}))},
        {"small literal past the end", 0, Frame(2, 5, 1, Concat({U16s({2}), {0xE4, 1, 2}}))},
        {"block table past the end", 0, Frame(3, 64, 1, Concat({U16s({4}), {0xDF}}))},
        {"stored pixels past the end", 0, Frame(0, 3, 3, {1, 2, 3, 4})},
    };
    for (const Bad& c : cases) {
        TDefFrameHeader header;
        EXPECT_THROW(DecodeFrame(c.data, c.offset, header, false), EDefInvalid) << c.what;
        // Mask mode is run on the same data because it must refuse it too, not only plain mode.
        EXPECT_THROW(DecodeFrame(c.data, c.offset, header, true), EDefInvalid) << c.what;
    }
}

void ExpectSameHeader(const TDefFrameHeader& got, const TDefFrameHeader& want) {
    EXPECT_EQ(got.Encoding, want.Encoding);
    EXPECT_EQ(got.FullWidth, want.FullWidth);
    EXPECT_EQ(got.FullHeight, want.FullHeight);
    EXPECT_EQ(got.FrameWidth, want.FrameWidth);
    EXPECT_EQ(got.FrameHeight, want.FrameHeight);
    EXPECT_EQ(got.LeftMargin, want.LeftMargin);
    EXPECT_EQ(got.TopMargin, want.TopMargin);
}

// Every prefix of a frame followed by other bytes: a written frame needs every
// one of its bytes, so a prefix that holds the whole frame decodes exactly as
// the whole data do, and every shorter one is refused as invalid.
TEST(DecodeFrameTest, TruncationSweep) {
    for (int32_t encoding = 0; encoding <= 3; ++encoding) {
        for (bool shortHeader : {false, true}) {
            if (shortHeader && encoding != 1) continue;
            writers::DefFrame frame;
            frame.Encoding = encoding;
            // 64 is a multiple of 32, so the same size serves all four encodings.
            frame.Width = 64;
            frame.Height = 3;
            frame.FullWidth = shortHeader ? 64 : 70;
            frame.FullHeight = shortHeader ? 3 : 5;
            frame.LeftMargin = shortHeader ? 0 : 2;
            frame.ShortHeader = shortHeader;
            // For the one-byte segments a limit of 9 mixes values that fit a fill code with 7 to
            // 9, which must be literals, so cuts fall into both kinds.
            frame.Pixels = MakePicture(64, 3, 11, encoding >= 2 ? 9 : 255);
            const Bytes encoded = writers::EncodeDefFrame(frame);
            // The added bytes let the sweep go on past the end of the frame, to show that what
            // follows it does not change the result.
            const Bytes data = Concat({encoded, Repeat(40, 0xEE)});
            for (bool mask : {false, true}) {
                TDefFrameHeader wholeHeader;
                const TDecodedFrame whole = DecodeFrame(data, 0, wholeHeader, mask);
                for (size_t length = 0; length < data.size(); ++length) {
                    SCOPED_TRACE(::testing::Message() << "encoding " << encoding << (shortHeader ? " short" : "")
                                                      << (mask ? " mask" : " plain") << " length " << length);
                    // The view ends at length, but the buffer behind it goes on with the real
                    // bytes. A read past the cut would find correct data and not crash, so the
                    // decoder's own bounds checks have to raise the error.
                    const std::span<const uint8_t> cut(data.data(), length);
                    TDefFrameHeader header;
                    // The border is exact: one byte short of the encoded size must throw, and the
                    // encoded size itself must decode.
                    if (length < encoded.size()) {
                        EXPECT_THROW(DecodeFrame(cut, 0, header, mask), EDefInvalid);
                        continue;
                    }
                    const TDecodedFrame decoded = DecodeFrame(cut, 0, header, mask);
                    ExpectSameHeader(header, wholeHeader);
                    EXPECT_EQ(Decoded(decoded, decoded.Pixels()), Decoded(whole, whole.Pixels()));
                    // In plain mode this compares the same buffer again; for stored frames in mask
                    // mode both sides are empty.
                    EXPECT_EQ(Decoded(decoded, decoded.Mask()), Decoded(whole, whole.Mask()));
                }
            }
        }
    }
}

}  // namespace
}  // namespace tovrel
