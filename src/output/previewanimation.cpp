/*
 * Builds an APNG frame by frame, the first stored whole and each later one as the rectangle in
 * which it differs from the one before. Begin sizes the canvases and starts the animation, Add or
 * AddRows lays down each frame through AddCanvas, and Finish gives the bytes. The encoder is
 * passed to each call, while the animation's state stays in this object.
 */
#include "output/previewanimation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/bitmap.h"
#include "common/exceptions.h"

namespace tovrel {
namespace {

// The smallest rectangle holding every pixel in which two canvases differ;
// none (width 0) when they are the same.
TApngFrame ChangedRectangle(const uint8_t* now, const uint8_t* before, int32_t width, int32_t height) {
    const auto w = static_cast<size_t>(width);
    int32_t top = -1;
    int32_t bottom = -1;
    size_t left = w;
    size_t right = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* a = now + w * static_cast<size_t>(y);
        const uint8_t* b = before + w * static_cast<size_t>(y);
        // Past this test the row holds a differing pixel, which is what stops the two scans below
        // without a bounds check.
        if (std::memcmp(a, b, w) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        size_t first = 0;
        while (a[first] == b[first]) ++first;
        size_t last = w - 1;
        while (a[last] == b[last]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    TApngFrame changed;
    if (top < 0) return changed;
    // right and bottom are inclusive, hence the + 1: changes in columns 3 to 7 of rows 2 to 5 give
    // X 3, Y 2, Width 5, Height 4.
    changed.X = static_cast<int32_t>(left);
    changed.Y = top;
    changed.Width = static_cast<int32_t>(right - left + 1);
    changed.Height = bottom - top + 1;
    return changed;
}

}  // namespace

void PreviewAnimation::Begin(TPngEncoder& png, int32_t width, int32_t height, int32_t frames, int32_t frameTime,
                             const TPngPalette& colours) {
    Check(width, height, frames, frameTime);
    const auto pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    try {
        // The buffers only grow, so they may be longer than this canvas; AddCanvas therefore
        // measures by width_ and height_, not by their size.
        if (canvas_.size() < pixels) {
            canvas_.resize(pixels);
            previous_.resize(pixels);
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    png.BeginAnimation(apng_, width, height, static_cast<uint32_t>(frames), 0, colours);
    width_ = width;
    height_ = height;
    delay_ = static_cast<uint16_t>(frameTime);
    // Makes the next frame go in whole: previous_ may still hold pixels of an earlier preview and
    // must not be compared.
    first_ = true;
}

void PreviewAnimation::Check(int32_t width, int32_t height, int32_t frames, int32_t frameTime) {
    // The upper limit on the time is what fits delay_, a uint16_t.
    if (width < 1 || height < 1 || frames < 1 || frameTime < 1 || frameTime > 65535)
        throw EInvalidGraphicOperation("Invalid PNG image");
}

template <class Row>
void PreviewAnimation::AddCanvas(TPngEncoder& png, size_t across, int32_t down, Row row) {
    const auto w = static_cast<size_t>(width_);
    // Every row is written to its full width, because after the swap canvas_ holds older pixels
    // that would otherwise show around a smaller frame.
    for (int32_t y = 0; y < height_; ++y) {
        uint8_t* line = canvas_.data() + w * static_cast<size_t>(y);
        size_t from = 0;
        if (y < down && across > 0) {
            std::memcpy(line, row(y), across);
            from = across;
        }
        std::memset(line + from, 0, w - from);
    }
    TApngFrame rectangle{0, 0, width_, height_};
    if (!first_) {
        rectangle = ChangedRectangle(canvas_.data(), previous_.data(), width_, height_);
        // The same picture again: one pixel of it, unchanged, keeps the frame's time.
        if (rectangle.Width == 0) rectangle = TApngFrame{0, 0, 1, 1};
    }
    rectangle.DelayNumerator = delay_;
    // The delay is a fraction of a second: a frame time of 100 gives 100/1000, a tenth.
    rectangle.DelayDenominator = 1000;
    // The encoder gets the canvas from the rectangle's top left on, with width_ as the step
    // between rows: for X 3, Y 2 on a canvas 10 wide, start is 23.
    const size_t start = w * static_cast<size_t>(rectangle.Y) + static_cast<size_t>(rectangle.X);
    png.AddAnimationFrame(apng_, rectangle, std::span<const uint8_t>(canvas_.data() + start, w * static_cast<size_t>(height_) - start),
                          width_);
    // Swapping makes this frame the one to compare with next, without copying it.
    canvas_.swap(previous_);
    first_ = false;
}

void PreviewAnimation::Add(TPngEncoder& png, const TBitmap& frame) {
    if (frame.PixelFormat() != TPixelFormat::pf8bit) throw EInvalidGraphicOperation("Invalid pixel format");
    const size_t across = static_cast<size_t>(std::clamp(frame.Width(), 0, width_));
    const int32_t down = std::clamp(frame.Height(), 0, height_);
    AddCanvas(png, across, down, [&frame](int32_t y) { return frame.ScanLine(y); });
}

void PreviewAnimation::AddRows(TPngEncoder& png, const uint8_t* rows, int32_t across, int32_t down) {
    // Only the copied width is clamped; the step between rows stays the given across, as that is
    // how they are packed.
    const auto a = static_cast<size_t>(std::clamp(across, 0, width_));
    AddCanvas(png, a, std::clamp(down, 0, height_),
              [rows, across](int32_t y) { return rows + static_cast<size_t>(across) * static_cast<size_t>(y); });
}

std::span<const uint8_t> PreviewAnimation::Finish(TPngEncoder& png) { return png.FinishAnimation(apng_); }

}  // namespace tovrel
