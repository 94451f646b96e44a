// tovrel-cli's subcommands run as a user runs them: the first word names
// the subcommand, and only the first; what each prints and its exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lod/lod.h"
#include "support/game_support.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"
#include "writers/picturewriter.h"

#ifdef TOVREL_CLI_PATH

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using Strings = std::vector<std::string>;

std::vector<uint8_t> Sprite() {
    writers::DefSprite sprite;
    sprite.Palette = writers::TestPalette();
    writers::DefFrame frame;
    frame.Name = "a0.pcx";
    frame.FullWidth = frame.Width = 4;
    frame.FullHeight = frame.Height = 3;
    frame.Pixels = tt::TestPicture(4, 3, 1);
    sprite.Groups.push_back({0, {frame}});
    return writers::WriteDef(sprite);
}

std::vector<uint8_t> Image() {
    const auto palette = writers::TestPalette();
    return writers::LodImage8(2, 2, tt::TestPicture(2, 2, 2), palette);
}

// A game installation in dir/run (the current folder of the runs) and a
// folder of files to pack, dir/run/files.
class SubcommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        run = dir / "run/";
        scratch = dir / "scratch/";
        tt::WriteFileText(scratch + ".keep", "");
        tt::WriteFileText(run + "Tovrel.ini",
                          "[options]\r\nh3path=game\r\nspritelod=h3sprite.lod\r\nbitmaplod=h3bitmap.lod\r\n"
                          "objectslist=objects.txt\r\nlistsdir=lists\r\n");
        tt::WriteFileText(run + "objects.txt", "0\r\n");
        writers::WriteLod(run + "game/data/h3sprite.lod", {{"a.def", Sprite(), true}, {"readme.txt", {1, 2}, false}});
        writers::WriteLod(run + "game/data/h3bitmap.lod", {{"p.pcx", Image(), true}});
        tt::WriteFileBytes(run + "files/a.def", Sprite());
        tt::WriteFileBytes(run + "files/p.pcx", Image());
        tt::WriteFileBytes(run + "--store", {5});
        const auto palette = writers::TestPalette();
        tt::WriteFileBytes(run + "frames/walk.bmp", writers::WriteBmp(3, 2, std::vector<uint8_t>{0, 9, 9, 0, 1, 200}, palette));
        std::vector<uint8_t> cut = tt::ReadFileBytes(run + "game/data/h3sprite.lod");
        cut.pop_back();  // the last byte of readme.txt, the last entry's data
        tt::WriteFileBytes(run + "cut.lod", cut);
    }
    tt::ShellRun Cli(const Strings& args) { return tt::RunCli(run, args, scratch); }

    tt::TempDir dir;
    std::string run, scratch;
};

// One command line: its exit status, and words that its standard output and
// standard error hold.
struct CommandCase {
    std::string name;
    Strings args;
    int status;
    std::string out;  // a part of standard output ("" for any)
    std::string err;  // a part of standard error ("" for none at all)
};

class SubcommandLine : public SubcommandTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SubcommandLine, EndsWithItsStatusAndSaysWhy) {
    const CommandCase& c = GetParam();
    const tt::ShellRun r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    if (c.err.empty())
        EXPECT_EQ(r.err, "");
    else
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubcommandLine,
    ::testing::Values(
        CommandCase{"PackLodMakesAnArchive", {"pack-lod", "files", "new.lod"}, 0, "",
                    "tovrel-cli: note: wrote \""},
        CommandCase{"QuietSaysNothing", {"pack-lod", "--quiet", "files", "new.lod"}, 0, "", ""},
        // An option's value is the next word, whatever it looks like.
        CommandCase{"AFileNamedLikeAnOptionAsAValue",
                    {"pack-lod", "--update", "game/data/h3bitmap.lod", "--add", "--store"}, 0, "",
                    "1 copied as they stood"},
        CommandCase{"AFolderNamedLikeAnOptionAfterTheEnd", {"pack-lod", "--", "--store", "x.lod"}, 1, "",
                    "tovrel-cli: the folder \""},
        CommandCase{"HelpOfASubcommand", {"pack-lod", "--help"}, 0, "Usage: tovrel-cli pack-lod ", ""},
        CommandCase{"UnknownOptionOfASubcommand", {"pack-lod", "--fast", "files", "x.lod"}, 2, "",
                    "tovrel-cli: pack-lod: unknown option '--fast'"},
        CommandCase{"TooManyWords", {"pack-lod", "files", "x.lod", "y.lod"}, 2, "", "too many arguments"},
        CommandCase{"AFailureSaysWhyOnOneLine", {"pack-lod", "missing", "x.lod"}, 1, "",
                    "tovrel-cli: the folder \""},
        // A subcommand only as the first word: after an option or "--" the
        // word is an entry of the jobs, as it always was.
        CommandCase{"SubcommandWordAfterTheEndOfOptionsIsAnEntry", {"--", "pack-lod"}, 2, "",
                    "tovrel-cli: unknown entry 'pack-lod'"},
        CommandCase{"SubcommandWordAfterAnOptionIsAnEntry", {"--quiet", "pack-lod"}, 2, "",
                    "'pack-lod' is a subcommand only as the first word"},
        CommandCase{"PackDefWithoutAManifest", {"pack-def", "frames", "x.def"}, 0, "",
                    "1 group, 1 frame, 859 bytes; without a sprite.json, as one group of every picture"},
        CommandCase{"PackDefOfAnEncodingThatIsNone", {"pack-def", "--encoding", "4", "frames", "x.def"}, 2, "",
                    "tovrel-cli: pack-def: option '--encoding' needs 0, 1, 2 or 3"},
        CommandCase{"PackImage", {"pack-image", "frames/walk.bmp", "walk.pcx"}, 0, "",
                    "an image of 3 x 2 pixels, 8 bits"},
        CommandCase{"PackLodUpdateAndFolderAtOnce", {"pack-lod", "--update", "x.lod", "files", "y.lod"}, 2, "",
                    "these arguments do not go together"},
        CommandCase{"ListNamesEveryEntry", {"list", "game/data/h3sprite.lod"}, 0, "readme.txt\tother\t2\t2\tstored\n", ""},
        CommandCase{"ListOfACutArchiveTellsWhatItHolds", {"list", "cut.lod"}, 0, "readme.txt\tother\t2\t1\tstored\n", ""},
        CommandCase{"ListOfNoArchive", {"list", "objects.txt"}, 1, "", "is no LOD archive"},
        CommandCase{"InfoOfASprite", {"info", "game/data/h3sprite.lod", "A.DEF"}, 0,
                    "kind\tsprite\n", "" },
        CommandCase{"InfoOfAnImage", {"info", "game/data/h3bitmap.lod", "p.pcx"}, 0, "image\t2 x 2\t8 bits\n", ""},
        CommandCase{"InfoOfAMissingEntry", {"info", "game/data/h3bitmap.lod", "x.pcx"}, 1, "",
                    "holds no entry \"x.pcx\": tovrel-cli list ARCHIVE names its entries"},
        CommandCase{"InfoOfADamagedSprite", {"info", "game/data/h3sprite.lod", "readme.txt"}, 0, "kind\tother\n", ""},
        CommandCase{"EntriesStillRun", {"--quiet", "--root", "out", "WholeH3bitmaplod"}, 0, "Tovrel - done !\n", ""}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(SubcommandTest, InfoTellsEveryFrame) {
    const tt::ShellRun r = Cli({"info", "game/data/h3sprite.lod", "a.def"});
    // The stored size as list gives it: the fourth field of the entry's line.
    std::string line = tt::TextLines(Cli({"list", "game/data/h3sprite.lod"}).out).at(0);
    for (int field = 0; field < 3; ++field) line = line.substr(line.find('\t') + 1);
    const std::string stored = line.substr(0, line.find('\t'));
    EXPECT_LT(std::stoi(stored), static_cast<int>(Sprite().size()));
    EXPECT_EQ(r.out, "entry\ta.def\nkind\tsprite\nsize\t" + std::to_string(Sprite().size()) + "\nstored\t" + stored +
                         "\ncompressed\tyes\ngroups\t1\nframes\t1\ngroup\t0\t1 frames\n"
                         "frame\ta0.pcx\tencoding 1\tfull 4 x 3\t4 x 3 at 0, 0\n");
}

TEST_F(SubcommandTest, JsonOfListAndInfo) {
    const nlohmann::json list = nlohmann::json::parse(Cli({"list", "--json", "game/data/h3sprite.lod"}).out);
    ASSERT_EQ(list["entries"].size(), 2u);
    EXPECT_EQ(list["entries"][0]["name"], "a.def");
    EXPECT_EQ(list["entries"][0]["kind"], "sprite");
    EXPECT_EQ(list["entries"][0]["compressed"], true);
    EXPECT_EQ(list["entries"][1], (nlohmann::json{{"name", "readme.txt"}, {"kind", "other"}, {"size", 2}, {"stored", 2},
                                                   {"compressed", false}}));
    const nlohmann::json info = nlohmann::json::parse(Cli({"info", "--json", "game/data/h3sprite.lod", "a.def"}).out);
    const nlohmann::json& frame = info["sprite"]["groups"][0]["frames"][0];
    EXPECT_EQ(frame["name"], "a0.pcx");
    EXPECT_EQ(frame["width"], 4);
    EXPECT_EQ(frame["encoding"], 1);
    const nlohmann::json image = nlohmann::json::parse(Cli({"info", "--json", "game/data/h3bitmap.lod", "p.pcx"}).out);
    EXPECT_EQ(image["image"], (nlohmann::json{{"width", 2}, {"height", 2}, {"bits", 8}}));
}

TEST_F(SubcommandTest, PackLodGivesAnArchiveTheReaderOpens) {
    ASSERT_EQ(Cli({"pack-lod", "--store", "files", "new.lod"}).status, 0);
    TLOD lod;
    lod.FileName = run + "new.lod";
    ASSERT_TRUE(lod.Open());
    ASSERT_EQ(lod.Count(), 2);
    lod.ExtractFileByName("P.PCX");
    EXPECT_EQ(std::vector<uint8_t>(lod.Buffer.Span().begin(), lod.Buffer.Span().end()), Image());
}

}  // namespace
}  // namespace tovrel

#endif  // TOVREL_CLI_PATH
