// The bitmap archive job: each selected LOD image becomes one BMP file, all
// of a run in one folder named after the archive (whole-archive mode) or the
// list (list mode).
#include "common/kvsysutils.h"
#include "jobs/archiveexport.h"
#include "jobs/exportjobs.h"
#include "jobs/gallery.h"
#include "jobs/listname.h"
#include "jobs/outputpath.h"
#include "jobs/outputwriter.h"
#include "common/bitmap.h"
#include "lod/lod.h"
#include "platform/files.h"
#include "lod/lodimage.h"
#include "platform/asciicase.h"

namespace tovrel {
namespace {

// The letters p, c, x at the end, each in either case.
bool EndsInPcx(std::string_view name) { return EndsWithIgnoringCase(name, "pcx"); }

class ImageExporter final : public ArchiveEntryExporter {
public:
    explicit ImageExporter(const JobSettings& settings)
        : root_(settings.ExeFolder), writer_(OutputWriter::For(settings)) {}

    OutputCount Export(TLOD& lod, int64_t index, const std::string& name, const std::string& outputBase,
                       JobReporter& reporter) override {
        const std::string folder = CutOutputFolder(root_, outputBase);
        // One folder takes the whole run: once made, it is not forced again.
        if (folder != madeFolder_) {
            writer_->Settle();
            if (!ForceFolder(folder, paths_)) {  // skipped before it is even extracted
                ExplainUnmadeFolder(reporter, folder, 1);
                return {0, 1};
            }
            madeFolder_ = folder;
        }
        lod.ExtractFile(index);
        WarnOfShortfall(lod, name, reporter);
        const std::string file = writer_->Paths().File(folder, name, writer_->Extension());
        ImageToBitmap(lod.Buffer, bitmap_);
        writer_->WriteImage(file, bitmap_, paths_);
        if (GalleryRecorder* gallery = writer_->Gallery()) {
            // Once the file is written: the gallery looks it up.
            writer_->After([this, gallery, name = std::string(name), folder, file, width = bitmap_.Width(),
                            height = bitmap_.Height(), depth = bitmap_.PixelFormat() == TPixelFormat::pf8bit ? 8 : 24] {
                gallery->AddImage(name, folder, file, width, height, depth, paths_);
            });
        }
        if (bitmap_.Width() == 0 || bitmap_.Height() == 0)
            reporter.Warn("archive \"" + PathForMessage(lod.FileName) + "\" entry \"" + name + "\": the image is " +
                          std::to_string(bitmap_.Width()) + " x " + std::to_string(bitmap_.Height()) +
                          " pixels, so \"" + PathForMessage(file) +
                          "\" holds no picture and many viewers refuse it: the entry is empty or damaged");
        return {1, 0};
    }
    void Finish(JobReporter& reporter) override { writer_->FinishRun(paths_, reporter); }
    OutputWriter& Writer() override { return *writer_; }

private:
    const std::string& root_;
    std::unique_ptr<OutputWriter> writer_;  // one for the run
    std::string madeFolder_;
    TBitmap bitmap_;             // one bitmap serves every image of the run
    platform::PathCache paths_;  // what the run learnt of the output folder
};

}  // namespace

JobOutcome ExportBitmapLod(const JobSettings& settings, JobReporter& reporter, uint16_t ListNumber) noexcept {
    try {
        const ArchiveJobKind kind{settings.BitmapLod, "bitmaplod", WholeBitmapArchive, "Tovrel - LOD error", kBitmapListLetters,
                                  EndsInPcx};
        ImageExporter exporter(settings);
        return RunArchiveExport(settings, reporter, ListNumber, kind, exporter);
    } catch (...) {
        return ReportFailure(reporter);
    }
}

}  // namespace tovrel
