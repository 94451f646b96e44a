// The sprite's frames: each a file in the sprite's folder, named after the
// frame, in the run's format. A frame outside a folder of its own (a sprite
// whose name has four characters or fewer) never replaces a sheet or a
// preview of this run, nor they such a frame.
#include <memory>

#include "common/kvsysutils.h"
#include "def/kvdef.h"
#include "output/outputwriter.h"
#include "output/spriteoutput.h"

namespace tovrel {
namespace {

class FrameOutput final : public SpriteOutput {
public:
    explicit FrameOutput(SpriteInWriting& sprite)
        : s_(sprite),
          loose_(sprite.Target.SheetBase.empty() && !sprite.Target.NoSheet.empty() &&
                 (sprite.Settings.Sheets || sprite.Settings.Previews)) {}

    uint64_t Files() const override { return static_cast<uint64_t>(s_.Sprite.FramesCount()); }

    void AddFrame(SpriteFrame& frame) override {
        if (loose_) {
            if (const std::optional<SharedFile> other = s_.Writer.Claim({frame.Path}, SharedFile::LooseFrame)) {
                s_.Reporter.Warn("the frame \"" + PathForMessage(frame.Path) + "\" of " + s_.At() +
                                 "would replace " + std::string(SharedFileText(*other)) +
                                 " written before, so it was not written: give the sprite a name of more than four "
                                 "characters");
                ++s_.Count.NotWritten;
                return;
            }
        }
        s_.Writer.WriteFrame(frame.Path, frame.Bitmap,
                             s_.Writer.UsesSpriteColours() ? s_.Colours(frame.Bitmap) : TPngPalette{}, s_.Paths);
        ++s_.Count.Written;
        frame.Written = true;
    }

    void Finish(SpriteFolder folder) override {
        // The frames of a folder that could not be made were skipped.
        if (folder == SpriteFolder::Missing) s_.Count.NotWritten += Files();
    }

private:
    SpriteInWriting& s_;
    const bool loose_;
};

}  // namespace

std::unique_ptr<SpriteOutput> MakeFrameOutput(SpriteInWriting& sprite) {
    return std::make_unique<FrameOutput>(sprite);
}

}  // namespace tovrel
