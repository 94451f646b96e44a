#include "common/zlibsegments.h"

#define ZLIB_CONST
#include <zlib.h>
#ifdef TOVREL_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "common/exceptions.h"
#include "common/rawbytes.h"
#include "platform/interruptcleanup.h"

namespace tovrel {
namespace {

constexpr size_t kWindowBytes = 32768;

// How much of the bytes before a segment its matches can reach: runs look one
// byte back, Huffman codes alone none.
size_t DictionaryBytes(ZDeflater::Strategy strategy, int level) {
    if (level == 0 || strategy == ZDeflater::Strategy::HuffmanOnly) return 0;
    return strategy == ZDeflater::Strategy::Rle ? 1 : kWindowBytes;
}

// The zlib header as zlib itself writes it for the level: CMF 0x78 (deflate,
// 32 KiB window), FLEVEL from the level, FCHECK making it a multiple of 31.
void PutHeader(std::vector<uint8_t>& out, int level) {
    const unsigned flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (flevel << 6);
    header += 31 - header % 31;
    out.push_back(static_cast<uint8_t>(header >> 8));
    out.push_back(static_cast<uint8_t>(header));
}

void Append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
    try {
        out.insert(out.end(), bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

// One raw deflate stream and its output, reused for segment after segment.
struct Piece {
    z_stream stream{};
    bool open = false;
    std::vector<uint8_t> out;
    size_t produced = 0;
    uLong adler = 1;
    size_t length = 0;

    Piece(int level, int strategy) {
        const int rc = deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy);
        if (rc == Z_MEM_ERROR) throw EOutOfMemory();
        if (rc != Z_OK) throw ECompressionError();
        open = true;
    }
    ~Piece() {
        if (open) deflateEnd(&stream);
    }
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;

    // Deflates input after dictionary; a last segment ends the stream, any
    // other ends on a byte boundary.
    void Run(std::span<const uint8_t> dictionary, std::span<const uint8_t> input, bool last) {
        if (deflateReset(&stream) != Z_OK) throw ECompressionError();
        if (!dictionary.empty() &&
            deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK)
            throw ECompressionError();
        const size_t room = ZSegmentDeflater::Bound(input.size());
        if (out.size() < room) {
            try {
                out.resize(room);
            } catch (const std::bad_alloc&) {
                throw EOutOfMemory();
            }
        }
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int rc = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        // The room is the bound: one call uses up the input and ends as asked.
        if (rc == Z_STREAM_ERROR || stream.avail_in != 0 || (last && rc != Z_STREAM_END) || stream.avail_out == 0)
            throw ECompressionError();
        produced = out.size() - stream.avail_out;
        adler = adler32_z(1, input.data(), input.size());
        length = input.size();
    }
    std::span<const uint8_t> Output() const { return {out.data(), produced}; }
};

}  // namespace

#ifdef TOVREL_HAVE_LIBDEFLATE
// libdeflate's compressor and a room for its output, kept from stream to stream.
class WholeDeflater {
public:
    explicit WholeDeflater(int level) : compressor_(libdeflate_alloc_compressor(level)) {
        if (!compressor_) throw EOutOfMemory();
    }
    ~WholeDeflater() { libdeflate_free_compressor(compressor_); }
    WholeDeflater(const WholeDeflater&) = delete;
    WholeDeflater& operator=(const WholeDeflater&) = delete;

    // The zlib stream of the bytes, appended to out.
    void Compress(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
        try {
            room_.Resize(libdeflate_zlib_compress_bound(compressor_, bytes.size()));
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        const size_t made =
            libdeflate_zlib_compress(compressor_, bytes.data(), bytes.size(), room_.Data(), room_.Size());
        if (made == 0) throw ECompressionError();
        Append(out, std::span<const uint8_t>(room_.Data(), made));
    }

private:
    libdeflate_compressor* compressor_;
    RawBytes room_;  // kept from stream to stream
};
#endif

struct ZSegmentDeflater::State {
    State(int lvl, ZDeflater::Strategy strategy, int threads)
        : level(lvl),
          dictionaryBytes(DictionaryBytes(strategy, lvl)),
          twoThreads(threads >= 2 && std::thread::hardware_concurrency() >= 2),
          first(lvl, ZlibStrategy(strategy)),
          second(lvl, ZlibStrategy(strategy)) {}
    ~State() {
        if (helper.joinable()) {
            {
                std::lock_guard lock(mutex);
                quit = true;
            }
            wake.notify_one();
            helper.join();
        }
    }

    int level;
#ifdef TOVREL_HAVE_LIBDEFLATE
    std::unique_ptr<WholeDeflater> whole;  // none: zlib does all
#endif
    // With libdeflate: the stream so far, held whole while it is no longer
    // than kWholeBytes (allocated for the first stream, kept).
    RawBytes held;
    size_t heldFilled = 0;
    bool holding = false;
    size_t dictionaryBytes;
    bool twoThreads;
    Piece first;
    Piece second;

    // The stage: the last bytes of the stream deflated so far (the next
    // segment's dictionary), then the bytes not yet deflated.
    std::vector<uint8_t> stage;
    size_t kept = 0;
    size_t filled = 0;  // after the kept bytes
    bool begun = false;
    uLong adler = 1;

    // The helper thread deflates the first of two segments.
    std::thread helper;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    bool quit = false;
    bool busy = false;
    std::span<const uint8_t> jobDictionary;
    std::span<const uint8_t> jobInput;
    std::exception_ptr failure;

    void HelperLoop();
    void RunPair(std::span<const uint8_t> dictA, std::span<const uint8_t> a, std::span<const uint8_t> dictB,
                 std::span<const uint8_t> b, bool lastB);
    void Emit(const Piece& piece, std::vector<uint8_t>& out);
    void DeflateStaged(size_t bytes, bool last, std::vector<uint8_t>& out);
};

void ZSegmentDeflater::State::HelperLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return quit || busy; });
        if (quit) return;
        lock.unlock();
        std::exception_ptr caught;
        try {
            first.Run(jobDictionary, jobInput, false);
        } catch (...) {
            caught = std::current_exception();
        }
        lock.lock();
        failure = caught;
        busy = false;
        done.notify_one();
    }
}

// Deflates a (never the last) on the helper thread and b on this one, or both
// here with one thread.
void ZSegmentDeflater::State::RunPair(std::span<const uint8_t> dictA, std::span<const uint8_t> a,
                                      std::span<const uint8_t> dictB, std::span<const uint8_t> b, bool lastB) {
    if (!twoThreads) {
        first.Run(dictA, a, false);
        second.Run(dictB, b, lastB);
        return;
    }
    if (!helper.joinable()) {
        try {
            helper = platform::ThreadWithoutInterruptions([this] { HelperLoop(); });
        } catch (const std::system_error&) {
            twoThreads = false;
            RunPair(dictA, a, dictB, b, lastB);
            return;
        }
    }
    {
        std::lock_guard lock(mutex);
        jobDictionary = dictA;
        jobInput = a;
        failure = nullptr;
        busy = true;
    }
    wake.notify_one();
    std::exception_ptr own;
    try {
        second.Run(dictB, b, lastB);
    } catch (...) {
        own = std::current_exception();
    }
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return !busy; });
    if (failure) std::rethrow_exception(failure);
    if (own) std::rethrow_exception(own);
}

void ZSegmentDeflater::State::Emit(const Piece& piece, std::vector<uint8_t>& out) {
    if (!begun) {
        try {
            PutHeader(out, level);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        begun = true;
    }
    Append(out, piece.Output());
    adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.length));
}

// Deflates the first `bytes` staged bytes (as two segments when there are
// enough), keeps the end of them as the next dictionary and moves what
// follows them to after it.
void ZSegmentDeflater::State::DeflateStaged(size_t bytes, bool last, std::vector<uint8_t>& out) {
    const uint8_t* base = stage.data() + kept;
    auto dictionaryBefore = [&](size_t at) {
        // The kept bytes run straight into the staged ones.
        const size_t reach = std::min(dictionaryBytes, kept + at);
        return std::span<const uint8_t>(base + at - reach, reach);
    };
    if (bytes >= kSmallestSplit) {
        const size_t half = bytes == 2 * kSegmentBytes ? kSegmentBytes : bytes / 2;
        RunPair(dictionaryBefore(0), {base, half}, dictionaryBefore(half), {base + half, bytes - half}, last);
        Emit(first, out);
        Emit(second, out);
    } else {
        second.Run(dictionaryBefore(0), {base, bytes}, last);
        Emit(second, out);
    }
    // The last dictionaryBytes deflated become the kept bytes, and the rest follows them.
    const size_t keep = std::min(dictionaryBytes, kept + bytes);
    std::memmove(stage.data(), base + bytes - keep, keep + (filled - bytes));
    kept = keep;
    filled -= bytes;
}

ZSegmentDeflater::ZSegmentDeflater(int level, ZDeflater::Strategy strategy, int threads, int wholeLevel) {
    try {
        state_ = std::make_unique<State>(level, strategy, threads);
        state_->stage.resize(kWindowBytes + 3 * kSegmentBytes);
#ifdef TOVREL_HAVE_LIBDEFLATE
        if (wholeLevel >= 1 && wholeLevel <= 12) state_->whole = std::make_unique<WholeDeflater>(wholeLevel);
        state_->holding = state_->whole != nullptr;
#endif
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    (void)wholeLevel;
}

ZSegmentDeflater::~ZSegmentDeflater() = default;

void ZSegmentDeflater::Reset() {
    State& s = *state_;
    s.kept = 0;
    s.filled = 0;
    s.begun = false;
    s.adler = 1;
    s.heldFilled = 0;
#ifdef TOVREL_HAVE_LIBDEFLATE
    s.holding = s.whole != nullptr;
#endif
}

std::span<uint8_t> ZSegmentDeflater::Room(size_t n, std::vector<uint8_t>& out) {
    State& s = *state_;
    if (n > kSegmentBytes) throw ECompressionError();
    if (s.holding) {
        if (s.heldFilled + n <= kWholeBytes) {
            if (s.held.Empty()) {
                try {
                    s.held.Resize(kWholeBytes);  // pages are touched only as the streams reach them
                } catch (const std::bad_alloc&) {
                    throw EOutOfMemory();
                }
            }
            return {s.held.Data() + s.heldFilled, n};
        }
        // Too long to be held whole: what is held goes to the segments, as
        // if it had been given to them from the start.
        s.holding = false;
        Deflate(std::span<const uint8_t>(s.held.Data(), s.heldFilled), out);
    }
    // Segments are cut at whole multiples of kSegmentBytes from the stream's
    // start, so the stream depends on its bytes alone.
    if (s.filled >= 2 * kSegmentBytes) s.DeflateStaged(2 * kSegmentBytes, false, out);
    return {s.stage.data() + s.kept + s.filled, n};
}

void ZSegmentDeflater::Commit(size_t n) {
    State& s = *state_;
    (s.holding ? s.heldFilled : s.filled) += n;
}

void ZSegmentDeflater::Deflate(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
    while (!bytes.empty()) {
        const size_t n = std::min(bytes.size(), kSegmentBytes);
        std::memcpy(Room(n, out).data(), bytes.data(), n);
        Commit(n);
        bytes = bytes.subspan(n);
    }
}

void ZSegmentDeflater::Finish(std::vector<uint8_t>& out) {
    State& s = *state_;
#ifdef TOVREL_HAVE_LIBDEFLATE
    if (s.holding) {
        s.whole->Compress(std::span<const uint8_t>(s.held.Data(), s.heldFilled), out);
        Reset();
        return;
    }
#endif
    if (s.filled > 2 * kSegmentBytes) s.DeflateStaged(2 * kSegmentBytes, false, out);
    s.DeflateStaged(s.filled, true, out);
    try {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(s.adler >> shift));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    Reset();
}

uint64_t ZSegmentDeflater::Bound(uint64_t n) {
    // zlib's bound of a stream (stored blocks at worst) per segment, plus what
    // ending a segment on a byte boundary adds, plus header and Adler-32.
    const uint64_t segments = n / kSegmentBytes + 2;
    return n + (n >> 12) + (n >> 14) + (n >> 25) + segments * 32 + 6;
}

}  // namespace tovrel
