// The segment deflater: streams that inflate back to their input across every
// segment boundary and when compressed whole, the same bytes from one thread as from two and whatever
// the pieces they are given in, within the bound, and a deflater that serves
// stream after stream.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <span>
#include <tuple>
#include <vector>

#include "common/exceptions.h"
#include "common/zlibsegments.h"

namespace tovrel {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kSegment = ZSegmentDeflater::kSegmentBytes;

Bytes Inflated(const Bytes& stream, size_t expected) {
    Bytes out(expected + 1);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, stream.data(), stream.size()), Z_OK);
    out.resize(size);
    return out;
}

// Long runs (where matches cross a segment's start), noise, and text that
// repeats from far back.
Bytes Input(size_t size) {
    Bytes bytes(size);
    uint32_t state = 99;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        switch ((i / 5000) % 3) {
            case 0: bytes[i] = 0; break;
            case 1: bytes[i] = static_cast<uint8_t>(state >> 24); break;
            default: bytes[i] = static_cast<uint8_t>("a sprite frame row "[i % 19]); break;
        }
    }
    return bytes;
}

Bytes Deflated(const Bytes& input, int level, ZDeflater::Strategy strategy, int threads, size_t piece,
               int wholeLevel = 0) {
    ZSegmentDeflater deflater(level, strategy, threads, wholeLevel);
    Bytes stream = {0xAA};  // output is appended to what the vector holds
    for (size_t at = 0; at < input.size(); at += piece)
        deflater.Deflate(std::span<const uint8_t>(input).subspan(at, std::min(piece, input.size() - at)), stream);
    deflater.Finish(stream);
    EXPECT_EQ(stream[0], 0xAA);
    stream.erase(stream.begin());
    return stream;
}

// size, level, strategy, and libdeflate's level for streams compressed whole (0: none)
using SegmentCase = std::tuple<size_t, int, ZDeflater::Strategy, int>;

class SegmentRoundTrip : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentRoundTrip, InflatesBackTheSameFromOneThreadAsFromTwo) {
    const auto [size, level, strategy, wholeLevel] = GetParam();
    const Bytes input = Input(size);
    const Bytes stream = Deflated(input, level, strategy, 2, size_t{1} << 20, wholeLevel);
    EXPECT_LE(stream.size(), ZSegmentDeflater::Bound(input.size()));
    EXPECT_EQ(Inflated(stream, input.size()), input);
    EXPECT_EQ(Deflated(input, level, strategy, 1, size_t{1} << 20, wholeLevel), stream) << "one thread";
    EXPECT_EQ(Deflated(input, level, strategy, 2, 4093, wholeLevel), stream) << "pieces of 4093 bytes";
}

using S = ZDeflater::Strategy;
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentRoundTrip,
    ::testing::Values(SegmentCase{0, 1, S::Rle, 0}, SegmentCase{1, 1, S::Rle, 0},
                      SegmentCase{ZSegmentDeflater::kSmallestSplit - 1, 1, S::Rle, 0},
                      SegmentCase{ZSegmentDeflater::kSmallestSplit, 1, S::Rle, 0}, SegmentCase{2 * kSegment, 1, S::Rle, 0},
                      SegmentCase{2 * kSegment + 1, 1, S::Rle, 0}, SegmentCase{3 * kSegment - 1, 1, S::Rle, 0},
                      SegmentCase{5 * kSegment + 70000, 1, S::Rle, 0}, SegmentCase{5 * kSegment + 70000, 1, S::Default, 0},
                      SegmentCase{3 * kSegment + 9, 6, S::Default, 0}, SegmentCase{3 * kSegment + 9, 0, S::Default, 0},
                      SegmentCase{3 * kSegment + 9, 1, S::HuffmanOnly, 0},
                      // Whole streams where libdeflate is built in (zlib's segments otherwise), and
                      // streams past kWholeBytes, which go to zlib's segments either way.
                      SegmentCase{0, 1, S::Rle, 3}, SegmentCase{1, 1, S::Rle, 3},
                      SegmentCase{ZSegmentDeflater::kSmallestSplit, 1, S::Rle, 3}, SegmentCase{2 * kSegment, 1, S::Rle, 3},
                      SegmentCase{2 * kSegment + 1, 1, S::Rle, 12}, SegmentCase{3 * kSegment - 1, 1, S::Rle, 1},
                      SegmentCase{5 * kSegment + 70000, 1, S::Rle, 3},
                      SegmentCase{ZSegmentDeflater::kWholeBytes, 1, S::Rle, 2},
                      SegmentCase{ZSegmentDeflater::kWholeBytes + 1, 1, S::Rle, 2},
                      SegmentCase{ZSegmentDeflater::kWholeBytes + 3 * kSegment + 5, 6, S::Default, 6}));

// Matches reach back across a segment's start: a stream of one pattern
// repeated compresses about as well cut into segments as whole (without the
// bytes before it, each segment would spell its first 251 bytes out).
TEST(SegmentDeflater, SegmentsSeeTheBytesBeforeThem) {
    Bytes input(6 * kSegment);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>((i * 7919) % 251);
    const Bytes stream = Deflated(input, 6, S::Default, 2, input.size());
    uLongf whole = compressBound(input.size());
    Bytes reference(whole);
    ASSERT_EQ(compress2(reference.data(), &whole, input.data(), input.size(), 6), Z_OK);
    EXPECT_LT(stream.size(), whole + whole / 20 + 100);
    EXPECT_EQ(Inflated(stream, input.size()), input);
}

TEST(SegmentDeflater, ServesStreamAfterStreamAndRefusesOversizedRoom) {
    for (const int wholeLevel : {0, 3}) {
        ZSegmentDeflater deflater(1, S::Rle, 2, wholeLevel);
        for (const size_t size : {3 * kSegment, size_t{10}, ZSegmentDeflater::kWholeBytes + 7, 2 * kSegment + 5,
                                  7 * kSegment, size_t{0}, kSegment}) {
            const Bytes input = Input(size);
            Bytes stream;
            deflater.Deflate(input, stream);
            deflater.Finish(stream);
            EXPECT_EQ(Inflated(stream, input.size()), input) << size << ", whole level " << wholeLevel;
        }
        Bytes out;
        EXPECT_THROW(deflater.Room(kSegment + 1, out), ECompressionError);
    }
}

}  // namespace
}  // namespace tovrel
