#include "output/outputwriter.h"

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
    queue_.WriteAhead(
        path, paths, false, int64_t{sheet.Width()} * sheet.Height(), WriteQueue::Held::HandedOver,
        [&](PictureToEncode& p) { p.TakeSheet(std::move(sheet), colours); },
        [&](TPngEncoder& png) { return sheet.EncodePng(png, colours); }, std::move(beside));
}

void OutputWriter::BeginPreview(int32_t width, int32_t height, int32_t frames, int32_t frameTime,
                                const TPngPalette& colours) {
    if (!preview_) preview_ = std::make_unique<PreviewAnimation>();
    preview_->Begin(queue_.Png(), width, height, frames, frameTime, colours);
}

void OutputWriter::AddPreviewFrame(const TBitmap& frame) {
    if (!preview_) throw EInvalidGraphicOperation("Invalid PNG image");
    preview_->Add(queue_.Png(), frame);
}

void OutputWriter::WritePreview(const std::string& path, platform::PathCache& paths) {
    if (!preview_) throw EInvalidGraphicOperation("Invalid PNG image");
    paths_.RequireInside(path);
    std::span<const uint8_t> bytes;
    try {
        bytes = preview_->Finish(queue_.Png());  // the preview's own buffer, not the encoder's
    } catch (...) {
        Settle();  // an earlier failure came first
        throw;
    }
    WriteInTurn(path, bytes, paths);
}

}  // namespace tovrel
