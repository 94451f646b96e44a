// The sprite's card in the run's gallery: its groups as written (how many
// frames, the first one's file, the largest full size), its sheet and its
// previews, recorded once its files are written (the gallery looks them up).
#include <algorithm>
#include <memory>
#include <utility>

#include "common/bitmap.h"
#include "output/outputwriter.h"
#include "output/spriteoutput.h"

namespace tovrel {
namespace {

class GalleryCardOutput final : public SpriteOutput {
public:
    GalleryCardOutput(SpriteInWriting& sprite, GalleryRecorder& gallery) : s_(sprite), gallery_(gallery) {}

    uint64_t Files() const override { return 0; }

    void AddFrame(SpriteFrame& frame) override {
        if (!frame.Written) return;
        std::vector<GalleryGroup>& groups = s_.Shown.Groups;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&frame](const GalleryGroup& g) { return g.Number == frame.Group; });
        if (it == groups.end()) it = groups.insert(groups.end(), GalleryGroup{frame.Group, 0, frame.Path, 0, 0});
        ++it->Frames;
        it->Width = std::max(it->Width, frame.Bitmap.Width());
        it->Height = std::max(it->Height, frame.Bitmap.Height());
    }

    void Finish(SpriteFolder /*folder*/) override {
        // Once the files are written: the gallery looks them up.
        s_.Writer.After([&gallery = gallery_, shown = std::move(s_.Shown), previews = std::move(s_.ShownPreviews), &paths = s_.Paths] {
            gallery.AddSprite(shown, previews, paths);
        });
    }

private:
    SpriteInWriting& s_;
    GalleryRecorder& gallery_;
};

}  // namespace

std::unique_ptr<SpriteOutput> MakeGalleryCardOutput(SpriteInWriting& sprite) {
    GalleryRecorder* gallery = sprite.Writer.Gallery();
    if (!gallery) return nullptr;
    return std::make_unique<GalleryCardOutput>(sprite, *gallery);
}

}  // namespace tovrel
