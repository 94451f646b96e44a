/*
 * Wraps zlib's piecewise inflate and its one-call compress. A caller hands over a block with
 * SetInput, then calls Inflate with output room until the result asks for more input, reports the
 * stream's end or reports damage. Position and window live in the z_stream between calls, so Reset
 * must come before another stream.
 */
#include "lod/zlibstream.h"

#include <zlib.h>

#include <climits>
#include <stdexcept>

#include "common/exceptions.h"

namespace tovrel {

struct ZInflater::State {
    z_stream stream{};
};

ZInflater::ZInflater() : state_(std::make_unique<State>()) {
    if (inflateInit2(&state_->stream, 15) != Z_OK) throw ECompressionError();
}

ZInflater::~ZInflater() { inflateEnd(&state_->stream); }

void ZInflater::Reset() {
    if (inflateReset(&state_->stream) != Z_OK) throw ECompressionError();
    // inflateReset leaves the input fields alone; bytes left over from the last stream would
    // otherwise be read as the start of the next.
    state_->stream.next_in = nullptr;
    state_->stream.avail_in = 0;
}

void ZInflater::SetInput(const uint8_t* data, size_t size) {
    state_->stream.next_in = const_cast<Bytef*>(data);
    state_->stream.avail_in = static_cast<uInt>(size);
}

size_t ZInflater::InputLeft() const { return state_->stream.avail_in; }

ZInflater::Result ZInflater::Inflate(uint8_t* out, size_t capacity, size_t* produced) {
    z_stream& s = state_->stream;
    // avail_out is a uInt, so a larger capacity is served only in part; *produced tells how far it
    // got.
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

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> bytes, int level) {
    // The bound is the worst case, so the output always fits; compress2 then overwrites size with
    // the real length.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), level) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(size);
    return out;
}

}  // namespace tovrel
