// The bitmap archive job: each selected LOD image becomes one BMP file, all
// of a run in one folder named after the archive (whole-archive mode) or the
// list (list mode).
#include "common/kvsysutils.h"
#include "jobs/archiveexport.h"
#include "jobs/exportjobs.h"
#include "jobs/listname.h"
#include "jobs/outputpath.h"
#include "lod/lod.h"
#include "lod/lodimage.h"
#include "platform/asciicase.h"

namespace tovrel {
namespace {

// The letters p, c, x at the end, each in either case.
bool EndsInPcx(std::string_view name) { return EndsWithIgnoringCase(name, "pcx"); }

class ImageExporter final : public ArchiveEntryExporter {
public:
    ImageExporter(const std::string& root, OutputFormat format) : root_(root), format_(format) {}

    uint64_t Export(TLOD& lod, int64_t index, const std::string& name, const std::string& outputBase,
                    JobReporter& reporter) override {
        const std::string folder = CutOutputFolder(root_, outputBase);
        if (!ForceFolder(folder)) {  // skipped before it is even extracted
            ExplainUnmadeFolder(reporter, folder, 1);
            return 1;
        }
        lod.ExtractFile(index);
        if (format_ == OutputFormat::Png)
            SaveBufferAsPng(lod, folder + OutputComponent(name) + ".png");
        else
            SaveBufferAsBitmap(lod, folder + OutputComponent(name) + ".bmp");
        return 0;
    }

private:
    const std::string& root_;
    OutputFormat format_;
};

}  // namespace

JobOutcome ExportBitmapLod(const JobSettings& settings, JobReporter& reporter, uint16_t ListNumber) noexcept {
    try {
        const ArchiveJobKind kind{settings.BitmapLod, WholeBitmapArchive, "Tovrel - LOD error", kBitmapListLetters,
                                  EndsInPcx};
        ImageExporter exporter(settings.ExeFolder, settings.Format);
        return RunArchiveExport(settings, reporter, ListNumber, kind, exporter);
    } catch (...) {
        return ReportFailure(reporter);
    }
}

}  // namespace tovrel
