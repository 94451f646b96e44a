// The one wrapper around zlib: an inflater for the archive's compressed
// entries and a one-call compressor for the writers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovrel {

// Inflates one zlib stream (RFC 1950, window bits 15) piece by piece.
class ZInflater {
public:
    enum class Result { Progress, StreamEnd, NeedInput, Damaged };

    ZInflater();  // raises ECompressionError when zlib cannot be set up
    ~ZInflater();
    ZInflater(const ZInflater&) = delete;
    ZInflater& operator=(const ZInflater&) = delete;

    // Makes the inflater ready for a new stream, keeping its memory.
    void Reset();
    // Hands the inflater its next block of compressed bytes (kept by the caller
    // until the inflater has used it up).
    void SetInput(const uint8_t* data, size_t size);
    size_t InputLeft() const;
    // Inflates into out without flushing; *produced is the number of bytes written.
    Result Inflate(uint8_t* out, size_t capacity, size_t* produced);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Compresses bytes into a zlib stream (used by the archive writer).
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> bytes, int level = 6);

}  // namespace tovrel
