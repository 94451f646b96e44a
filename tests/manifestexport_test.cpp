// The export's manifests: off by default; with the key or --manifest one
// sprite.json in each sprite's own folder that reads back as the sprite and
// its files; a sprite without a folder of its own gets none, and a warning.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/configuration.h"
#include "def/kvdef.h"
#include "def/spritemanifest.h"
#include "jobs/exportjobs.h"
#include "pack/defpacker.h"
#include "support/jobs_support.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodwriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using Strings = std::vector<std::string>;

std::vector<uint8_t> Sprite(const std::string& frame) {
    writers::DefSprite s;
    s.Palette = writers::TestPalette();
    writers::DefFrame f;
    f.Name = frame;
    f.FullWidth = 8;
    f.FullHeight = 6;
    f.Width = 4;
    f.Height = 3;
    f.LeftMargin = 2;
    f.TopMargin = 1;
    f.Pixels = tt::TestPicture(4, 3, 1);
    s.Groups.push_back({4, {f}});
    return writers::WriteDef(s);
}

class ManifestExport : public ::testing::Test {
protected:
    void SetUp() override {
        writers::WriteLod(dir / "game/data/h3sprite.lod", {{"walker.def", Sprite("step.pcx"), true},
                                                           {"adef", Sprite("x.pcx"), false}});  // no folder of its own
        tt::PointAtInstallation(state, dir.Path());
    }
    tt::TempDir dir;
    ProgramState state;
    tt::RecordingFrontEnd frontEnd;
};

TEST_F(ManifestExport, OffByDefault) {
    ASSERT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Done);
    EXPECT_EQ(tt::ListTree(dir / "out"), (Strings{"h3sprite/walker/step.bmp", "h3sprite/x.bmp"}));
    EXPECT_EQ(frontEnd.warnings, Strings{});
}

TEST_F(ManifestExport, OneManifestInTheSpritesOwnFolder) {
    state.Manifest = true;
    state.Format = OutputFormat::Png;
    state.Alpha[2] = 99;
    ASSERT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Done);
    EXPECT_EQ(tt::ListTree(dir / "out"), (Strings{"h3sprite/walker/sprite.json", "h3sprite/walker/step.png", "h3sprite/x.png"}));
    const std::vector<uint8_t> json = tt::ReadFileBytes(dir / "out/h3sprite/walker/sprite.json");
    TKvDefWrapper sprite{TByteDynArray(Sprite("step.pcx"))};
    TSpriteManifest expected = DescribeSprite(sprite, "walker.def");
    expected.Format = "png";
    expected.Alpha = state.Alpha;
    expected.Groups[0].Frames[0].File = "step.png";
    EXPECT_EQ(ParseSpriteManifest(json), expected);
    ASSERT_EQ(frontEnd.warnings.size(), 1u);
    EXPECT_NE(frontEnd.warnings[0].find("sprite \"adef\" gets no manifest: it has no folder of its own"),
              std::string::npos)
        << frontEnd.warnings[0];
}

// Frame names in Windows-1252 (and the sprite's): the manifest holds their
// characters and their bytes, and packing the folder back gives the sprite
// byte for byte (frames of encoding 0, whose bytes only their pixels decide).
class ManifestNames : public ::testing::TestWithParam<OutputFormat> {};

TEST_P(ManifestNames, ExportAndPackBackGiveTheSameSprite) {
    tt::TempDir dir;
    writers::DefSprite s;
    s.Palette = writers::TestPalette();
    for (const std::string name : {"caf\xE9.pcx", "\x80uro.pcx", "na\xEFve.pcx"}) {
        writers::DefFrame f;
        f.Name = name;
        f.Encoding = 0;  // pixels as they are: the packer writes the very bytes the writer did
        f.FullWidth = f.Width = 4;
        f.FullHeight = f.Height = 3;
        f.Pixels = tt::TestPicture(4, 3, static_cast<int>(s.Groups.size()) + 1);
        s.Groups.push_back({static_cast<int32_t>(s.Groups.size()), {f}});
    }
    const std::vector<uint8_t> sprite = writers::WriteDef(s);
    writers::WriteLod(dir / "game/data/h3sprite.lod", {{"\xE9t\xE9.def", sprite, true}});
    ProgramState state;
    tt::PointAtInstallation(state, dir.Path());
    state.Manifest = true;
    state.Format = GetParam();
    tt::RecordingFrontEnd frontEnd;
    ASSERT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Done);
    EXPECT_EQ(frontEnd.warnings, Strings{});
    const std::string folder = dir / "out/h3sprite/\xE9t\xE9/";
    const TSpriteManifest manifest = ParseSpriteManifest(tt::ReadFileBytes(folder + "sprite.json"));
    EXPECT_EQ(manifest.Sprite, "\xE9t\xE9.def");
    EXPECT_EQ(manifest.Groups.at(0).Frames.at(0).Name, "caf\xE9.pcx");
    PackDef(folder, dir / "back.def", {});
    EXPECT_EQ(tt::ReadFileBytes(dir / "back.def"), sprite);
}

INSTANTIATE_TEST_SUITE_P(Formats, ManifestNames, ::testing::Values(OutputFormat::Bmp, OutputFormat::Png),
                         [](const auto& info) { return std::string(info.param == OutputFormat::Bmp ? "Bmp" : "Png"); });

// The key: 0 or 1, missing or empty 0; anything else the configuration error.
TEST(ManifestKey, ZeroOrOne) {
    for (const auto& [value, ok, on] : {std::tuple{"", true, false}, std::tuple{"0", true, false},
                                        std::tuple{"1", true, true}, std::tuple{"yes", false, false}}) {
        tt::TempDir dir;
        tt::WriteFileText(dir / "Tovrel.ini", std::string("[options]\r\nobjectslist=o.txt\r\nmanifest=") + value + "\r\n");
        tt::ScopedCurrentDir here(dir.Path());
        ProgramState state;
        state.ExeFolder = dir / "exe/";
        LoadConfiguration(state);
        EXPECT_EQ(state.ConfigOk, ok) << value;
        EXPECT_EQ(state.Manifest, on) << value;
        if (!ok) {
            EXPECT_EQ(state.ConfigProblem, "key \"manifest\" in Tovrel.ini is \"yes\", expected 0 or 1");
        }
    }
}

}  // namespace
}  // namespace tovrel
