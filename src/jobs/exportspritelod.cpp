// The sprite archive job: every frame of each selected DEF sprite becomes one
// BMP file in a folder per sprite, below a folder named after the archive
// (whole-archive mode) or the list (list mode).
#include "common/bitmap.h"
#include "def/kvdef.h"
#include "jobs/archiveexport.h"
#include "jobs/exportjobs.h"
#include "jobs/listname.h"
#include "jobs/outputwriter.h"
#include "jobs/spriteframes.h"
#include "lod/lod.h"
#include "platform/files.h"

namespace tovrel {
namespace {

// Exactly "def" or exactly "DEF" at the end; mixed case is not a sprite here.
bool EndsInDef(std::string_view name) { return name.ends_with("def") || name.ends_with("DEF"); }

class SpriteExporter final : public ArchiveEntryExporter {
public:
    explicit SpriteExporter(const JobSettings& settings) : settings_(settings), writer_(OutputWriter::For(settings)) {}

    OutputCount Export(TLOD& lod, int64_t index, const std::string& name, const std::string& outputBase,
                       JobReporter& reporter) override {
        lod.ExtractFile(index);
        WarnOfShortfall(lod, name, reporter);
        TKvDefWrapper sprite(lod.Buffer, HeldBytes(lod));
        const SpriteTarget target = writer_->Paths().ArchiveSprite(outputBase, name);
        return ExportSpriteFrames(sprite, HeldBytes(lod), name, bitmap_, target, UnmadeFolder::SkipAndCount, settings_, *writer_, paths_,
                                  reporter);
    }
    void Finish(JobReporter& reporter) override { writer_->FinishRun(paths_, reporter); }
    OutputWriter& Writer() override { return *writer_; }

private:
    const JobSettings& settings_;
    std::unique_ptr<OutputWriter> writer_;  // one for the run
    TBitmap bitmap_;             // one bitmap serves every frame of the run
    platform::PathCache paths_;  // what the run learnt of the output folders
};

}  // namespace

JobOutcome ExportSpriteLod(const JobSettings& settings, JobReporter& reporter, uint16_t ListNumber) noexcept {
    try {
        const ArchiveJobKind kind{settings.SpriteLod, "spritelod", WholeSpriteArchive, "Tovrel LOD error", kSpriteListLetters,
                                  EndsInDef};
        SpriteExporter exporter(settings);
        return RunArchiveExport(settings, reporter, ListNumber, kind, exporter);
    } catch (...) {
        return ReportFailure(reporter);
    }
}

}  // namespace tovrel
