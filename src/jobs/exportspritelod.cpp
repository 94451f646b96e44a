// The sprite archive job: every frame of each selected DEF sprite becomes one
// BMP file in a folder per sprite, below a folder named after the archive
// (whole-archive mode) or the list (list mode).
#include <optional>

#include "common/bitmap.h"
#include "common/kvsysutils.h"
#include "def/kvdef.h"
#include "jobs/archiveexport.h"
#include "jobs/exportjobs.h"
#include "jobs/listname.h"
#include "jobs/outputpath.h"
#include "lod/lod.h"
#include "platform/files.h"

namespace tovrel {
namespace {

// Exactly "def" or exactly "DEF" at the end; mixed case is not a sprite here.
bool EndsInDef(std::string_view name) { return name.ends_with("def") || name.ends_with("DEF"); }

class SpriteExporter final : public ArchiveEntryExporter {
public:
    explicit SpriteExporter(const std::string& root) : root_(root) {}

    uint64_t Export(TLOD& lod, int64_t index, const std::string& name, const std::string& outputBase) override {
        lod.ExtractFile(index);
        TKvDefWrapper sprite(lod.Buffer);
        const std::string folder = CutOutputFolder(root_, outputBase + OutputComponent(name) + "\\");
        uint64_t notWritten = 0;
        std::optional<bool> folderMade;  // forced once, after the first frame is drawn
        for (int32_t f = 0; f < sprite.FramesCount(); ++f) {
            sprite.ExtractFrame(f, bitmap_);
            if (!folderMade) folderMade = ForceFolder(folder, paths_);
            if (!*folderMade) {
                ++notWritten;  // the frame is skipped; the run goes on
                continue;
            }
            bitmap_.SaveToFile(folder + OutputComponent(sprite.GetFrameName(f)) + ".bmp", paths_);
        }
        return notWritten;
    }

private:
    const std::string& root_;
    TBitmap bitmap_;             // one bitmap serves every frame of the run
    platform::PathCache paths_;  // what the run learnt of the output folders
};

}  // namespace

void ExportSpriteLod(const ProgramState& state, FrontEnd& frontEnd, uint16_t ListNumber) {
    const ArchiveJobKind kind{state.SpriteLod, WholeSpriteArchive, "Tovrel LOD error", kSpriteListLetters, EndsInDef};
    try {
        SpriteExporter exporter(state.ExeFolder);
        RunArchiveExport(state, frontEnd, ListNumber, kind, exporter);
    } catch (...) {
        frontEnd.SetCaption(std::string(kCaptionError));
    }
}

}  // namespace tovrel
