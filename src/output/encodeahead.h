// A second thread that encodes PNG pictures while the job goes on: the job
// fills a slot with the picture to encode (a copy of its pixels, or a sheet
// handed over), starts it, and later collects, oldest first, each file's
// bytes or the error encoding raised. Up to kSlots pictures are out at once,
// so that neither side waits for the other picture by picture. Only encoding
// runs there; every file is written, and every message given, on the job's
// own thread, in the order of one thread (OutputWriter).
#pragma once

#include <array>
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
#include "common/rawbytes.h"
#include "output/previewanimation.h"
#include "output/spritesheet.h"

namespace tovrel {

class TBitmap;

// A group's animated preview before it is encoded: its canvas, each frame's
// time and the colours, and its frames' rows cut to the canvas, top first and
// packed, one frame after another.
struct PreviewFrames {
    int32_t Width = 1;
    int32_t Height = 1;
    int32_t Frames = 1;      // as many as the animation was begun with
    int32_t FrameTime = 1;
    TPngPalette Colours;
    std::vector<std::pair<int32_t, int32_t>> Sizes;  // each frame's width and height as cut
    std::vector<uint8_t> Rows;

    // The APNG file, made with `animation`'s canvases by `png`: a view of
    // the animation's buffer. Raises as PreviewAnimation does.
    static std::span<const uint8_t> Encode(const PreviewFrames& preview, const uint8_t* rows,
                                           PreviewAnimation& animation, TPngEncoder& png);
};

// What the thread encodes: a picture's rows, top first and packed, with its
// palette (indexed only), a sprite's sheet with its colours, or a preview.
struct PictureToEncode {
    TPngKind Kind = TPngKind::Indexed;
    int32_t Width = 0;
    int32_t Height = 0;
    TPngPalette Palette;
    std::optional<TSpriteSheet> Sheet;

    std::span<const uint8_t> Rows() const { return {rows_.Data(), rows_.Size()}; }
    // The bitmap as TPngEncoder::Encode(bitmap, palette) takes it (palette
    // null: the bitmap's own, opaque), its rows copied; raises as Encode does
    // for a bitmap it cannot encode, EOutOfMemory when the copy cannot be had.
    void CopyFrom(const TBitmap& bitmap, const TPngPalette* palette);
    // The sheet, handed over, to be encoded with these colours.
    void TakeSheet(TSpriteSheet&& sheet, const TPngPalette& colours);
    // A preview, its rows copied; raises EOutOfMemory when the copy cannot be had.
    void CopyPreview(const PreviewFrames& preview);
    // The PNG file, made by `encoder`: a view of its buffer (a preview's: of
    // the slot's animation).
    std::span<const uint8_t> Encode(TPngEncoder& encoder);

private:
    RawBytes rows_;  // kept for the next picture; grown, never zero-filled
    bool preview_ = false;
    PreviewFrames previewFrames_;  // its rows in rows_
    PreviewAnimation animation_;   // its canvases, kept for the next preview
};

class EncodeAhead {
public:
    static constexpr size_t kSlots = 16;
    // The largest picture (bytes of rows) given to the thread: a slot keeps
    // what it held, so the slots never hold more than kSlots times this.
    static constexpr int64_t kLargestPicture = int64_t{2} << 20;
    // Pictures handed over (sheets) hold their own memory while they wait:
    // the job lets the thread catch up before it hands over more than this.
    static constexpr int64_t kMostHanded = int64_t{16} << 20;
    // The largest canvas of a preview given to the thread: every slot keeps
    // two canvases of the largest it was given.
    static constexpr int64_t kLargestPreviewCanvas = int64_t{1} << 17;

    EncodeAhead();
    ~EncodeAhead();  // lets the thread finish what it holds, then ends it
    EncodeAhead(const EncodeAhead&) = delete;
    EncodeAhead& operator=(const EncodeAhead&) = delete;

    // How many pictures are out (started, not collected); Full when all slots are.
    size_t Out() const { return started_ - collected_; }
    bool Full() const { return Out() == kSlots; }
    // The next free slot's picture, to fill before Start; only when not Full.
    PictureToEncode& Next() { return slots_[started_ % kSlots].Picture; }
    // Hands Next() to the thread; handedBytes: what the picture holds of
    // its own (a sheet's pixels), 0 for a copy in the slot.
    void Start(int64_t handedBytes = 0);
    // What the pictures handed over and not yet collected hold.
    int64_t HandedBytes() const { return handedBytes_; }
    // Whether the oldest picture out is encoded (nothing is waited for).
    bool OldestDone();
    // The oldest picture out, once encoded: its file's bytes are swapped into
    // `bytes`; raises what encoding it raised. Only when Out() > 0. While it
    // is not done, the caller encodes with `here` the pictures the thread has
    // not begun yet, oldest first, rather than wait idle: so both cores work
    // when the job must have every file written (a picture too large for a slot,
    // the run's end).
    void CollectOldest(std::vector<uint8_t>& bytes, TPngEncoder& here);
    // Forgets every picture out: those not begun are never encoded, the one
    // being encoded is waited for. After it Out() is 0.
    void DropAll();

private:
    struct Slot {
        PictureToEncode Picture;
        std::vector<uint8_t> Bytes;
        std::exception_ptr Error;
        bool Done = false;  // guarded
        int64_t HandedBytes = 0;
    };
    void Work();
    // Encodes a claimed slot's picture with `encoder` (the mutex not held).
    static void EncodeSlot(Slot& slot, TPngEncoder& encoder);

    std::array<Slot, kSlots> slots_;
    size_t started_ = 0;    // the job's count; the thread reads its copy below
    size_t collected_ = 0;  // the job's count
    int64_t handedBytes_ = 0;  // the job's sum

    std::mutex mutex_;
    std::condition_variable wake_;
    size_t given_ = 0;      // guarded: pictures started
    size_t claimed_ = 0;    // guarded: pictures begun, by either thread, in order
    bool threadWaits_ = false;  // guarded
    bool jobWaits_ = false;     // guarded
    bool stop_ = false;         // guarded
    TPngEncoder encoder_;   // the thread's own
    std::thread thread_;    // last: started when everything above is made
};

}  // namespace tovrel
