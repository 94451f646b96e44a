// The per-frame loop of the sprite jobs (sprite archive and map objects):
// every frame of a sprite drawn into one reused bitmap and written as a BMP
// file named after the frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/jobport.h"
#include "jobs/spritepreviews.h"

namespace tovrel {

class TBitmap;
class TKvDefWrapper;
class OutputWriter;
struct SpriteTarget;
namespace platform {
class PathCache;
}

// What happens to the frames when their folder cannot be made.
enum class UnmadeFolder {
    SkipAndCount,  // the frames are skipped and counted; the run goes on
    FailOnSave,    // the save is tried all the same and raises its error
};

// How many files a part of a run wrote, and how many it could not write
// because their folder could not be made.
struct OutputCount {
    uint64_t Written = 0;
    uint64_t NotWritten = 0;
    OutputCount& operator+=(const OutputCount& more) {
        Written += more.Written;
        NotWritten += more.NotWritten;
        return *this;
    }
};

// Draws each frame of sprite (named spriteName in messages) into bitmap (the
// run's, reused) and has the run's writer write it into target.Folder as the
// frame's name less its extension, made safe, + the writer's extension, its
// path found through the run's path cache. With sheets, the sprite's sheet
// goes to target.SheetBase + ".png" (every frame trimmed, RGBA), + ".json" (the
// atlas) and + ".anim.json" (the animations);
// a sprite without a sheet base, or whose frames make too large a picture,
// gets none and a warning says why. A sheet never replaces a frame written
// outside a folder of its own, nor such a frame a sheet.
// The folder is made once, after the first frame is drawn, so a sprite
// without frames or whose first frame cannot be drawn makes no folder.
// A sprite that would write more than its output limit (counted on the
// heldBytes of its data that the archive really held) raises EDefInvalid
// before any frame is drawn. Returns the files written (frames, sheet files
// and previews) and those not written, each folder that could not be made
// explained to reporter.
// With previews, each group that has frames gets an animated PNG (APNG) at
// target.SheetBase + "-" + the group's position + ".png", written when its
// last frame is drawn: every frame as its BMP shows it, at the top left of a
// canvas of the group's largest full width and height, settings.FrameTime
// milliseconds each, played for ever. A sprite without a sheet base gets
// none, and one whose previews would be absurdly large (a canvas past
// kMaxPreviewCanvasPixels, or bytes past its output limit) gets none either,
// its frames written all the same; a warning says why. A preview never
// replaces a sheet or a loose frame of the run, nor they a preview. The
// run's gallery, when there is one, records the sprite with its previews.
OutputCount ExportSpriteFrames(TKvDefWrapper& sprite, int64_t heldBytes, const std::string& spriteName,
                               TBitmap& bitmap, const SpriteTarget& target, UnmadeFolder policy,
                               const JobSettings& settings, OutputWriter& writer, platform::PathCache& paths,
                               JobReporter& reporter);

}  // namespace tovrel
