// A zlib stream (RFC 1950) deflated in segments, two at a time on two
// threads: the bytes are cut into segments of a fixed size (the last two
// share what is left), each segment deflated as a raw deflate piece that ends
// on a byte boundary (the last one ends the stream), with the bytes before it
// as its dictionary, and the Adler-32 sums of the segments combined. The
// stream is the same whichever number of threads makes it: only the bytes
// given decide where the segments are cut. Pictures of less than two small
// segments are one segment, deflated on the calling thread alone; or, with
// libdeflate, one whole stream of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/zlibstream.h"

namespace tovrel {

class ZSegmentDeflater {
public:
    // Bytes of a full segment; two are deflated at once.
    static constexpr size_t kSegmentBytes = size_t{256} << 10;
    // Streams shorter than this are one segment.
    static constexpr size_t kSmallestSplit = size_t{64} << 10;
    // The longest stream libdeflate compresses whole; longer ones go to zlib's segments.
    static constexpr size_t kWholeBytes = size_t{8} << 20;

    // level 1 to 9 (0 stores), strategy as zlib's; threads 1 or 2 (2 only
    // when the machine has two cores, so that the second never waits for
    // the first). wholeLevel 1 to 12: a stream of at most kWholeBytes (every
    // sprite frame, nearly every image and sheet) is held and compressed whole by libdeflate at that level instead, in about
    // zlib's time and smaller, where the build has libdeflate; 0, or without
    // it, zlib does all. Raises ECompressionError when zlib refuses the
    // settings, EOutOfMemory when the memory cannot be had.
    ZSegmentDeflater(int level, ZDeflater::Strategy strategy, int threads = 2, int wholeLevel = 0);
    ~ZSegmentDeflater();
    ZSegmentDeflater(const ZSegmentDeflater&) = delete;
    ZSegmentDeflater& operator=(const ZSegmentDeflater&) = delete;

    // Starts a new stream, keeping every buffer and the helper thread.
    void Reset();
    // Room for the next n bytes of the stream, to be filled and then given
    // to Commit (n at most kSegmentBytes). Deflates staged segments into out
    // when the room is not there yet.
    std::span<uint8_t> Room(size_t n, std::vector<uint8_t>& out);
    void Commit(size_t n);
    // The bytes of the stream, copied into the stage.
    void Deflate(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);
    // Deflates what is staged, the end of the stream and its Adler-32 into out.
    void Finish(std::vector<uint8_t>& out);

    // The largest stream that inputSize bytes can give.
    static uint64_t Bound(uint64_t inputSize);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovrel
