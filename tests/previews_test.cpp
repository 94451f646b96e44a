// Animated previews written by the sprite jobs: one APNG per group that has
// frames, beside the sprite's folder, every frame as its BMP shows it (read
// back by the tests' own decoder); none for a sprite without a folder of its
// own, or whose previews would be absurdly large; never in place of a sheet
// or a frame of the same run, nor those in place of a preview. And the key
// "previews", the key "frametime" and the option --previews.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "jobs/exportjobs.h"
#include "support/game_support.h"
#include "support/jobs_support.h"
#include "support/preview_support.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodwriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using Strings = std::vector<std::string>;

writers::DefFrame Picture(const std::string& name, int32_t fullWidth, int32_t fullHeight, int32_t width,
                          int32_t height, int32_t left, int32_t top, int seed) {
    return writers::PlacedFrame(name, 1, fullWidth, fullHeight, width, height, left, top,
                                tt::TestPicture(width, height, seed));
}

// Group 0: a frame, the same again (sharing its data), another full size,
// and that one with one pixel changed; group 1 empty; group 2 one frame.
std::vector<uint8_t> WalkerSprite() {
    writers::DefSprite s;
    s.Palette = writers::TestPalette();
    s.Groups.resize(3);
    auto& g = s.Groups[0].Frames;
    g.push_back(Picture("stand.pcx", 8, 6, 4, 3, 2, 1, 1));
    g.push_back(Picture("again.pcx", 8, 6, 4, 3, 2, 1, 1));
    g.back().SharesDataOf = 0;
    g.push_back(Picture("wide.pcx", 11, 4, 9, 4, 2, 0, 2));
    g.push_back(g.back());
    g.back().Name = "dot.pcx";
    g.back().Pixels[2 * 9 + 5] = 77;
    s.Groups[2].Frames.push_back(Picture("one.pcx", 5, 5, 5, 5, 0, 0, 3));
    return writers::WriteDef(s);
}

std::vector<uint8_t> OneFrameSprite(const std::string& frame, int32_t fullWidth = 6, int32_t fullHeight = 4) {
    writers::DefSprite s;
    s.Palette = writers::TestPalette();
    s.Groups.push_back({0, {Picture(frame, fullWidth, fullHeight, 3, 2, 1, 1, 4)}});
    return writers::WriteDef(s);
}

class PreviewJobs : public ::testing::Test {
protected:
    void SetUp() override {
        tt::PointAtInstallation(state, dir.Path());
        state.Previews = true;
        state.FrameTime = 250;
    }
    void WriteArchive(const std::vector<writers::LodWriterEntry>& entries) {
        writers::WriteLod(dir / "game/data/h3sprite.lod", entries);
    }
    // The entries exported in the order given, by the list "order.sll"
    // (the archive's index is sorted): its files go to out/order/.
    JobOutcome ExportInOrder(const std::vector<writers::LodWriterEntry>& entries) {
        WriteArchive(entries);
        std::string lines;
        for (const writers::LodWriterEntry& e : entries) lines += e.name + "\r\n";
        tt::WriteFileText(dir / "lists/order.sll", lines);
        state.ListFileNames = {"order.sll"};
        return ExportSpriteLod(state, frontEnd, 0);
    }
    tt::TempDir dir;
    ProgramState state;
    tt::RecordingFrontEnd frontEnd;
};

// The walker's previews in a folder of runs: group 0 on a canvas of 11 x 6,
// its repeated frame one pixel, its changed pixel that pixel; group 2 one
// frame; no preview of the empty group 1.
void ExpectWalkerPreviews(const std::string& parent) {
    const std::string folder = parent + "walker/";
    const tt::PreviewFacts facts = tt::ExpectPreviewShowsBmps(
        parent + "walker-0.png",
        {folder + "stand.bmp", folder + "again.bmp", folder + "wide.bmp", folder + "dot.bmp"}, 250);
    EXPECT_EQ(facts.width, 11u);
    EXPECT_EQ(facts.height, 6u);
    if (facts.controls.size() == 4) {
        EXPECT_EQ(facts.controls[1].width * facts.controls[1].height, 1u);  // the same picture again
        EXPECT_EQ(facts.controls[3].x, 2u + 5u);                           // the one pixel changed
        EXPECT_EQ(facts.controls[3].y, 2u);
        EXPECT_EQ(facts.controls[3].width * facts.controls[3].height, 1u);
    }
    tt::ExpectPreviewShowsBmps(parent + "walker-2.png", {folder + "one.bmp"}, 250);
    EXPECT_FALSE(tt::PathExists(parent + "walker-1.png"));
}

TEST_F(PreviewJobs, SpriteArchiveAndMapObjectsWriteOnePreviewPerGroup) {
    WriteArchive({{"walker.def", WalkerSprite(), true}});
    ASSERT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Done);
    ExpectWalkerPreviews(dir / "out/h3sprite/");

    TMapObject object;
    object.Name = "walker.def";
    object.TypeNo = 5;
    state.MapObjects = {object};
    state.ObjectsCount = 1;
    state.ListsFacts.CountLine = "1";
    state.ListsFacts.ObjectLines = 1;
    state.TypeNames[5] = "Monsters";
    ASSERT_EQ(ExportMapObjects(state, frontEnd), JobOutcome::Done);
    ExpectWalkerPreviews(dir / "out/mapobjects/Monsters/");
    EXPECT_EQ(frontEnd.warnings, Strings{});
    // Counted with the frames: 5 frames and 2 previews each run.
    ASSERT_EQ(frontEnd.notes.size(), 2u);
    EXPECT_NE(frontEnd.notes[0].find("wrote 7 files"), std::string::npos) << frontEnd.notes[0];
    EXPECT_NE(frontEnd.notes[1].find("wrote 7 files"), std::string::npos) << frontEnd.notes[1];
}

TEST_F(PreviewJobs, PngRunsWriteTheSamePreviews) {
    WriteArchive({{"walker.def", WalkerSprite(), false}});
    ASSERT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Done);
    const std::vector<uint8_t> bmpRun = tt::ReadFileBytes(dir / "out/h3sprite/walker-0.png");
    state.Format = OutputFormat::Png;
    ASSERT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Done);
    EXPECT_EQ(tt::ReadFileBytes(dir / "out/h3sprite/walker-0.png"), bmpRun);
    EXPECT_TRUE(tt::PathExists(dir / "out/h3sprite/walker/wide.png"));
}

TEST_F(PreviewJobs, NoneForASpriteWithoutAFolderOfItsOwn) {
    WriteArchive({{"adef", OneFrameSprite("x.pcx"), false}});
    ASSERT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Done);
    EXPECT_EQ(tt::ListTree(dir / "out"), Strings{"h3sprite/x.bmp"});
    ASSERT_EQ(frontEnd.warnings.size(), 1u);
    EXPECT_EQ(frontEnd.warnings[0].rfind("sprite \"adef\" gets no previews: it has no folder of its own", 0), 0u)
        << frontEnd.warnings[0];
}

struct AbsurdCase {
    const char* name;
    int32_t tallWidth;  // a frame this wide and 1 high, and one 1 wide and this high
    std::string warning;
    friend void PrintTo(const AbsurdCase& c, std::ostream* os) { *os << c.name; }
};

class AbsurdPreviews : public PreviewJobs, public ::testing::WithParamInterface<AbsurdCase> {};

// Frames of one row and one column make a canvas of their width squared:
// past the canvas limit, or within it but past the sprite's output limit.
// The frames are written all the same.
TEST_P(AbsurdPreviews, AreLeftOutWithAWarning) {
    const int32_t side = GetParam().tallWidth;
    writers::DefSprite s;
    s.Palette = writers::TestPalette();
    s.Groups.push_back({0, {Picture("row.pcx", side, 1, 1, 1, 0, 0, 1), Picture("column.pcx", 1, side, 1, 1, 0, 0, 2)}});
    WriteArchive({{"huge.def", writers::WriteDef(s), false}});
    ASSERT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Done);
    EXPECT_EQ(tt::ListTree(dir / "out"), (Strings{"h3sprite/huge/column.bmp", "h3sprite/huge/row.bmp"}));
    ASSERT_EQ(frontEnd.warnings.size(), 1u);
    EXPECT_EQ(frontEnd.warnings[0].rfind("sprite \"huge.def\" gets no previews: " + GetParam().warning, 0), 0u)
        << frontEnd.warnings[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AbsurdPreviews,
    ::testing::Values(AbsurdCase{"CanvasPastItsLimit", 8193,
                                 "the frames of group 0 would make a canvas of 8193 x 8193 pixels, more than 67108864"},
                      AbsurdCase{"BytesPastTheSpritesLimit", 8192, "they could take "}),
    [](const auto& info) { return std::string(info.param.name); });

struct CollisionCase {
    const char* name;
    std::vector<writers::LodWriterEntry> entries;  // in the archive's order
    OutputFormat format;
    bool sheets;
    std::string warning;  // starts with it
    Strings files;
    friend void PrintTo(const CollisionCase& c, std::ostream* os) { *os << c.name; }
};

class PreviewCollisions : public PreviewJobs, public ::testing::WithParamInterface<CollisionCase> {};

// Sprite "abcde" group 0's preview "abcde-0.png" against the sheet of a
// sprite "abcde-0", or against a frame "abcde-0" of a sprite without a folder
// of its own: whichever comes later is not written, and a warning says so.
TEST_P(PreviewCollisions, TheLaterFileIsNotWritten) {
    const CollisionCase& c = GetParam();
    state.Format = c.format;
    state.Sheets = c.sheets;
    EXPECT_EQ(ExportInOrder(c.entries), JobOutcome::DoneNotWritten);
    EXPECT_EQ(tt::ListTree(dir / "out"), c.files);
    const std::vector<std::string> mine = [&] {
        Strings w;
        for (const std::string& line : frontEnd.warnings)
            if (line.find("would replace") != std::string::npos) w.push_back(line);
        return w;
    }();
    ASSERT_EQ(mine.size(), 1u) << ::testing::PrintToString(frontEnd.warnings);
    EXPECT_EQ(mine[0].rfind(c.warning, 0), 0u) << mine[0];
    EXPECT_NE(mine[0].find("so it was not written"), std::string::npos) << mine[0];
}

const writers::LodWriterEntry kAbcde{"abcde.def", OneFrameSprite("f.pcx"), false};
const writers::LodWriterEntry kAbcde0{"abcde-0.def", OneFrameSprite("g.pcx"), false};
const writers::LodWriterEntry kLoose{"adef", OneFrameSprite("abcde-0.pcx"), false};
const writers::LodWriterEntry kLooseAsSheet{"adef", OneFrameSprite("abcde.pcx"), false};
const writers::LodWriterEntry kAbcdeAnim{"abcde.anim.def", OneFrameSprite("h.pcx"), false};

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewCollisions,
    ::testing::Values(
        CollisionCase{"SheetAfterPreview", {kAbcde, kAbcde0}, OutputFormat::Bmp, true, "the sheet \"",
                      {"order/abcde-0-0.png", "order/abcde-0.png", "order/abcde-0/g.bmp", "order/abcde.anim.json",
                       "order/abcde.json", "order/abcde.png", "order/abcde/f.bmp"}},
        CollisionCase{"PreviewAfterSheet", {kAbcde0, kAbcde}, OutputFormat::Bmp, true, "the preview \"",
                      {"order/abcde-0-0.png", "order/abcde-0.anim.json", "order/abcde-0.json", "order/abcde-0.png",
                       "order/abcde-0/g.bmp", "order/abcde.anim.json", "order/abcde.json", "order/abcde.png",
                       "order/abcde/f.bmp"}},
        CollisionCase{"LooseFrameAfterPreview", {kAbcde, kLoose}, OutputFormat::Png, false, "the frame \"",
                      {"order/abcde-0.png", "order/abcde/f.png"}},
        // Sheets against loose frames, whose folder's path ends in two separators.
        CollisionCase{"LooseFrameAfterSheet", {kAbcde, kLooseAsSheet}, OutputFormat::Png, true, "the frame \"",
                      {"order/abcde-0.png", "order/abcde.anim.json", "order/abcde.json", "order/abcde.png",
                       "order/abcde/f.png"}},
        CollisionCase{"PreviewAfterLooseFrame", {kLoose, kAbcde}, OutputFormat::Png, false, "the preview \"",
                      {"order/abcde-0.png", "order/abcde/f.png"}},
        // The animations of sprite "abcde" are named as the atlas of sprite "abcde.anim".
        CollisionCase{"SheetAfterAnotherSpritesSheet", {kAbcdeAnim, kAbcde}, OutputFormat::Bmp, true,
                      "the sheet \"",
                      {"order/abcde-0.png", "order/abcde.anim-0.png", "order/abcde.anim.anim.json", "order/abcde.anim.json",
                       "order/abcde.anim.png", "order/abcde.anim/h.bmp", "order/abcde/f.bmp"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Which file of a collision was written: the preview (an APNG) or the other.
TEST_F(PreviewJobs, TheFileWrittenFirstStays) {
    state.Sheets = true;
    ExportInOrder({kAbcde0, kAbcde});
    EXPECT_FALSE(tt::DecodeApng(tt::ReadFileBytes(dir / "out/order/abcde-0.png")).animated);  // the sheet
    // A new run knows nothing of the last one's files: its preview replaces
    // the old sheet, and its sheet, written later, is held back.
    ExportInOrder({kAbcde, kAbcde0});
    EXPECT_TRUE(tt::DecodeApng(tt::ReadFileBytes(dir / "out/order/abcde-0.png")).animated);
}

#ifdef TOVREL_CLI_PATH

struct SettingCase {
    const char* name;
    std::string keys;  // lines added to the options section
    Strings args;      // before the entry
    int status;
    std::string errorLine;  // all of standard error; "" for nothing
    int frameTime;          // 0: no preview expected
    friend void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }
};

class PreviewSettings : public ::testing::TestWithParam<SettingCase> {
protected:
    void SetUp() override {
        writers::WriteLod(dir / "run/game/data/h3sprite.lod", {{"a0.def", OneFrameSprite("f.pcx"), false}});
        tt::WriteFileText(dir / "run/objects.txt", "0\r\n");
        tt::WriteFileText(dir / "scratch/.keep", "");
    }
    tt::TempDir dir;
};

TEST_P(PreviewSettings, WriteWhatTheKeysAndOptionSay) {
    const SettingCase& c = GetParam();
    const tt::ShellRun r = tt::RunSpriteArchiveJob(dir, c.keys, c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.err, c.errorLine);
    const std::string preview = dir / "root/h3sprite/a0-0.png";
    EXPECT_EQ(tt::PathExists(preview), c.frameTime > 0);
    if (c.frameTime > 0) tt::ExpectPreviewShowsBmps(preview, {dir / "root/h3sprite/a0/f.bmp"}, c.frameTime);
}

std::string FrameTimeError(const std::string& value) {
    return "tovrel-cli: key \"frametime\" in Tovrel.ini is \"" + value +
           "\", expected a number of milliseconds from 10 to 10000\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewSettings,
    ::testing::Values(
        SettingCase{"NoKeys", "", {}, 0, "", 0},
        SettingCase{"PreviewsZero", "previews=0\r\n", {}, 0, "", 0},
        SettingCase{"PreviewsEmpty", "previews=\r\n", {}, 0, "", 0},
        SettingCase{"PreviewsOne", "previews=1\r\n", {}, 0, "", 100},
        SettingCase{"PreviewsInvalid", "previews=yes\r\n", {}, 3,
                    "tovrel-cli: key \"previews\" in Tovrel.ini is \"yes\", expected 0 or 1\n", 0},
        SettingCase{"OptionOverridesZero", "previews=0\r\n", {"--previews"}, 0, "", 100},
        SettingCase{"OptionDoesNotMendAnInvalidKey", "previews=2\r\n", {"--previews"}, 3,
                    "tovrel-cli: key \"previews\" in Tovrel.ini is \"2\", expected 0 or 1\n", 0},
        SettingCase{"FrameTimeEmpty", "previews=1\r\nframetime=\r\n", {}, 0, "", 100},
        SettingCase{"FrameTimeLeast", "previews=1\r\nframetime=10\r\n", {}, 0, "", 10},
        SettingCase{"FrameTimeMost", "previews=1\r\nframetime=10000\r\n", {}, 0, "", 10000},
        SettingCase{"FrameTimeLeadingZeros", "frametime=0040\r\n", {"--previews"}, 0, "", 40},
        SettingCase{"FrameTimeTooShort", "previews=1\r\nframetime=9\r\n", {}, 3, FrameTimeError("9"), 0},
        SettingCase{"FrameTimeTooLong", "previews=1\r\nframetime=10001\r\n", {}, 3, FrameTimeError("10001"), 0},
        SettingCase{"FrameTimeJunk", "frametime=fast\r\n", {}, 3, FrameTimeError("fast"), 0},
        SettingCase{"FrameTimeSigned", "frametime=+100\r\n", {}, 3, FrameTimeError("+100"), 0},
        SettingCase{"FrameTimeWithoutPreviews", "frametime=500\r\n", {}, 0, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

#endif  // TOVREL_CLI_PATH

}  // namespace
}  // namespace tovrel
