// The sprite archive job: every frame of each selected DEF sprite becomes one
// BMP file in a folder per sprite, below a folder named after the archive
// (whole-archive mode) or the list (list mode).
#include "common/kvsysutils.h"
#include "def/kvdef.h"
#include "jobs/archiveexport.h"
#include "jobs/exportjobs.h"
#include "jobs/listname.h"
#include "lod/lod.h"
#include "output/outputrun.h"

namespace tovrel {
namespace {

// Exactly "def" or exactly "DEF" at the end; mixed case is not a sprite here.
bool EndsInDef(std::string_view name) { return name.ends_with("def") || name.ends_with("DEF"); }

class SpriteExporter final : public ArchiveEntryExporter {
public:
    SpriteExporter(const JobSettings& settings, JobReporter& reporter) : outputs_(settings, reporter) {}

    OutputCount Export(TLOD& lod, int64_t index, const std::string& name, const std::string& outputBase,
                       ArchiveDamage& damage, JobReporter& reporter) override {
        lod.ExtractFile(index);
        damage.CheckEntry(lod, name, reporter);
        TKvDefWrapper sprite(lod.Buffer, HeldBytes(lod));
        const SpriteTarget target = outputs_.Paths().ArchiveSprite(outputBase, name);
        return outputs_.WriteSprite(sprite, HeldBytes(lod), name, target, UnmadeFolder::SkipAndCount);
    }
    OutputRun& Outputs() override { return outputs_; }

private:
    OutputRun outputs_;
};

}  // namespace

namespace {

ArchiveJobKind SpriteJob(std::string_view archiveName) {
    return {archiveName, "spritelod", WholeSpriteArchive, "Tovrel LOD error", kSpriteListLetters, EndsInDef};
}

}  // namespace

JobOutcome ExportSpriteLod(const JobSettings& settings, JobReporter& reporter, uint16_t ListNumber) noexcept {
    try {
        SpriteExporter exporter(settings, reporter);
        return RunArchiveExport(settings, reporter, ListNumber, SpriteJob(settings.SpriteLod), exporter);
    } catch (...) {
        return ReportFailure(reporter);
    }
}

JobOutcome ExportSpriteEntries(const JobSettings& settings, JobReporter& reporter, const std::string& archivePath,
                               const std::vector<std::string>& names) noexcept {
    try {
        const std::string archiveName = FileNamePart(archivePath);
        SpriteExporter exporter(settings, reporter);
        return RunArchiveExportOfNames(settings, reporter, archivePath, names, SpriteJob(archiveName), exporter);
    } catch (...) {
        return ReportFailure(reporter);
    }
}

}  // namespace tovrel
