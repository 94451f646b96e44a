// The sprite's sheet beside its folder: every frame trimmed into one PNG
// picture, with the atlas (".json") and the animations (".anim.json"). A
// sprite without a folder of its own, or whose frames make too large a
// picture, gets none, and a warning says why.
#include <memory>
#include <optional>

#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "def/kvdef.h"
#include "output/outputpaths.h"
#include "output/outputwriter.h"
#include "output/spriteoutput.h"
#include "output/spritesheet.h"
#include "platform/files.h"

namespace tovrel {
namespace {

// The sheet the sprite's frames will make, from their headers alone; a frame
// whose header cannot be read takes no place (drawing it raises in turn).
TSheetPlan PlanSheet(TKvDefWrapper& sprite) {
    std::vector<TSheetPlanFrame> frames;
    frames.reserve(static_cast<size_t>(sprite.FramesCount()));
    for (int32_t f = 0; f < sprite.FramesCount(); ++f) {
        try {
            frames.push_back(TSpriteSheet::PlanFrame(sprite.GroupOfFrame(f), sprite.FrameHeader(f)));
        } catch (const Exception&) {
            frames.push_back(TSheetPlanFrame{sprite.GroupOfFrame(f), 0, 0});
        }
    }
    return TSpriteSheet::Plan(frames);
}

class SheetOutput final : public SpriteOutput {
public:
    explicit SheetOutput(SpriteInWriting& sprite) : s_(sprite) {}

    int64_t Plan() override {
        if (s_.Sprite.FramesCount() == 0) return 0;
        if (s_.Target.SheetBase.empty()) {
            s_.Reporter.Warn(s_.At() + s_.Target.NoSheet);
            return 0;
        }
        const TSheetPlan plan = PlanSheet(s_.Sprite);
        if (plan.Pixels() > TSpriteSheet::kMaxSheetPixels) {
            // Too large for one picture: the frames are written all the same.
            s_.Reporter.Warn(s_.At() + "gets no sheet: its frames would make a picture of " +
                             std::to_string(plan.Width) + " x " + std::to_string(plan.Height) + " pixels, more than " +
                             std::to_string(TSpriteSheet::kMaxSheetPixels));
            return 0;
        }
        sheet_.emplace(plan);
        return plan.RgbaBytes();
    }

    uint64_t Files() const override { return sheet_ ? 1 : 0; }

    void AddFrame(SpriteFrame& frame) override {
        if (!sheet_) return;
        colours_ = &s_.Colours(frame.Bitmap);
        try {
            sheet_->AddFrame(frame.Name, frame.Group, s_.Sprite.FrameHeader(frame.Index), frame.Bitmap);
        } catch (const EOutOfMemory&) {
            // Too large for one picture: the frames are written all the same.
            s_.Reporter.Warn(s_.At() + "gets no sheet: its frames would make a picture of more than " +
                             std::to_string(TSpriteSheet::kMaxSheetPixels) + " pixels");
            sheet_.reset();
        }
    }

    void Finish(SpriteFolder folder) override {
        if (!sheet_ || folder == SpriteFolder::NotTried) return;
        if (folder == SpriteFolder::Missing) {
            ++s_.Count.NotWritten;
            return;
        }
        if (!colours_) return;  // no frame was added
        const std::string& owner = s_.Target.SheetBase;
        const std::string picture = owner + ".png";
        const std::string json = owner + kSheetAtlasSuffix;
        const std::string animations = owner + kSheetAnimationSuffix;
        // A frame of this run (or another sprite's sheet) with one of these names is never replaced.
        if (const std::optional<SharedFile> other = s_.Writer.Claim({picture, json, animations}, SharedFile::Sheet, owner)) {
            s_.Reporter.Warn("the sheet \"" + PathForMessage(picture) + "\" of " + s_.At() + "would replace " +
                             std::string(SharedFileText(*other)) + " written before, so it was not written");
            ++s_.Count.NotWritten;
            return;
        }
        TSheetMeta meta{"Tovrel", TOVREL_VERSION, FileNamePart(picture), std::nullopt};
        meta.ImageText = platform::FileNameAsUtf8(meta.Image);
        TSpriteSheet::JsonFiles texts = sheet_->Json(meta);
        std::vector<TextBeside> beside{{json, std::move(texts.Atlas)}, {animations, std::move(texts.Animations)}};
        s_.Writer.WriteSheet(picture, std::move(*sheet_), *colours_, s_.Paths, std::move(beside));
        sheet_.reset();
        s_.Count.Written += 3;
        s_.Shown.Sheet = picture;
        s_.Shown.SheetJson = json;
    }

private:
    SpriteInWriting& s_;
    std::optional<TSpriteSheet> sheet_;
    const TPngPalette* colours_ = nullptr;  // the sprite's, once a frame was added
};

}  // namespace

std::unique_ptr<SpriteOutput> MakeSheetOutput(SpriteInWriting& sprite) {
    if (!sprite.Settings.Sheets) return nullptr;
    return std::make_unique<SheetOutput>(sprite);
}

}  // namespace tovrel
