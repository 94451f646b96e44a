/*
 * Encodes PNG pictures on a second thread, in the order they were started, while the job goes on.
 * Slots are reused in a ring, and three running counts say who owns them: given_ is raised by the
 * job, encoded_ by the thread, collected_ by the job again. The job fills a slot before Start and
 * takes its bytes or error through CollectOldest, so neither side touches a slot the other is
 * using.
 */
#include "jobs/encodeahead.h"

#include <cstring>
#include <new>
#include <utility>

#include "common/bitmap.h"
#include "common/exceptions.h"

namespace tovrel {

void PictureToEncode::CopyFrom(const TBitmap& bitmap, const TPngPalette* palette) {
    // Encode prefers a sheet when one is present, so one left from earlier use would hide these
    // rows.
    Sheet.reset();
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
    // Rows are packed without padding: a 24-bit bitmap of 5 x 3 gives 15 bytes a row, 45 in all.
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
    for (int32_t y = 0; y < Height; ++y)
        std::memcpy(rows_.Data() + rowBytes * static_cast<size_t>(y), bitmap.ScanLine(y), rowBytes);
}

void PictureToEncode::TakeSheet(TSpriteSheet&& sheet, const TPngPalette& colours) {
    Sheet.emplace(std::move(sheet));
    Palette = colours;
}

std::span<const uint8_t> PictureToEncode::Encode(TPngEncoder& encoder) const {
    if (Sheet) return Sheet->EncodePng(encoder, Palette);
    const int64_t stride = int64_t{Width} * (Kind == TPngKind::RgbFromBgr ? 3 : 1);
    return Kind == TPngKind::Indexed ? encoder.EncodeIndexed(Rows(), Width, Height, stride, Palette)
                                     : encoder.EncodeRgbFromBgr(Rows(), Width, Height, stride);
}

EncodeAhead::EncodeAhead() : thread_([this] { Work(); }) {}

EncodeAhead::~EncodeAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Work returns only once encoded_ equals given_, so pictures already started are still encoded
    // before the join ends.
    wake_.notify_all();
    thread_.join();
}

void EncodeAhead::Start() {
    ++started_;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        given_ = started_;
        wake = threadWaits_;
    }
    if (wake) wake_.notify_all();
}

bool EncodeAhead::OldestDone() {
    std::lock_guard lock(mutex_);
    return encoded_ > collected_;
}

// Needs a started picture not yet collected, or the wait has nothing to end it.
void EncodeAhead::CollectOldest(std::vector<uint8_t>& bytes) {
    {
        std::unique_lock lock(mutex_);
        jobWaits_ = true;
        wake_.wait(lock, [this] { return encoded_ > collected_; });
        jobWaits_ = false;
    }
    Slot& slot = slots_[collected_ % kSlots];
    // Counted before the rethrow, so a failed picture is used up and the next call moves on to the
    // following one.
    ++collected_;
    if (std::exception_ptr error = std::exchange(slot.Error, nullptr)) std::rethrow_exception(error);
    bytes.swap(slot.Bytes);
}

void EncodeAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        threadWaits_ = true;
        wake_.wait(lock, [this] { return encoded_ < given_ || stop_; });
        threadWaits_ = false;
        if (encoded_ == given_) return;  // stopped, nothing held
        Slot& slot = slots_[encoded_ % kSlots];
        // Encoding runs unlocked, so Start and OldestDone need not wait for it.
        lock.unlock();
        try {
            const std::span<const uint8_t> file = slot.Picture.Encode(encoder_);
            slot.Bytes.assign(file.begin(), file.end());
        } catch (const std::bad_alloc&) {
            slot.Error = std::make_exception_ptr(EOutOfMemory());
        } catch (...) {
            slot.Error = std::current_exception();
        }
        slot.Picture.Sheet.reset();  // a sheet's memory goes with it
        lock.lock();
        // Raised only after the slot's bytes or error are set, since this count hands the slot to
        // the job.
        ++encoded_;
        if (jobWaits_) wake_.notify_all();
    }
}

}  // namespace tovrel
