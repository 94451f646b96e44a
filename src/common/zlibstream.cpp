/*
 * Keeps zlib's stream structures behind a private State, one for inflating and one for deflating,
 * and adds one-call compression and a CRC-32. Inflating writes straight into the caller's memory,
 * from a block that SetInput only points at. Deflating goes through Run, which Deflate and Finish
 * share: zlib fills a fixed stage, and what it wrote there is appended to the caller's vector.
 * After Finish, Reset has to come before any further data.
 */
#include "common/zlibstream.h"

// Input is never written through: zlib then declares its input pointers const.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

#include "common/exceptions.h"

namespace tovrel {

struct ZInflater::State {
    z_stream stream{};
};

ZInflater::ZInflater() : state_(std::make_unique<State>()) {
    // 15 is the largest window, so streams made with a smaller one inflate too; being positive, it
    // also makes zlib expect its own header and Adler-32.
    if (inflateInit2(&state_->stream, 15) != Z_OK) throw ECompressionError();
}

ZInflater::~ZInflater() { inflateEnd(&state_->stream); }

void ZInflater::Reset() {
    if (inflateReset(&state_->stream) != Z_OK) throw ECompressionError();
    // inflateReset leaves the input fields alone: bytes left over from the old stream would be
    // read as the start of the new one.
    state_->stream.next_in = nullptr;
    state_->stream.avail_in = 0;
}

void ZInflater::SetInput(const uint8_t* data, size_t size) {
    state_->stream.next_in = data;
    state_->stream.avail_in = static_cast<uInt>(size);
}

size_t ZInflater::InputLeft() const { return state_->stream.avail_in; }

ZInflater::Result ZInflater::Inflate(uint8_t* out, size_t capacity, size_t* produced) {
    z_stream& s = state_->stream;
    // avail_out is 32 bits wide, so a larger capacity is filled only in part; *produced tells the
    // caller how far.
    const uInt chunk = static_cast<uInt>(capacity > UINT_MAX ? UINT_MAX : capacity);
    s.next_out = out;
    s.avail_out = chunk;
    const int rc = inflate(&s, Z_NO_FLUSH);
    *produced = chunk - s.avail_out;
    switch (rc) {
        case Z_OK: return Result::Progress;
        case Z_STREAM_END: return Result::StreamEnd;
        case Z_BUF_ERROR: return Result::NeedInput;  // no progress possible without more input
        default: return Result::Damaged;              // data, stream, memory or dictionary error
    }
}

namespace {

// zlib takes 32-bit lengths: larger inputs go in pieces of this size.
constexpr size_t kMaxPiece = size_t{1} << 30;
// Output is staged here between zlib and the caller's vector.
constexpr size_t kStageSize = size_t{1} << 16;


}  // namespace

struct ZDeflater::State {
    z_stream stream{};
    // Set once deflateInit2 has succeeded, so deflateEnd runs only on a stream that was set up.
    bool open = false;
    std::vector<uint8_t> stage;
};

ZDeflater::ZDeflater(int level, Strategy strategy, int windowBits, int memLevel) {
    try {
        state_ = std::make_unique<State>();
        state_->stage.resize(kStageSize);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    const int rc = deflateInit2(&state_->stream, level, Z_DEFLATED, windowBits, memLevel, ZlibStrategy(strategy));
    if (rc == Z_MEM_ERROR) throw EOutOfMemory();
    if (rc != Z_OK) throw ECompressionError();
    state_->open = true;
}

ZDeflater::~ZDeflater() {
    if (state_->open) deflateEnd(&state_->stream);
}

void ZDeflater::Reset() {
    if (deflateReset(&state_->stream) != Z_OK) throw ECompressionError();
    state_->stream.next_in = nullptr;
    state_->stream.avail_in = 0;
}

void ZDeflater::Run(int flush, std::vector<uint8_t>& out) {
    z_stream& s = state_->stream;
    for (;;) {
        s.next_out = state_->stage.data();
        s.avail_out = static_cast<uInt>(state_->stage.size());
        const int rc = deflate(&s, flush);
        // zlib also answers this when more data comes after Finish without a Reset.
        if (rc == Z_STREAM_ERROR) throw ECompressionError();
        const size_t produced = state_->stage.size() - s.avail_out;
        try {
            out.insert(out.end(), state_->stage.data(), state_->stage.data() + produced);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        // Without Z_FINISH, a full stage may hide pending output even when the input is used up.
        // If exactly 65536 bytes came out, avail_out is 0 and another round runs; it may add
        // nothing, and then the stage has room and the loop ends.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (s.avail_in == 0 && s.avail_out != 0)) return;
        // Z_BUF_ERROR only says no progress was possible with this room: the
        // stage was full, so go round with an empty one.
    }
}

void ZDeflater::Deflate(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
    z_stream& s = state_->stream;
    while (!bytes.empty()) {
        const size_t piece = std::min(bytes.size(), kMaxPiece);
        // The previous piece can be replaced here because Run returns only once avail_in is 0. 2.5
        // GiB goes in as 1, 1 and 0.5 GiB.
        s.next_in = bytes.data();
        s.avail_in = static_cast<uInt>(piece);
        Run(Z_NO_FLUSH, out);
        bytes = bytes.subspan(piece);
    }
}

void ZDeflater::Finish(std::vector<uint8_t>& out) {
    state_->stream.next_in = nullptr;
    state_->stream.avail_in = 0;
    Run(Z_FINISH, out);
}

uint64_t ZDeflater::Bound(uint64_t inputSize) const {
    // deflateBound takes a 32-bit length: add up the bounds of 1 GiB pieces.
    uint64_t bound = 0;
    while (inputSize > kMaxPiece) {
        bound += deflateBound(&state_->stream, static_cast<uLong>(kMaxPiece));
        inputSize -= kMaxPiece;
    }
    // Reached for an input of 0 as well, since even an empty stream has a header and trailer.
    return bound + deflateBound(&state_->stream, static_cast<uLong>(inputSize));
}

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes) {
    uLong value = crc;
    // Empty input returns crc unchanged; calling crc32 with a null pointer would give 0 and lose
    // the running value.
    while (!bytes.empty()) {
        const size_t piece = std::min(bytes.size(), kMaxPiece);
        value = crc32(value, bytes.data(), static_cast<uInt>(piece));
        bytes = bytes.subspan(piece);
    }
    return static_cast<uint32_t>(value);
}

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> bytes, int level) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    // size goes in as the room in out and comes back as the length written, to which out is then
    // cut.
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), level) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(size);
    return out;
}

int ZlibStrategy(ZDeflater::Strategy strategy) {
    switch (strategy) {
        case ZDeflater::Strategy::Filtered: return Z_FILTERED;
        case ZDeflater::Strategy::HuffmanOnly: return Z_HUFFMAN_ONLY;
        case ZDeflater::Strategy::Rle: return Z_RLE;
        case ZDeflater::Strategy::Default: break;
    }
    return Z_DEFAULT_STRATEGY;
}

}  // namespace tovrel
