// The bitmap archive job: each selected LOD image becomes one BMP file, all
// of a run in one folder named after the archive (whole-archive mode) or the
// list (list mode).
#include "common/bitmap.h"
#include "common/kvsysutils.h"
#include "jobs/archiveexport.h"
#include "jobs/exportjobs.h"
#include "jobs/listname.h"
#include "jobs/outputpath.h"
#include "lod/lod.h"
#include "platform/files.h"

namespace tovrel {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The letters p, c, x at the end, each in either case.
bool EndsInPcx(std::string_view name) {
    if (name.size() < 3) return false;
    const std::string_view tail = name.substr(name.size() - 3);
    return LowerAscii(tail[0]) == 'p' && LowerAscii(tail[1]) == 'c' && LowerAscii(tail[2]) == 'x';
}

class ImageExporter final : public ArchiveEntryExporter {
public:
    explicit ImageExporter(const std::string& root) : root_(root) {}

    uint64_t Export(TLOD& lod, int64_t index, const std::string& name, const std::string& outputBase) override {
        const std::string folder = CutOutputFolder(root_, outputBase);
        // One folder takes the whole run: once made, it is not forced again.
        if (folder != madeFolder_) {
            if (!ForceFolder(folder, paths_)) return 1;  // skipped before it is even extracted
            madeFolder_ = folder;
        }
        lod.ExtractFile(index);
        lod.SaveBufferAsBitmap(folder + OutputComponent(name) + ".bmp", bitmap_, paths_);
        return 0;
    }

private:
    const std::string& root_;
    std::string madeFolder_;
    TBitmap bitmap_;             // one bitmap serves every image of the run
    platform::PathCache paths_;  // what the run learnt of the output folder
};

}  // namespace

void ExportBitmapLod(const ProgramState& state, FrontEnd& frontEnd, uint16_t ListNumber) {
    const ArchiveJobKind kind{state.BitmapLod, WholeBitmapArchive, "Tovrel - LOD error", kBitmapListLetters, EndsInPcx};
    try {
        ImageExporter exporter(state.ExeFolder);
        RunArchiveExport(state, frontEnd, ListNumber, kind, exporter);
    } catch (...) {
        frontEnd.SetCaption(std::string(kCaptionError));
    }
}

}  // namespace tovrel
