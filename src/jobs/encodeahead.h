// A second thread that encodes one PNG picture while the job goes on: the job
// fills the picture to encode (a copy of its pixels, or a sheet handed over),
// starts it, and later collects the file's bytes, or the error encoding
// raised. Only encoding runs there; every file is written, and every message
// given, on the job's own thread, in the order of one thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "common/pngencoder.h"
#include "def/spritesheet.h"

namespace tovrel {

class TBitmap;

// What the thread encodes next: a picture's rows, top first and packed, with
// its palette (indexed only), or a sprite's sheet with its colours.
struct PictureToEncode {
    TPngKind Kind = TPngKind::Indexed;
    int32_t Width = 0;
    int32_t Height = 0;
    std::span<const uint8_t> Rows() const { return {rows_.get(), rowBytes_}; }
    TPngPalette Palette;
    std::optional<TSpriteSheet> Sheet;

    // The bitmap as TPngEncoder::Encode(bitmap, palette) takes it (palette
    // null: the bitmap's own, opaque), its rows copied; raises as Encode does
    // for a bitmap it cannot encode, EOutOfMemory when the copy cannot be had.
    void CopyFrom(const TBitmap& bitmap, const TPngPalette* palette);

private:
    std::unique_ptr<uint8_t[]> rows_;  // kept for the next picture; grown, never zero-filled
    size_t rowBytes_ = 0;
    size_t capacity_ = 0;
};

class EncodeAhead {
public:
    EncodeAhead();
    ~EncodeAhead();  // waits for a picture being encoded, then ends the thread
    EncodeAhead(const EncodeAhead&) = delete;
    EncodeAhead& operator=(const EncodeAhead&) = delete;

    // The next picture's room, to fill while the thread is idle (before the
    // first Start, or after Collect).
    PictureToEncode& Next() { return next_; }
    // Starts encoding Next() on the thread.
    void Start();
    // Whether a picture was started and not yet collected.
    bool Busy() const { return started_; }
    // Waits for the picture started last and swaps its file's bytes into
    // `bytes`; raises what encoding it raised. The thread is idle afterwards.
    void Collect(std::vector<uint8_t>& bytes);

private:
    void Work();

    PictureToEncode next_;
    bool started_ = false;  // the job's view: a picture is out

    std::mutex mutex_;
    std::condition_variable wake_;
    bool work_ = false;     // guarded: a picture waits for the thread
    bool done_ = false;     // guarded: its bytes (or error) are ready
    bool stop_ = false;     // guarded: the thread is to end
    std::vector<uint8_t> bytes_;
    std::exception_ptr error_;
    TPngEncoder encoder_;   // the thread's own
    std::thread thread_;    // last: started when everything above is made
};

}  // namespace tovrel
