/*
 * Sends each picture to the run's queue, encoded on the spot or handed over to be encoded ahead.
 * Frames and images go through the format object, while sheets and previews are PNG whatever the
 * format. A preview is built in order: BeginPreview, AddPreviewFrame for each frame, then
 * WritePreview. Its frames are either collected in pending_ or given straight to preview_, and
 * previewPending_ tells which; a collected preview can change to the direct way midway, but not
 * back.
 */
#include "output/outputwriter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "gallery/gallery.h"
#include "output/encodeahead.h"
#include "output/pictureformat.h"
#include "output/previewanimation.h"
#include "output/spritesheet.h"

namespace tovrel {

OutputWriter::OutputWriter(const OutputSettings& settings)
    : paths_(settings.ExeFolder), format_(MakePictureFormat(settings.Format)), queue_(settings.EncodeAhead) {
    if (settings.Gallery) gallery_ = std::make_unique<GalleryRecorder>(settings.ExeFolder);
}

OutputWriter::~OutputWriter() = default;

std::unique_ptr<OutputWriter> OutputWriter::For(const OutputSettings& settings) {
    return std::make_unique<OutputWriter>(settings);
}

void OutputWriter::FinishRun(platform::PathCache& paths, JobReporter& reporter) {
    // Gallery cards are added by actions queued behind the files, so the queue is settled before
    // the page is made from them.
    Settle();
    if (gallery_) gallery_->Write(paths, reporter);
}

std::string_view OutputWriter::Extension() const { return format_->Extension(); }
bool OutputWriter::UsesSpriteColours() const { return format_->UsesSpriteColours(); }
int64_t OutputWriter::FrameBytes(int64_t width, int64_t height) const { return format_->FrameBytes(width, height); }

void OutputWriter::WriteFrame(const std::string& path, const TBitmap& frame, const TPngPalette& colours,
                              platform::PathCache& paths) {
    format_->WriteFrame(path, frame, colours, queue_, paths);
}

void OutputWriter::WriteImage(const std::string& path, const TBitmap& image, platform::PathCache& paths) {
    format_->WriteImage(path, image, queue_, paths);
}

void OutputWriter::WriteSheet(const std::string& path, TSpriteSheet&& sheet, const TPngPalette& colours,
                              platform::PathCache& paths, std::vector<TextBeside> beside) {
    if (!queue_.EncodesAhead()) return queue_.WriteNow(path, sheet.EncodePng(queue_.Png(), colours), paths, beside);
    // One callback moves the sheet into a slot, the other encodes it with the encoder it is given.
    // Both refer to the caller's sheet and colours, so they are good only during this call. The
    // width is widened first so that the product cannot overflow 32 bits.
    queue_.WriteAhead(
        path, paths, false, int64_t{sheet.Width()} * sheet.Height(), WriteQueue::Held::HandedOver,
        [&](PictureToEncode& p) { p.TakeSheet(std::move(sheet), colours); },
        [&](TPngEncoder& png) { return sheet.EncodePng(png, colours); }, std::move(beside));
}

void OutputWriter::BeginPreview(int32_t width, int32_t height, int32_t frames, int32_t frameTime,
                                const TPngPalette& colours) {
    // Cleared first: if Check raises below, later frames are not added to the preview collected
    // before.
    previewPending_ = false;
    // A small canvas is encoded on the second thread once its frames are in;
    // a large one here, frame by frame, so that no slot keeps its canvases.
    if (queue_.EncodesAhead() && int64_t{width} * height <= EncodeAhead::kLargestPreviewCanvas) {
        // Checked now, so that a refused size or time raises here, as it does when preview_->Begin
        // is called directly, and not later when the frames are encoded.
        PreviewAnimation::Check(width, height, frames, frameTime);
        if (!pending_) pending_ = std::make_unique<PreviewFrames>();
        pending_->Width = width;
        pending_->Height = height;
        pending_->Frames = frames;
        pending_->FrameTime = frameTime;
        pending_->Colours = colours;
        // Emptying the vectors keeps their memory for this preview's frames.
        pending_->Sizes.clear();
        pending_->Rows.clear();
        previewPending_ = true;
        return;
    }
    if (!preview_) preview_ = std::make_unique<PreviewAnimation>();
    preview_->Begin(queue_.Png(), width, height, frames, frameTime, colours);
}

void OutputWriter::BeginPreviewHere() {
    previewPending_ = false;
    if (!preview_) preview_ = std::make_unique<PreviewAnimation>();
    const PreviewFrames& p = *pending_;
    preview_->Begin(queue_.Png(), p.Width, p.Height, p.Frames, p.FrameTime, p.Colours);
}

void OutputWriter::AddPreviewFrame(const TBitmap& frame) {
    if (previewPending_) {
        if (frame.PixelFormat() != TPixelFormat::pf8bit) throw EInvalidGraphicOperation("Invalid pixel format");
        PreviewFrames& p = *pending_;
        // Only the part on the canvas is kept, packed without padding: a 50 x 30 frame on a 40 x
        // 40 canvas adds 40 * 30 = 1200 bytes to Rows and (40, 30) to Sizes.
        const int32_t across = std::clamp(frame.Width(), 0, p.Width);
        const int32_t down = std::clamp(frame.Height(), 0, p.Height);
        const size_t bytes = static_cast<size_t>(across) * static_cast<size_t>(down);
        if (static_cast<int64_t>(p.Rows.size() + bytes) <= EncodeAhead::kLargestPicture) {
            try {
                const size_t at = p.Rows.size();
                p.Rows.resize(at + bytes);
                for (int32_t y = 0; y < down; ++y)
                    std::memcpy(p.Rows.data() + at + static_cast<size_t>(across) * static_cast<size_t>(y),
                                frame.ScanLine(y), static_cast<size_t>(across));
                p.Sizes.emplace_back(across, down);
            } catch (const std::bad_alloc&) {
                throw EOutOfMemory();
            }
            return;
        }
        // Too many frames to hold: made here from now on, the frames so far first.
        BeginPreviewHere();
        // Sizes is what tells the packed frames apart: after one of 40 x 30, the next starts at
        // byte 1200. The frame passed in is not among them yet; it is added last, by the call at
        // the end.
        size_t at = 0;
        for (const auto& [a, d] : p.Sizes) {
            preview_->AddRows(queue_.Png(), p.Rows.data() + at, a, d);
            at += static_cast<size_t>(a) * static_cast<size_t>(d);
        }
    }
    if (!preview_) throw EInvalidGraphicOperation("Invalid PNG image");
    preview_->Add(queue_.Png(), frame);
}

void OutputWriter::WritePreview(const std::string& path, platform::PathCache& paths) {
    paths_.RequireInside(path);
    if (previewPending_) {
        // The slot gets a copy of the frames, so pending_ can be refilled by the next
        // BeginPreview. The second callback encodes from pending_ itself, with a preview_ made on
        // demand.
        previewPending_ = false;
        const PreviewFrames& p = *pending_;
        queue_.WriteAhead(
            path, paths, false, static_cast<int64_t>(p.Rows.size()), WriteQueue::Held::Copied,
            [&p](PictureToEncode& slot) { slot.CopyPreview(p); },
            [this, &p](TPngEncoder& png) {
                if (!preview_) preview_ = std::make_unique<PreviewAnimation>();
                return PreviewFrames::Encode(p, p.Rows.data(), *preview_, png);
            });
        return;
    }
    if (!preview_) throw EInvalidGraphicOperation("Invalid PNG image");
    std::span<const uint8_t> bytes;
    try {
        bytes = preview_->Finish(queue_.Png());  // the preview's own buffer, not the encoder's
    } catch (...) {
        // When a file queued earlier failed, Settle raises that error in place of this one; when
        // it returns, the preview's own error goes on.
        Settle();  // an earlier failure came first
        throw;
    }
    WriteInTurn(path, bytes, paths);
}

}  // namespace tovrel
