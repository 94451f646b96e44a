#include "jobs/spriteframes.h"

#include "common/bitmap.h"
#include "common/kvsysutils.h"
#include "def/kvdef.h"
#include "jobs/archiveexport.h"
#include "jobs/outputpath.h"

namespace tovrel {

uint64_t ExportSpriteFrames(TKvDefWrapper& sprite, TBitmap& bitmap, const std::string& folder, UnmadeFolder policy,
                            JobReporter& reporter) {
    sprite.RequireBoundedOutput();  // before anything of the sprite is written
    uint64_t notWritten = 0;
    bool folderTried = false;
    bool folderMade = false;
    for (int32_t f = 0; f < sprite.FramesCount(); ++f) {
        sprite.ExtractFrame(f, bitmap);
        if (!folderTried) {
            folderMade = ForceFolder(folder);
            folderTried = true;
            if (!folderMade && policy == UnmadeFolder::SkipAndCount)
                ExplainUnmadeFolder(reporter, folder, static_cast<uint64_t>(sprite.FramesCount() - f));
        }
        if (!folderMade && policy == UnmadeFolder::SkipAndCount) {
            ++notWritten;
            continue;
        }
        bitmap.SaveToFile(folder + OutputComponent(sprite.GetFrameName(f)) + ".bmp");
    }
    return notWritten;
}

}  // namespace tovrel
