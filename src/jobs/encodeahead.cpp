#include "jobs/encodeahead.h"

#include <cstring>
#include <new>

#include "common/bitmap.h"
#include "common/exceptions.h"

namespace tovrel {

void PictureToEncode::CopyFrom(const TBitmap& bitmap, const TPngPalette* palette) {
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
    const size_t rowBytes = static_cast<size_t>(Width) * static_cast<size_t>(bytesPerPixel);
    const size_t total = rowBytes * static_cast<size_t>(Height);
    if (total > capacity_) {
        rows_.reset();
        capacity_ = 0;
        try {
            rows_ = std::make_unique_for_overwrite<uint8_t[]>(total);
        } catch (const std::bad_alloc&) {
            rowBytes_ = 0;
            throw EOutOfMemory();
        }
        capacity_ = total;
    }
    rowBytes_ = total;
    if (empty) {
        std::memset(rows_.get(), 0, total);
        return;
    }
    for (int32_t y = 0; y < Height; ++y)
        std::memcpy(rows_.get() + rowBytes * static_cast<size_t>(y), bitmap.ScanLine(y), rowBytes);
}

EncodeAhead::EncodeAhead() : thread_([this] { Work(); }) {}

EncodeAhead::~EncodeAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void EncodeAhead::Start() {
    {
        std::lock_guard lock(mutex_);
        work_ = true;
        done_ = false;
    }
    started_ = true;
    wake_.notify_all();
}

void EncodeAhead::Collect(std::vector<uint8_t>& bytes) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return done_; });
    done_ = false;
    started_ = false;
    if (std::exception_ptr error = std::exchange(error_, nullptr)) std::rethrow_exception(error);
    bytes.swap(bytes_);
}

void EncodeAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return work_ || stop_; });
        if (!work_) return;
        lock.unlock();
        std::exception_ptr error;
        try {
            PictureToEncode& p = next_;
            std::span<const uint8_t> file;
            if (p.Sheet) {
                file = p.Sheet->EncodePng(encoder_, p.Palette);
            } else {
                const int bytesPerPixel = p.Kind == TPngKind::RgbFromBgr ? 3 : 1;
                const int64_t stride = int64_t{p.Width} * bytesPerPixel;
                file = p.Kind == TPngKind::Indexed
                           ? encoder_.EncodeIndexed(p.Rows(), p.Width, p.Height, stride, p.Palette)
                           : encoder_.EncodeRgbFromBgr(p.Rows(), p.Width, p.Height, stride);
            }
            bytes_.assign(file.begin(), file.end());
        } catch (const std::bad_alloc&) {
            error = std::make_exception_ptr(EOutOfMemory());
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        error_ = error;
        work_ = false;
        done_ = true;
        wake_.notify_all();
    }
}

}  // namespace tovrel
