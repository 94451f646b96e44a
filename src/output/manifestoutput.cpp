// The sprite's manifest ("sprite.json") in its folder of frames: what the
// frames' pictures do not hold, so that pack-def can pack the sprite back.
// Only a sprite with a folder of its own gets one: in a shared folder it
// would describe another sprite's frames as well.
#include <memory>
#include <span>
#include <vector>

#include "def/kvdef.h"
#include "def/spritemanifest.h"
#include "output/outputpaths.h"
#include "output/outputwriter.h"
#include "output/spriteoutput.h"

namespace tovrel {
namespace {

// What a sprite's manifest may take at most: its palette and keys, and a
// line or so for each frame's fields.
int64_t ManifestBytes(const TKvDefWrapper& sprite) { return 16384 + int64_t{512} * sprite.FramesCount(); }

class ManifestOutput final : public SpriteOutput {
public:
    explicit ManifestOutput(SpriteInWriting& sprite) : s_(sprite) {}

    int64_t Plan() override {
        if (s_.Sprite.FramesCount() == 0) return 0;
        if (s_.Target.SheetBase.empty()) {
            s_.Reporter.Warn(s_.At() + "gets no manifest: it has no folder of its own (its name has four "
                             "characters or fewer, or its folder's path was cut at 255 characters), so pack-def "
                             "cannot pack it back from its frames");
            return 0;
        }
        chosen_ = true;
        return ManifestBytes(s_.Sprite);
    }

    uint64_t Files() const override { return chosen_ ? 1 : 0; }

    void AddFrame(SpriteFrame& frame) override {
        if (chosen_) files_.push_back(frame.Path.substr(s_.Target.Folder.size()));
    }

    void Finish(SpriteFolder folder) override {
        if (!chosen_ || folder == SpriteFolder::NotTried) return;
        if (folder == SpriteFolder::Missing) {
            ++s_.Count.NotWritten;
            return;
        }
        TSpriteManifest manifest = DescribeSprite(s_.Sprite, s_.Name);
        manifest.Format = std::string(s_.Writer.Extension().substr(1));
        manifest.Alpha = s_.Settings.Alpha;
        size_t f = 0;
        for (TManifestGroup& group : manifest.Groups)
            for (TManifestFrame& frame : group.Frames) frame.File = files_.at(f++);
        const std::string text = SpriteManifestJson(manifest);
        s_.Writer.WriteInTurn(s_.Target.Folder + kSpriteManifestName,
                              std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), s_.Paths);
        ++s_.Count.Written;
    }

private:
    SpriteInWriting& s_;
    bool chosen_ = false;
    std::vector<std::string> files_;  // each frame's file in its folder
};

}  // namespace

std::unique_ptr<SpriteOutput> MakeManifestOutput(SpriteInWriting& sprite) {
    if (!sprite.Settings.Manifest) return nullptr;
    return std::make_unique<ManifestOutput>(sprite);
}

}  // namespace tovrel
