// The one wrapper around zlib: an inflater for the archive's compressed
// entries, a streaming deflater for the image encoders, a one-call
// compressor for the writers, and the CRC-32 of PNG chunks.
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

// Deflates one zlib stream (RFC 1950) piece by piece; what zlib emits is
// appended to the caller's vector. The stream is ended by Finish once; Reset
// then starts the next one with the same settings and memory.
class ZDeflater {
public:
    enum class Strategy { Default, Filtered, HuffmanOnly, Rle };

    // level 0 (stored) to 9; windowBits 9 to 15: a smaller window costs less
    // to set up and compresses data no longer than it just as well; memLevel
    // 1 to 9: zlib's hash size and block length. Raises ECompressionError
    // when zlib refuses the settings, EOutOfMemory when it cannot have its
    // memory.
    explicit ZDeflater(int level = 6, Strategy strategy = Strategy::Default, int windowBits = 15, int memLevel = 8);
    ~ZDeflater();
    ZDeflater(const ZDeflater&) = delete;
    ZDeflater& operator=(const ZDeflater&) = delete;

    // Drops the stream in progress (if any) and starts a new one, keeping the
    // settings and every buffer: what a stream per file costs is this alone.
    void Reset();

    // Compresses bytes and appends the output produced so far to out.
    void Deflate(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);
    // Flushes the rest and the Adler-32 trailer to out; the stream is over.
    void Finish(std::vector<uint8_t>& out);
    // The largest stream that inputSize bytes can give with these settings.
    uint64_t Bound(uint64_t inputSize) const;

private:
    void Run(int flush, std::vector<uint8_t>& out);

    struct State;
    std::unique_ptr<State> state_;
};

// The CRC-32 of PNG chunks and of zip (polynomial 0xEDB88320): start with 0,
// and pass the result of one piece to the next.
uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes);

// Compresses bytes into a zlib stream (used by the archive writer).
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> bytes, int level = 6);

// zlib's number for a strategy (deflateInit2's last argument).
int ZlibStrategy(ZDeflater::Strategy strategy);

}  // namespace tovrel
