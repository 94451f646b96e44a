// A kind of output of a sprite is one class and one row of the kinds table:
// a stand-in kind, added from here alone, is planned from the frame headers,
// counted in the sprite's output bound, fed every frame beside the table's
// kinds and finished, and its file lies beside the others.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "def/kvdef.h"
#include "output/outputwriter.h"
#include "output/spriteoutputs.h"
#include "platform/files.h"
#include "support/test_support.h"
#include "writers/defwriter.h"

namespace tovrel {
namespace {

using testing::TempDir;

// Collects every report.
class Reports final : public JobReporter {
public:
    void SetCaption(const std::string&) override {}
    void Report(const Diagnostic& diagnostic) override { lines.push_back(diagnostic.Text); }
    std::vector<std::string> lines;
};

// What the stand-in was asked to write, planned from the headers alone.
struct StandInPlan {
    int64_t Bytes = 0;
    bool MayBeLeftOut = false;
};

// The stand-in kind: a text file beside the sprite's folder naming each
// frame as it was fed, with its group and whether its file was written.
class FrameListOutput final : public SpriteOutput {
public:
    FrameListOutput(SpriteInWriting& sprite, StandInPlan plan) : s_(sprite), plan_(plan) {}

    int64_t Plan() override {
        for (int32_t f = 0; f < s_.Sprite.FramesCount(); ++f) headers_ += s_.Sprite.FrameHeader(f).FullWidth;
        return plan_.Bytes;
    }
    bool MayBeLeftOut() const override { return plan_.MayBeLeftOut; }
    void LeaveOut() override {
        s_.Reporter.Warn(s_.At() + "gets no frame list");
        left_ = true;
    }
    uint64_t Files() const override { return left_ ? 0 : 1; }
    void AddFrame(SpriteFrame& frame) override {
        text_ += frame.Name + " " + std::to_string(frame.Group) + (frame.Written ? " written\n" : " not written\n");
    }
    void Finish(SpriteFolder folder) override {
        if (left_ || folder != SpriteFolder::There) return;
        text_ += "widths " + std::to_string(headers_) + "\n";
        const std::string path = s_.Target.SheetBase + ".frames.txt";
        s_.Writer.WriteInTurn(path, std::span(reinterpret_cast<const uint8_t*>(text_.data()), text_.size()), s_.Paths);
        ++s_.Count.Written;
    }

private:
    SpriteInWriting& s_;
    StandInPlan plan_;
    int64_t headers_ = 0;  // the frames' full widths, summed from their headers
    std::string text_;
    bool left_ = false;
};

// Its maker: a row is a plain function, so the plan is in its type.
template <int64_t Bytes, bool MayBeLeftOut>
std::unique_ptr<SpriteOutput> MakeFrameListOutput(SpriteInWriting& sprite) {
    return std::make_unique<FrameListOutput>(sprite, StandInPlan{Bytes, MayBeLeftOut});
}

// The table's kinds and the stand-in's row after them.
std::vector<MakeSpriteOutput> KindsWithStandIn(MakeSpriteOutput standIn) {
    std::vector<MakeSpriteOutput> kinds(SpriteOutputKinds().begin(), SpriteOutputKinds().end());
    kinds.push_back(standIn);
    return kinds;
}

constexpr int64_t kPastAnyLimit = int64_t{1} << 40;

// A sprite of two groups: two frames of 3 x 2, one of 5 x 4.
std::vector<uint8_t> TwoGroupSprite() {
    writers::DefSprite sprite;
    for (int i = 0; i < 256; ++i) sprite.Palette[3 * i] = static_cast<uint8_t>(i);
    const auto frame = [](std::string name, int32_t w, int32_t h) {
        writers::DefFrame f;
        f.Name = std::move(name);
        f.FullWidth = f.Width = w;
        f.FullHeight = f.Height = h;
        f.Pixels.assign(static_cast<size_t>(w * h), 9);
        return f;
    };
    sprite.Groups.push_back({0, {frame("walk0.pcx", 3, 2), frame("walk1.pcx", 3, 2)}});
    sprite.Groups.push_back({0, {frame("stand0.pcx", 5, 4)}});
    return writers::WriteDef(sprite);
}

struct Written {
    OutputCount Count;
    std::vector<std::string> Files;
    std::vector<std::string> Reports;
};

Written WriteWithStandIn(const TempDir& dir, OutputSettings settings, MakeSpriteOutput standIn) {
    settings.ExeFolder = dir.Path();
    TKvDefWrapper sprite{TByteDynArray(TwoGroupSprite())};
    OutputWriter writer(settings);
    const SpriteTarget target = writer.Paths().ArchiveSprite(writer.Paths().RunFolder("sprites.lod"), "hero.def");
    TBitmap bitmap;
    platform::PathCache paths;
    Reports reports;
    const std::vector<MakeSpriteOutput> kinds = KindsWithStandIn(standIn);
    Written written;
    written.Count = WriteSprite(sprite, -1, "hero.def", target, UnmadeFolder::SkipAndCount, settings, writer, bitmap,
                                paths, reports, kinds);
    writer.FinishRun(paths, reports);
    written.Files = testing::ListTree(dir.Path());
    written.Reports = reports.lines;
    return written;
}

TEST(OutputKinds, AStandInKindIsFedEveryFrameBesideTheTablesKinds) {
    TempDir dir;
    OutputSettings settings;
    settings.Format = OutputFormat::Png;
    settings.Sheets = true;
    const Written written = WriteWithStandIn(dir, settings, MakeFrameListOutput<64, false>);
    // Three frames, the sheet's three files, and the stand-in's list.
    EXPECT_EQ(written.Count.Written, 3u + 3u + 1u);
    EXPECT_EQ(written.Count.NotWritten, 0u);
    EXPECT_EQ(written.Files, (std::vector<std::string>{"sprites/hero.anim.json", "sprites/hero.frames.txt",
                                                        "sprites/hero.json", "sprites/hero.png",
                                                        "sprites/hero/stand0.png", "sprites/hero/walk0.png",
                                                        "sprites/hero/walk1.png"}));
    // Planned from every frame's header, fed every frame after the frames' own output.
    const std::vector<uint8_t> list = testing::ReadFileBytes(dir / "sprites/hero.frames.txt");
    EXPECT_EQ(std::string(list.begin(), list.end()),
              "walk0.pcx 0 written\nwalk1.pcx 0 written\nstand0.pcx 1 written\nwidths 11\n");
    EXPECT_TRUE(written.Reports.empty());
}

TEST(OutputKinds, AStandInKindsBytesCountInTheSpritesOutputBound) {
    OutputSettings settings;
    {
        // Past the limit and not to be left out: the sprite is refused before anything is written.
        TempDir dir;
        EXPECT_THROW(WriteWithStandIn(dir, settings, MakeFrameListOutput<kPastAnyLimit, false>), EDefInvalid);
        EXPECT_TRUE(testing::ListTree(dir.Path()).empty());
    }
    {
        // One that may be left out is, with its warning; the frames are written all the same.
        TempDir dir;
        const Written written = WriteWithStandIn(dir, settings, MakeFrameListOutput<kPastAnyLimit, true>);
        EXPECT_EQ(written.Count.Written, 3u);
        EXPECT_EQ(written.Files, (std::vector<std::string>{"sprites/hero/stand0.bmp", "sprites/hero/walk0.bmp",
                                                            "sprites/hero/walk1.bmp"}));
        EXPECT_EQ(written.Reports, (std::vector<std::string>{"sprite \"hero.def\" gets no frame list"}));
    }
}

}  // namespace
}  // namespace tovrel
