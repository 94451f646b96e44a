// A sprite handed to the outputs the settings chose: its frames always, its
// sheet, previews, manifest and gallery card as asked (the kinds table). The
// frames are drawn one by one into the run's bitmap and fed to every output
// in turn.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/reporter.h"
#include "output/outputsettings.h"
#include "output/spriteoutput.h"
#include "output/unmadefolder.h"

namespace tovrel {

class OutputWriter;
class TBitmap;
class TKvDefWrapper;
struct SpriteTarget;
namespace platform {
class PathCache;
}

// Every kind of output of a sprite, in the order they are planned, fed and finished.
std::span<const MakeSpriteOutput> SpriteOutputKinds();

// Writes the sprite (named spriteName in messages) into target through the
// outputs of `kinds` that the settings ask for. Before anything is drawn:
// the frames' count and sizes are bounded (raising EDefInvalid past the
// output limit, counted on the heldBytes of its data that the archive really
// held), then every output is planned, and every byte they will make must be
// within the limit too; an output that may be left out (the previews) is
// left out with a warning when only it would pass. The folder is made once,
// after the first frame is drawn, so a sprite without frames or whose first
// frame cannot be drawn makes no folder; one that cannot be made is
// explained to reporter. Returns the files written and those not written.
OutputCount WriteSprite(TKvDefWrapper& sprite, int64_t heldBytes, const std::string& spriteName,
                        const SpriteTarget& target, UnmadeFolder policy, const OutputSettings& settings,
                        OutputWriter& writer, TBitmap& bitmap, platform::PathCache& paths, JobReporter& reporter,
                        std::span<const MakeSpriteOutput> kinds = SpriteOutputKinds());

}  // namespace tovrel
