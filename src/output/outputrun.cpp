/*
 * Gives a job's sprites and images to the run's one writer and keeps what they share: the folder
 * cache, the bitmap and the image folder last made. Work queued with After reaches back into this
 * object later, so the run has to live until that work is done. Finish ends a run that got through
 * its entries; FirstError serves the error path.
 */
#include "output/outputrun.h"

#include <utility>

#include "def/kvdef.h"
#include "gallery/gallery.h"
#include "output/outputwriter.h"
#include "output/settledreporter.h"
#include "output/spriteoutputs.h"

namespace tovrel {

// The settings are kept by reference, so they have to outlive the run. writer_ is declared before
// reporter_, so it exists before the reporter refers to it and is destroyed after it.
OutputRun::OutputRun(const OutputSettings& settings, JobReporter& reporter)
    : settings_(settings),
      writer_(OutputWriter::For(settings)),
      reporter_(std::make_unique<SettledReporter>(reporter, *writer_)) {}

OutputRun::~OutputRun() = default;

const OutputPaths& OutputRun::Paths() const { return writer_->Paths(); }

JobReporter& OutputRun::Reporter() { return *reporter_; }

void OutputRun::BeginEntry(EntryMark mark) {
    // Files are written a step behind: the entry is reached once the files before it are.
    writer_->After([this, mark = std::move(mark)] { written_ = mark; });
}

OutputCount OutputRun::WriteSprite(TKvDefWrapper& sprite, int64_t heldBytes, const std::string& name,
                                   const SpriteTarget& target, UnmadeFolder policy) {
    // Qualified, as the plain name would find this member instead of the free function.
    return tovrel::WriteSprite(sprite, heldBytes, name, target, policy, settings_, *writer_, bitmap_, paths_,
                               *reporter_);
}

bool OutputRun::ImageFolder(const std::string& folder) {
    // One folder takes the whole run: once made, it is not forced again.
    if (folder == imageFolder_) return true;
    if (!writer_->MakeFolder(folder, paths_)) {
        ExplainUnmadeFolder(*reporter_, folder, 1);
        return false;
    }
    // Set only on success, so a folder that failed is tried and explained again at the next call.
    imageFolder_ = folder;
    return true;
}

std::string OutputRun::ImageFile(const std::string& folder, std::string_view name) const {
    return writer_->Paths().File(folder, name, writer_->Extension());
}

void OutputRun::WriteImage(std::string_view name, const std::string& folder, const std::string& file,
                           const TBitmap& image) {
    writer_->WriteImage(file, image, paths_);
    // The action takes copies, since the caller's strings and bitmap may have changed by the time
    // it runs.
    if (GalleryRecorder* gallery = writer_->Gallery()) {
        // Once the file is written: the gallery looks it up.
        writer_->After([this, gallery, name = std::string(name), folder, file, width = image.Width(),
                        height = image.Height(), depth = image.PixelFormat() == TPixelFormat::pf8bit ? 8 : 24] {
            gallery->AddImage(name, folder, file, width, height, depth, paths_);
        });
    }
}

void OutputRun::WriteAll() { writer_->Settle(); }

void OutputRun::Finish() { writer_->FinishRun(paths_, *reporter_); }

std::exception_ptr OutputRun::FirstError(std::exception_ptr error) noexcept { return writer_->SettleBefore(error); }

}  // namespace tovrel
