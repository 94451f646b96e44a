// The sprite's animated previews beside its folder: one APNG per group that
// has frames, written when its last frame is drawn. A sprite without a folder
// of its own gets none, nor one whose previews would be absurdly large; its
// frames are written all the same, and a warning says why. A preview never
// replaces a sheet or a loose frame of the run, nor they a preview.
#include <memory>
#include <optional>

#include "common/kvsysutils.h"
#include "def/kvdef.h"
#include "output/outputpaths.h"
#include "output/outputwriter.h"
#include "output/spriteoutput.h"
#include "output/spritepreviews.h"

namespace tovrel {
namespace {

class PreviewOutput final : public SpriteOutput {
public:
    explicit PreviewOutput(SpriteInWriting& sprite) : s_(sprite) {}

    int64_t Plan() override {
        if (s_.Sprite.FramesCount() == 0) return 0;
        if (s_.Target.SheetBase.empty()) {
            s_.Reporter.Warn(s_.At() + "gets no previews: it has no folder of its own (its name has four "
                             "characters or fewer, or its folder's path was cut at 255 characters)");
            return 0;
        }
        plan_ = PlanPreviews(s_.Sprite);
        if (!plan_.TooLarge.empty()) {
            // The frames are written all the same.
            s_.Reporter.Warn(s_.At() + "gets no previews: " + plan_.TooLarge);
            plan_ = {};
        }
        return plan_.Groups.empty() ? 0 : plan_.Bytes;
    }

    bool MayBeLeftOut() const override { return true; }
    void LeaveOut() override {
        // Without the previews the sprite may still be within its limit: then
        // only they are left out, as a sheet too large is.
        s_.Reporter.Warn(s_.At() + "gets no previews: they could take " + std::to_string(plan_.Bytes) +
                         " bytes, more than one sprite may write beside its frames");
        plan_ = {};
    }

    uint64_t Files() const override { return plan_.Groups.size(); }

    void AddFrame(SpriteFrame& frame) override {
        if (next_ >= plan_.Groups.size()) return;
        const PreviewGroup& g = plan_.Groups[next_];
        if (frame.Index == g.FirstFrame)
            s_.Writer.BeginPreview(g.Width, g.Height, g.Frames, s_.Settings.FrameTime, s_.Colours(frame.Bitmap));
        s_.Writer.AddPreviewFrame(frame.Bitmap);
        if (frame.Index != g.FirstFrame + g.Frames - 1) return;
        ++next_;
        const std::string preview = PreviewPath(s_.Target.SheetBase, g.Group);
        if (const std::optional<SharedFile> taken = s_.Writer.Claim({preview}, SharedFile::Preview)) {
            s_.Reporter.Warn("the preview \"" + PathForMessage(preview) + "\" of " + s_.At() + "would replace " +
                             std::string(SharedFileText(*taken)) + " written before, so it was not written");
            ++s_.Count.NotWritten;
            return;
        }
        s_.Writer.WritePreview(preview, s_.Paths);
        ++s_.Count.Written;
        s_.ShownPreviews[g.Group] = preview;
    }

    void Finish(SpriteFolder folder) override {
        if (folder == SpriteFolder::Missing) s_.Count.NotWritten += plan_.Groups.size();
    }

private:
    SpriteInWriting& s_;
    PreviewPlan plan_;
    size_t next_ = 0;  // the group whose preview the next frame belongs to
};

}  // namespace

std::unique_ptr<SpriteOutput> MakePreviewOutput(SpriteInWriting& sprite) {
    if (!sprite.Settings.Previews) return nullptr;
    return std::make_unique<PreviewOutput>(sprite);
}

}  // namespace tovrel
