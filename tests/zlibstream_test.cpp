// The zlib wrapper's deflater and CRC: streams that inflate back to the input
// whatever the level, strategy and piece sizes, and the CRC's check values.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "common/exceptions.h"
#include "common/zlibstream.h"

namespace tovrel {
namespace {

using Bytes = std::vector<uint8_t>;

// Inflates one whole stream in as many calls as it takes, each writing behind the bytes already
// produced. The buffer has one byte more than expected, so a stream that yields too much comes
// back longer and fails the caller's comparison, and an expected size of 0 still leaves room to
// write.
Bytes Inflated(const Bytes& stream, size_t expected) {
    ZInflater inflater;
    inflater.SetInput(stream.data(), stream.size());
    Bytes out(expected + 1);
    size_t done = 0;
    for (;;) {
        size_t produced = 0;
        const ZInflater::Result r = inflater.Inflate(out.data() + done, out.size() - done, &produced);
        done += produced;
        if (r == ZInflater::Result::StreamEnd) break;
        // Only Progress may go round again; leaving on every other result keeps a broken stream
        // from looping forever. The failure is recorded and the bytes so far are returned.
        if (r != ZInflater::Result::Progress) {
            ADD_FAILURE() << "stream does not inflate";
            break;
        }
    }
    EXPECT_EQ(inflater.InputLeft(), 0u) << "bytes after the stream";
    out.resize(done);
    return out;
}

// Runs and noise, so that every level has something to do.
Bytes Input(size_t size) {
    Bytes bytes(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // Blocks of 300 bytes alternate: bytes 0 to 299 are noise, 300 to 599 are all 1, and 900
        // to 1199 are all 3. The state advances through the runs too, and its fixed start makes
        // every call with the same size give the same bytes.
        bytes[i] = (i / 300) % 2 ? static_cast<uint8_t>(i / 300) : static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

using DeflateCase = std::tuple<size_t, int, ZDeflater::Strategy, int>;  // size, level, strategy, window bits

class DeflaterRoundTrip : public ::testing::TestWithParam<DeflateCase> {};

TEST_P(DeflaterRoundTrip, InflatesBackInAnyPieces) {
    const auto [size, level, strategy, windowBits] = GetParam();
    const Bytes input = Input(size);
    for (const size_t piece : {size_t{1}, size_t{4093}, size_t{1} << 20}) {
        ZDeflater deflater(level, strategy, windowBits);
        Bytes stream = {0xAA};  // output is appended to what the vector holds
        // The last piece may be short: 200000 bytes in pieces of 4093 end with one of 3536. Empty
        // input skips the loop, so Finish alone must make a valid stream.
        for (size_t at = 0; at < input.size(); at += piece)
            deflater.Deflate(std::span<const uint8_t>(input).subspan(at, std::min(piece, input.size() - at)), stream);
        deflater.Finish(stream);
        ASSERT_EQ(stream[0], 0xAA);
        // The marker byte has to go before the stream is measured against the bound and inflated.
        stream.erase(stream.begin());
        EXPECT_LE(stream.size(), deflater.Bound(input.size())) << "piece " << piece;
        EXPECT_EQ(Inflated(stream, input.size()), input) << "piece " << piece;
        if (size < 5000 && piece == 1) break;  // small inputs: one piece size is enough
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeflaterRoundTrip,
    ::testing::Values(DeflateCase{0, 6, ZDeflater::Strategy::Default, 15},
                      DeflateCase{1, 6, ZDeflater::Strategy::Default, 9},
                      DeflateCase{200000, 0, ZDeflater::Strategy::Default, 15},
                      DeflateCase{200000, 1, ZDeflater::Strategy::Default, 15},
                      DeflateCase{200000, 6, ZDeflater::Strategy::Default, 12},
                      DeflateCase{200000, 9, ZDeflater::Strategy::Filtered, 15},
                      DeflateCase{200000, 6, ZDeflater::Strategy::Rle, 15},
                      DeflateCase{200000, 6, ZDeflater::Strategy::HuffmanOnly, 15}));

TEST(ZDeflater, RefusesSettingsZlibDoesNotKnow) {
    // zlib's levels end at 9 and its window at 15 bits, so each value is one too high; the
    // constructor itself must throw.
    EXPECT_THROW(ZDeflater(10), ECompressionError);
    EXPECT_THROW(ZDeflater(6, ZDeflater::Strategy::Default, 16), ECompressionError);
}

struct CrcCase {
    std::string text;
    uint32_t crc;
};

class Crc32Value : public ::testing::TestWithParam<CrcCase> {};

TEST_P(Crc32Value, MatchesTheCheckValueWholeAndInPieces) {
    const Bytes bytes(GetParam().text.begin(), GetParam().text.end());
    EXPECT_EQ(Crc32(0, bytes), GetParam().crc);
    const size_t half = bytes.size() / 2;
    const std::span<const uint8_t> all(bytes);
    // The first half's CRC is the start value for the second. "123456789" splits into "1234" and
    // "56789"; "a" splits into nothing and "a", so an empty piece must leave the value unchanged.
    EXPECT_EQ(Crc32(Crc32(0, all.first(half)), all.subspan(half)), GetParam().crc);
}

INSTANTIATE_TEST_SUITE_P(Values, Crc32Value,
                         ::testing::Values(CrcCase{"", 0x00000000u}, CrcCase{"a", 0xE8B7BE43u},
                                           CrcCase{"123456789", 0xCBF43926u}, CrcCase{"IEND", 0xAE426082u}));

}  // namespace
}  // namespace tovrel
