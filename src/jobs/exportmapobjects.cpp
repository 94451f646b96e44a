// The map objects job: every frame of every object's sprite becomes one BMP
// file, in one folder per object type and one sub-folder per object. Errors
// pass on to the caller, which shows them in the error box.
#include <string>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "def/kvdef.h"
#include "jobs/archiveexport.h"
#include "jobs/exportjobs.h"
#include "jobs/outputpath.h"
#include "jobs/spriteframes.h"
#include "lod/lod.h"
#include "platform/files.h"
#include "platform/safename.h"

namespace tovrel {
namespace {

inline constexpr std::string_view kCaptionLodError = "Tovrel - LOD error";

// False when the game folder or the archive is missing; the objects'
// exceptions pass on. Reader, bitmap and wrapper are released on every path.
bool Run(const JobSettings& settings, JobReporter& reporter) {
    if (!platform::FolderExists(settings.H3Path)) {
        reporter.ExplainFailure("the game folder \"" + settings.H3Path + "\" named by h3path does not exist");
        return false;
    }
    TLOD lod;
    lod.FileName = settings.H3Path + "data\\" + settings.SpriteLod;
    if (!OpenExplained(lod, settings, reporter)) return false;

    TBitmap bitmap;             // one bitmap serves every frame of the run
    platform::PathCache paths;  // what the run learnt of the output folders
    static const TMapObject kEmptyRecord;
    for (uint32_t k = 1; k <= settings.ObjectsCount; ++k) {
        // Records the table does not hold count as empty ones (empty name).
        const TMapObject& object = k <= settings.MapObjects.size() ? settings.MapObjects[k - 1] : kEmptyRecord;
        reporter.ShowProgress("mapobjects " + std::to_string(k) + "/" + std::to_string(settings.ObjectsCount) + " " +
                              object.Name);
        lod.ExtractFileByName(object.Name);  // the archive lookup uses the name as written
        TKvDefWrapper sprite(lod.Buffer);
        const std::string folder = settings.ExeFolder + "mapobjects\\" + SafeName(settings.TypeNames[object.TypeNo]) +
                                   "\\" + OutputComponent(object.Name) + "\\";
        // A folder that cannot be made shows when the first file cannot be created.
        ExportSpriteFrames(sprite, bitmap, folder, UnmadeFolder::FailOnSave, settings, paths, reporter);
    }
    return true;
}

}  // namespace

JobOutcome ExportMapObjects(const JobSettings& settings, JobReporter& reporter) {
    const bool done = WithOwnErrors([&] { return Run(settings, reporter); });
    reporter.SetCaption(done ? std::string(kCaptionDone) : std::string(kCaptionLodError));
    return done ? JobOutcome::Done : JobOutcome::Failed;
}

}  // namespace tovrel
