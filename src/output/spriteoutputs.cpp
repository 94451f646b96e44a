/*
 * Takes one sprite from its headers to finished files in a fixed order: bound the frames, make and
 * plan the outputs, bound their bytes, then draw each frame, feed it to them and finish them. The
 * outputs share one SpriteInWriting, through which they reach the writer, the palette and the
 * count that is returned. An exception at any step leaves WriteSprite at once, so outputs not yet
 * finished stay unfinished.
 */
#include "output/spriteoutputs.h"

#include <memory>
#include <vector>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "def/kvdef.h"
#include "output/outputpaths.h"
#include "output/outputwriter.h"

namespace tovrel {

// The kinds, each in its own file.
std::unique_ptr<SpriteOutput> MakeFrameOutput(SpriteInWriting& sprite);
std::unique_ptr<SpriteOutput> MakeSheetOutput(SpriteInWriting& sprite);
std::unique_ptr<SpriteOutput> MakePreviewOutput(SpriteInWriting& sprite);
std::unique_ptr<SpriteOutput> MakeManifestOutput(SpriteInWriting& sprite);
std::unique_ptr<SpriteOutput> MakeGalleryCardOutput(SpriteInWriting& sprite);

namespace {

// The frames come first: the outputs after them see whether each frame was written.
constexpr MakeSpriteOutput kSpriteOutputKinds[] = {
    MakeFrameOutput,
    MakeSheetOutput,
    MakePreviewOutput,
    MakeManifestOutput,
    MakeGalleryCardOutput,
};

}  // namespace

std::span<const MakeSpriteOutput> SpriteOutputKinds() { return kSpriteOutputKinds; }

SpriteInWriting::SpriteInWriting(TKvDefWrapper& sprite, const std::string& name, const SpriteTarget& target,
                                 const OutputSettings& settings, OutputWriter& writer, platform::PathCache& paths,
                                 JobReporter& reporter)
    : Sprite(sprite),
      Name(name),
      Target(target),
      Settings(settings),
      Writer(writer),
      Paths(paths),
      Reporter(reporter),
      Shown{name, target.Parent, target.Folder, {}, {}, {}} {}

// Built from the first frame passed in; later calls return the same palette whatever bitmap they
// bring. The sheet output keeps a pointer to it until Finish, so the stored value must not be
// reset in between.
const TPngPalette& SpriteInWriting::Colours(const TBitmap& frame) {
    if (!colours_) colours_ = SpritePngPalette(frame.Palette(), Settings.Alpha);
    return *colours_;
}

OutputCount WriteSprite(TKvDefWrapper& sprite, int64_t heldBytes, const std::string& spriteName,
                        const SpriteTarget& target, UnmadeFolder policy, const OutputSettings& settings,
                        OutputWriter& writer, TBitmap& bitmap, platform::PathCache& paths, JobReporter& reporter,
                        std::span<const MakeSpriteOutput> kinds) {
    // Before anything of the sprite is planned: its frames' count and sizes
    // as BMP files, which also bounds the work of planning its outputs.
    sprite.RequireBoundedOutput(heldBytes);
    // Declared before the outputs, which hold references to it, so that it is destroyed after
    // them.
    SpriteInWriting s(sprite, spriteName, target, settings, writer, paths, reporter);
    std::vector<std::unique_ptr<SpriteOutput>> outputs;
    for (const MakeSpriteOutput make : kinds)
        if (std::unique_ptr<SpriteOutput> output = make(s)) outputs.push_back(std::move(output));

    // Every byte the sprite will make in the run's format.
    int64_t required = 0;
    int64_t optional = 0;
    std::vector<SpriteOutput*> mayBeLeftOut;
    for (const std::unique_ptr<SpriteOutput>& output : outputs) {
        const int64_t bytes = output->Plan();
        // An output that plans 0 bytes is not listed: if it gets nothing, its Plan has already
        // warned, and LeaveOut would warn again.
        if (bytes > 0 && output->MayBeLeftOut()) {
            optional += bytes;
            mayBeLeftOut.push_back(output.get());
        } else {
            required += bytes;
        }
    }
    const auto frameBytes = [&writer](int64_t w, int64_t h) { return writer.FrameBytes(w, h); };
    if (!mayBeLeftOut.empty()) {
        try {
            sprite.RequireBoundedOutput(heldBytes, frameBytes, required + optional);
        } catch (const EDefInvalid&) {
            // Raises again when the required bytes alone are too many, before any LeaveOut warns.
            // With room for 100 bytes, required 80 and optional 30, the check of 110 raises, this
            // one of 80 passes, and the optional outputs go.
            sprite.RequireBoundedOutput(heldBytes, frameBytes, required);
            for (SpriteOutput* output : mayBeLeftOut) output->LeaveOut();
        }
    } else {
        sprite.RequireBoundedOutput(heldBytes, frameBytes, required);
    }

    SpriteFolder folder = SpriteFolder::NotTried;
    for (int32_t f = 0; f < sprite.FramesCount(); ++f) {
        sprite.ExtractFrame(f, bitmap);
        if (folder == SpriteFolder::NotTried) {
            if (writer.MakeFolder(target.Folder, paths)) {
                folder = SpriteFolder::There;
            } else {
                uint64_t files = 0;
                for (const std::unique_ptr<SpriteOutput>& output : outputs) files += output->Files();
                ExplainUnmadeFolder(reporter, target.Folder, policy == UnmadeFolder::SkipAndCount ? files : 1);
                // Tried all the same, the first save raises why.
                folder = policy == UnmadeFolder::SkipAndCount ? SpriteFolder::Missing : SpriteFolder::There;
            }
        }
        // Later frames are still drawn, so one that cannot be drawn raises even when nothing is
        // saved.
        if (folder == SpriteFolder::Missing) continue;
        const std::string name = sprite.GetFrameName(f);
        const std::string path = writer.Paths().File(target.Folder, name, writer.Extension());
        // Refers to this turn's name and path and to the bitmap the next turn draws over, so an
        // output must copy what it needs after AddFrame.
        SpriteFrame frame{f, sprite.GroupOfFrame(f), name, path, bitmap, false};
        for (const std::unique_ptr<SpriteOutput>& output : outputs) output->AddFrame(frame);
    }
    for (const std::unique_ptr<SpriteOutput>& output : outputs) output->Finish(folder);
    return s.Count;
}

}  // namespace tovrel
