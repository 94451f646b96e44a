/*
 * Turns pictures into PNG bytes on a second thread through a ring of slots. The job fills the next
 * free slot and starts it; a thread claims the oldest slot not yet begun, encodes it with the
 * mutex released and marks it done; the job then collects in starting order. The counts and flags
 * both threads use are guarded by one mutex. A slot's contents belong to the job until it is
 * started, then to the thread that claimed it, and to the job again once it is done.
 */
#include "output/encodeahead.h"

#include <cstring>
#include <new>
#include <utility>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "platform/interruptcleanup.h"

namespace tovrel {

void PictureToEncode::CopyFrom(const TBitmap& bitmap, const TPngPalette* palette) {
    // Encode looks for a preview and a sheet before it looks at rows, so what the slot held last
    // must be cleared here.
    Sheet.reset();
    preview_ = false;
    int bytesPerPixel = 1;
    switch (bitmap.PixelFormat()) {
        case TPixelFormat::pf8bit: Kind = TPngKind::Indexed; break;
        case TPixelFormat::pf24bit: Kind = TPngKind::RgbFromBgr; bytesPerPixel = 3; break;
        default: throw EInvalidGraphicOperation("Invalid PNG image");
    }
    if (Kind == TPngKind::Indexed) Palette = palette ? *palette : OpaquePngPalette(bitmap.Palette());
    // A bitmap without pixels is the encoder's 1 x 1 picture of pixel 0.
    const bool empty = bitmap.Width() == 0 || bitmap.Height() == 0;
    Width = empty ? 1 : bitmap.Width();
    Height = empty ? 1 : bitmap.Height();
    const size_t rowBytes = static_cast<size_t>(Width) * static_cast<size_t>(bytesPerPixel);
    const size_t total = rowBytes * static_cast<size_t>(Height);
    try {
        rows_.Resize(total);
    } catch (const std::bad_alloc&) {
        rows_.Release();
        throw EOutOfMemory();
    }
    if (empty) {
        std::memset(rows_.Data(), 0, total);
        return;
    }
    // Copying row by row leaves the rows packed: at 24 bits and 5 pixels across, row y starts at
    // byte 15 * y.
    for (int32_t y = 0; y < Height; ++y)
        std::memcpy(rows_.Data() + rowBytes * static_cast<size_t>(y), bitmap.ScanLine(y), rowBytes);
}

void PictureToEncode::TakeSheet(TSpriteSheet&& sheet, const TPngPalette& colours) {
    preview_ = false;
    Sheet.emplace(std::move(sheet));
    Palette = colours;
}

void PictureToEncode::CopyPreview(const PreviewFrames& preview) {
    Sheet.reset();
    preview_ = true;
    try {
        previewFrames_.Width = preview.Width;
        previewFrames_.Height = preview.Height;
        previewFrames_.Frames = preview.Frames;
        previewFrames_.FrameTime = preview.FrameTime;
        previewFrames_.Colours = preview.Colours;
        previewFrames_.Sizes.assign(preview.Sizes.begin(), preview.Sizes.end());
        rows_.Resize(preview.Rows.size());
    } catch (const std::bad_alloc&) {
        rows_.Release();
        throw EOutOfMemory();
    }
    if (!preview.Rows.empty()) std::memcpy(rows_.Data(), preview.Rows.data(), preview.Rows.size());
}

// The rows come as a pointer of their own because a slot keeps them in rows_ and leaves
// previewFrames_.Rows unfilled. Frames of 3 x 2 and 4 x 1 are read from offsets 0 and 6.
std::span<const uint8_t> PreviewFrames::Encode(const PreviewFrames& preview, const uint8_t* rows,
                                               PreviewAnimation& animation, TPngEncoder& png) {
    animation.Begin(png, preview.Width, preview.Height, preview.Frames, preview.FrameTime, preview.Colours);
    size_t at = 0;
    for (const auto& [across, down] : preview.Sizes) {
        animation.AddRows(png, rows + at, across, down);
        at += static_cast<size_t>(across) * static_cast<size_t>(down);
    }
    return animation.Finish(png);
}

std::span<const uint8_t> PictureToEncode::Encode(TPngEncoder& encoder) {
    if (preview_) return PreviewFrames::Encode(previewFrames_, rows_.Data(), animation_, encoder);
    if (Sheet) return Sheet->EncodePng(encoder, Palette);
    const int64_t stride = int64_t{Width} * (Kind == TPngKind::RgbFromBgr ? 3 : 1);
    return Kind == TPngKind::Indexed ? encoder.EncodeIndexed(Rows(), Width, Height, stride, Palette)
                                     : encoder.EncodeRgbFromBgr(Rows(), Width, Height, stride);
}

EncodeAhead::EncodeAhead() : thread_(platform::ThreadWithoutInterruptions([this] { Work(); })) {}

EncodeAhead::~EncodeAhead() {
    {
        // Set under the mutex, or the thread could test its condition, miss the change and then
        // sleep through the notification.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void EncodeAhead::Start(int64_t handedBytes) {
    // No lock is needed yet: the thread cannot claim this slot until given_ rises below. The 17th
    // picture (started_ 16) uses slot 0 again.
    slots_[started_ % kSlots].HandedBytes = handedBytes;
    handedBytes_ += handedBytes;
    ++started_;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        given_ = started_;
        // A thread that is not waiting tests given_ again before it sleeps, so the notification
        // can be left out.
        wake = threadWaits_;
    }
    if (wake) wake_.notify_all();
}

bool EncodeAhead::OldestDone() {
    std::lock_guard lock(mutex_);
    return slots_[collected_ % kSlots].Done;
}

void EncodeAhead::EncodeSlot(Slot& slot, TPngEncoder& encoder) {
    try {
        const std::span<const uint8_t> file = slot.Picture.Encode(encoder);
        // The file is in the encoder's buffer: a sheet's indices go before
        // it is copied out, so the two are never held at once.
        slot.Picture.Sheet.reset();
        slot.Bytes.assign(file.begin(), file.end());
    } catch (const std::bad_alloc&) {
        slot.Error = std::make_exception_ptr(EOutOfMemory());
    } catch (...) {
        // The error is kept in the slot, since an exception leaving the second thread would end
        // the program; CollectOldest raises it on the job's thread.
        slot.Error = std::current_exception();
    }
    slot.Picture.Sheet.reset();  // a sheet's memory goes with it
}

void EncodeAhead::CollectOldest(std::vector<uint8_t>& bytes, TPngEncoder& here) {
    Slot& oldest = slots_[collected_ % kSlots];
    {
        std::unique_lock lock(mutex_);
        while (!oldest.Done) {
            // With claimed_ 1 and given_ 3 while the thread still encodes picture 0, the job takes
            // picture 1, tests picture 0 again, and takes picture 2 only if it must.
            if (claimed_ < given_) {
                Slot& slot = slots_[claimed_++ % kSlots];
                lock.unlock();
                EncodeSlot(slot, here);
                lock.lock();
                slot.Done = true;
                continue;
            }
            jobWaits_ = true;
            wake_.wait(lock, [&oldest] { return oldest.Done; });
            jobWaits_ = false;
        }
        oldest.Done = false;
    }
    // Counted before the error is raised, so a picture that failed gives its slot back too.
    ++collected_;
    handedBytes_ -= std::exchange(oldest.HandedBytes, 0);
    if (std::exception_ptr error = std::exchange(oldest.Error, nullptr)) std::rethrow_exception(error);
    // The slot gets the caller's old buffer in exchange, and the next assign overwrites it.
    bytes.swap(oldest.Bytes);
}

void EncodeAhead::DropAll() {
    std::unique_lock lock(mutex_);
    // Raising claimed_ under the mutex keeps the thread from beginning these pictures.
    for (; claimed_ < given_; ++claimed_) {
        Slot& slot = slots_[claimed_ % kSlots];
        slot.Picture.Sheet.reset();
        slot.Done = true;  // never begun: nothing to wait for
    }
    for (; collected_ < started_; ++collected_) {
        Slot& slot = slots_[collected_ % kSlots];
        jobWaits_ = true;
        wake_.wait(lock, [&slot] { return slot.Done; });
        jobWaits_ = false;
        slot.Done = false;
        slot.Error = nullptr;
        handedBytes_ -= std::exchange(slot.HandedBytes, 0);
    }
}

void EncodeAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        threadWaits_ = true;
        wake_.wait(lock, [this] { return claimed_ < given_ || stop_; });
        threadWaits_ = false;
        // The wait ends without a picture only when stop_ is set, so pictures already given are
        // still encoded before the thread ends.
        if (claimed_ == given_) return;  // stopped, nothing held
        Slot& slot = slots_[claimed_++ % kSlots];
        lock.unlock();
        EncodeSlot(slot, encoder_);
        lock.lock();
        slot.Done = true;
        if (jobWaits_) wake_.notify_all();
    }
}

}  // namespace tovrel
