// One kind of output of a sprite: its frames, its sheet, its previews, its
// manifest, its gallery card. Each is planned from the frame headers before
// any frame is drawn (for the sprite's output bound), fed every frame as it
// is drawn, and finished after the last; each asks the writer for its paths
// and claims the files it shares with other outputs in one call. A new kind
// is one class in a file of its own and one row of the kinds table
// (spriteoutputs.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/pngencoder.h"
#include "common/reporter.h"
#include "gallery/gallery.h"
#include "output/outputsettings.h"

namespace tovrel {

class OutputWriter;
class TBitmap;
class TKvDefWrapper;
struct SpriteTarget;
namespace platform {
class PathCache;
}

// How many files a part of a run wrote, and how many it could not write
// because their folder could not be made (or a file of the run had the name).
struct OutputCount {
    uint64_t Written = 0;
    uint64_t NotWritten = 0;
    OutputCount& operator+=(const OutputCount& more) {
        Written += more.Written;
        NotWritten += more.NotWritten;
        return *this;
    }
};

// The sprite being written, as every output of it sees it.
struct SpriteInWriting {
    SpriteInWriting(TKvDefWrapper& sprite, const std::string& name, const SpriteTarget& target,
                    const OutputSettings& settings, OutputWriter& writer, platform::PathCache& paths,
                    JobReporter& reporter);

    TKvDefWrapper& Sprite;
    const std::string& Name;      // as the archive or list names it, for messages
    const SpriteTarget& Target;   // where its files go
    const OutputSettings& Settings;
    OutputWriter& Writer;
    platform::PathCache& Paths;
    JobReporter& Reporter;
    OutputCount Count;            // what its outputs wrote and could not write
    GallerySprite Shown;          // what was written of it, as the gallery shows it
    GalleryPreviews ShownPreviews;

    // "sprite "NAME" ", the start of its messages.
    std::string At() const { return "sprite \"" + Name + "\" "; }
    // The sprite's colours with its transparency, from a frame drawn (every
    // frame has the sprite's palette); made once.
    const TPngPalette& Colours(const TBitmap& frame);

private:
    std::optional<TPngPalette> colours_;
};

// A frame as it was drawn, handed to every output in turn.
struct SpriteFrame {
    int32_t Index = 0;          // its flat number
    int32_t Group = 0;          // its group's position
    const std::string& Name;    // as stored
    const std::string& Path;    // its file in the sprite's folder
    const TBitmap& Bitmap;      // the 8-bit bitmap its BMP shows
    bool Written = false;       // whether its file was written (the frames' output says)
};

// Whether the sprite's folder was made, after its first frame was drawn.
enum class SpriteFolder {
    NotTried,  // the sprite has no frame, or the first could not be drawn
    There,     // made, or the files are tried all the same
    Missing,   // could not be made: its files are counted as not written
};

class SpriteOutput {
public:
    virtual ~SpriteOutput() = default;
    // Before any frame is drawn: the most bytes it will write. When the
    // sprite gets none of it, it says why (a warning) and gives 0.
    virtual int64_t Plan() { return 0; }
    // Whether it is left out, rather than the sprite refused, when its bytes
    // would take the sprite past its output limit; LeaveOut then says so.
    virtual bool MayBeLeftOut() const { return false; }
    virtual void LeaveOut() {}
    // How many files it is to write, for the count of a folder not made.
    virtual uint64_t Files() const = 0;
    // Each frame as it is drawn, in order; not called while the folder is missing.
    virtual void AddFrame(SpriteFrame& /*frame*/) {}
    // After the last frame: writes what it holds, and counts it.
    virtual void Finish(SpriteFolder folder) = 0;
};

// One row of the kinds table: makes the kind's output of the sprite, or
// none when the settings do not ask for it.
using MakeSpriteOutput = std::unique_ptr<SpriteOutput> (*)(SpriteInWriting& sprite);

}  // namespace tovrel
