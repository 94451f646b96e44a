// The bitmap archive job: each selected LOD image becomes one BMP file, all
// of a run in one folder named after the archive (whole-archive mode) or the
// list (list mode).
#include "common/bitmap.h"
#include "common/kvsysutils.h"
#include "jobs/archiveexport.h"
#include "jobs/exportjobs.h"
#include "jobs/listname.h"
#include "lod/lod.h"
#include "lod/lodimage.h"
#include "output/outputpaths.h"
#include "output/outputrun.h"
#include "platform/asciicase.h"

namespace tovrel {
namespace {

// The letters p, c, x at the end, each in either case.
bool EndsInPcx(std::string_view name) { return EndsWithIgnoringCase(name, "pcx"); }

class ImageExporter final : public ArchiveEntryExporter {
public:
    ImageExporter(const JobSettings& settings, JobReporter& reporter)
        : root_(settings.ExeFolder), outputs_(settings, reporter) {}

    OutputCount Export(TLOD& lod, int64_t index, const std::string& name, const std::string& outputBase,
                       ArchiveDamage& damage, JobReporter& reporter) override {
        const std::string folder = CutOutputFolder(root_, outputBase);
        if (!outputs_.ImageFolder(folder)) return {0, 1};  // skipped before it is even extracted
        lod.ExtractFile(index);
        damage.CheckEntry(lod, name, reporter);
        const std::string file = outputs_.ImageFile(folder, name);
        ImageToBitmap(lod.Buffer, bitmap_);
        outputs_.WriteImage(name, folder, file, bitmap_);
        if (bitmap_.Width() == 0 || bitmap_.Height() == 0)
            damage.EmptyImage(lod, name, file, bitmap_.Width(), bitmap_.Height(), reporter);
        return {1, 0};
    }
    OutputRun& Outputs() override { return outputs_; }

private:
    const std::string& root_;
    OutputRun outputs_;
    TBitmap bitmap_;  // one bitmap serves every image of the run
};

}  // namespace

namespace {

ArchiveJobKind BitmapJob(std::string_view archiveName) {
    return {archiveName, "bitmaplod", WholeBitmapArchive, "Tovrel - LOD error", kBitmapListLetters, EndsInPcx};
}

}  // namespace

JobOutcome ExportBitmapLod(const JobSettings& settings, JobReporter& reporter, uint16_t ListNumber) noexcept {
    try {
        ImageExporter exporter(settings, reporter);
        return RunArchiveExport(settings, reporter, ListNumber, BitmapJob(settings.BitmapLod), exporter);
    } catch (...) {
        return ReportFailure(reporter);
    }
}

JobOutcome ExportBitmapEntries(const JobSettings& settings, JobReporter& reporter, const std::string& archivePath,
                               const std::vector<std::string>& names) noexcept {
    try {
        const std::string archiveName = FileNamePart(archivePath);
        ImageExporter exporter(settings, reporter);
        return RunArchiveExportOfNames(settings, reporter, archivePath, names, BitmapJob(archiveName), exporter);
    } catch (...) {
        return ReportFailure(reporter);
    }
}

}  // namespace tovrel
