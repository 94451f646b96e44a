#include "jobs/spriteframes.h"

#include <optional>

#include "common/bitmap.h"
#include "common/filebytes.h"
#include "common/kvsysutils.h"
#include "common/pngencoder.h"
#include "def/kvdef.h"
#include "def/spritesheet.h"
#include "jobs/archiveexport.h"
#include "jobs/outputpath.h"
#include "platform/files.h"

namespace tovrel {
namespace {

// The sheet's files lie beside the sprite's folder, named after it: the folder
// without its final separator, + ".png" or ".json".
std::string SheetBase(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

std::string FileNamePart(const std::string& path) {
    const size_t last = path.find_last_of("\\/");
    return last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace

OutputCount ExportSpriteFrames(TKvDefWrapper& sprite, TBitmap& bitmap, const std::string& folder, UnmadeFolder policy,
                            const JobSettings& settings, platform::PathCache& paths, JobReporter& reporter) {
    sprite.RequireBoundedOutput();  // before anything of the sprite is written
    const bool png = settings.Format == OutputFormat::Png;
    std::optional<TPngPalette> colours;  // the sprite's colours with its transparency, once
    std::optional<TSpriteSheet> sheet;
    if (settings.Sheets) sheet.emplace();

    OutputCount count;
    bool folderTried = false;
    bool folderMade = false;
    for (int32_t f = 0; f < sprite.FramesCount(); ++f) {
        sprite.ExtractFrame(f, bitmap);
        if (!folderTried) {
            folderMade = ForceFolder(folder, paths);
            folderTried = true;
            if (!folderMade)
                ExplainUnmadeFolder(reporter, folder,
                                    policy == UnmadeFolder::SkipAndCount
                                        ? static_cast<uint64_t>(sprite.FramesCount() - f) + (sheet ? 1 : 0)
                                        : 1);
        }
        if (!folderMade && policy == UnmadeFolder::SkipAndCount) {
            ++count.NotWritten;
            continue;
        }
        if ((png || sheet) && !colours) colours = SpritePngPalette(bitmap.Palette(), settings.Alpha);
        const std::string name = sprite.GetFrameName(f);
        if (png)
            SaveBytesToFile(folder + OutputComponent(name) + ".png", EncodePng(bitmap, *colours), paths);
        else
            bitmap.SaveToFile(folder + OutputComponent(name) + ".bmp", paths);
        ++count.Written;
        if (sheet) sheet->AddFrame(name, sprite.GroupOfFrame(f), sprite.FrameHeader(f), bitmap);
    }

    if (sheet && folderTried) {
        if (!folderMade && policy == UnmadeFolder::SkipAndCount) {
            ++count.NotWritten;
            return count;
        }
        const std::string base = SheetBase(folder);
        SaveBytesToFile(base + ".png", sheet->EncodePng(*colours), paths);
        const std::string json = sheet->Json(TSheetMeta{"Tovrel", TOVREL_VERSION, FileNamePart(base) + ".png"});
        SaveBytesToFile(base + ".json", std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()), paths);
        count.Written += 2;
    }
    return count;
}

}  // namespace tovrel
