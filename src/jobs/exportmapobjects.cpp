// The map objects job: every frame of every object's sprite becomes one BMP
// file, in one folder per object type and one sub-folder per object. Errors
// pass on to the caller, which shows them in the error box.
#include <new>
#include <string>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "def/kvdef.h"
#include "jobs/archiveexport.h"
#include "jobs/exportjobs.h"
#include "jobs/outputpath.h"
#include "jobs/safename.h"
#include "lod/lod.h"
#include "platform/files.h"

namespace tovrel {
namespace {

inline constexpr std::string_view kCaptionLodError = "Tovrel - LOD error";

// False when the game folder or the archive is missing; the objects'
// exceptions pass on. Reader, bitmap and wrapper are released on every path.
bool Run(const ProgramState& state, FrontEnd& frontEnd) {
    if (!platform::FolderExists(state.H3Path)) return false;
    TLOD lod;
    lod.FileName = state.H3Path + "data\\" + state.SpriteLod;
    if (!lod.Open()) return false;

    TBitmap bitmap;             // one bitmap serves every frame of the run
    platform::PathCache paths;  // what the run learnt of the output folders
    static const TMapObject kEmptyRecord;
    for (uint32_t k = 1; k <= state.ObjectsCount; ++k) {
        // Records the table does not hold count as empty ones (empty name).
        const TMapObject& object = k <= state.MapObjects.size() ? state.MapObjects[k - 1] : kEmptyRecord;
        frontEnd.ShowProgress("mapobjects " + std::to_string(k) + "/" + std::to_string(state.ObjectsCount) + " " +
                              object.Name);
        lod.ExtractFileByName(object.Name);  // the archive lookup uses the name as written
        TKvDefWrapper sprite(lod.Buffer);
        const std::string folder = state.ExeFolder + "mapobjects\\" + SafeName(state.TypeNames[object.TypeNo]) + "\\" +
                                   OutputComponent(object.Name);
        for (int32_t f = 0; f < sprite.FramesCount(); ++f) {
            sprite.ExtractFrame(f, bitmap);
            // Forced once per object; a failure shows when the file cannot be created.
            if (f == 0) ForceFolder(folder, paths);
            bitmap.SaveToFile(folder + "\\" + OutputComponent(sprite.GetFrameName(f)) + ".bmp", paths);
        }
    }
    return true;
}

}  // namespace

void ExportMapObjects(const ProgramState& state, FrontEnd& frontEnd) {
    bool done = false;
    try {
        done = Run(state, frontEnd);
    } catch (const Exception&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    } catch (const std::exception& e) {
        throw Exception(e.what());
    }
    frontEnd.SetCaption(done ? std::string(kCaptionDone) : std::string(kCaptionLodError));
}

}  // namespace tovrel
