// tovrel-cli's subcommands run as a user runs them: the first word names
// the subcommand, and only the first; what each prints and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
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

// One group numbered 0 with one frame whose rectangle fills its 4 x 3 full size. The encoding is
// left at the writer's default, which the info cases below see as 1.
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

// The same sprite as above but for the frame's name, which lets a test put bytes outside ASCII
// inside the sprite and not just in the archive's index.
std::vector<uint8_t> SpriteOfFrame(const std::string& name) {
    writers::DefSprite sprite;
    sprite.Palette = writers::TestPalette();
    writers::DefFrame frame;
    frame.Name = name;
    frame.FullWidth = frame.Width = 4;
    frame.FullHeight = frame.Height = 3;
    frame.Pixels = tt::TestPicture(4, 3, 1);
    sprite.Groups.push_back({0, {frame}});
    return writers::WriteDef(sprite);
}

// A picture of 2 x 2 pixels with a palette, in the form an archive stores; info shows it as 8
// bits.
std::vector<uint8_t> Image() {
    const auto palette = writers::TestPalette();
    return writers::LodImage8(2, 2, tt::TestPicture(2, 2, 2), palette);
}

// A game installation in dir/run (the current folder of the runs) and a
// folder of files to pack, dir/run/files.
class SubcommandTest : public ::testing::Test {
protected:
    // The whole installation is written anew for each test and each parameter, so a case may
    // overwrite or add files without another one seeing it.
    void SetUp() override {
        // Both paths end in a slash because the tests add file names to them with a plain +.
        run = dir / "run/";
        scratch = dir / "scratch/";
        tt::WriteFileText(scratch + ".keep", "");
        tt::WriteFileText(run + "Tovrel.ini",
                          "[options]\r\nh3path=game\r\nspritelod=h3sprite.lod\r\nbitmaplod=h3bitmap.lod\r\n"
                          "objectslist=objects.txt\r\nlistsdir=lists\r\n");
        tt::WriteFileText(run + "objects.txt", "0\r\n");
        // The flag after the bytes says whether the entry is stored compressed: here a.def is and
        // readme.txt is not, so list has one of each to show.
        writers::WriteLod(run + "game/data/h3sprite.lod", {{"a.def", Sprite(), true}, {"readme.txt", {1, 2}, false}});
        writers::WriteLod(run + "game/data/h3bitmap.lod", {{"p.pcx", Image(), true}});
        tt::WriteFileBytes(run + "files/a.def", Sprite());
        tt::WriteFileBytes(run + "files/p.pcx", Image());
        // A file whose name is also an option of pack-lod. The cases use it to tell apart a word
        // taken as an option and one taken as a value.
        tt::WriteFileBytes(run + "--store", {5});
        const auto palette = writers::TestPalette();
        tt::WriteFileBytes(run + "frames/walk.bmp", writers::WriteBmp(3, 2, std::vector<uint8_t>{0, 9, 9, 0, 1, 200}, palette));
        std::vector<uint8_t> cut = tt::ReadFileBytes(run + "game/data/h3sprite.lod");
        // The index still claims 2 bytes for readme.txt while 1 is left, so list must show size 2
        // and stored 1 and still succeed.
        cut.pop_back();  // the last byte of readme.txt, the last entry's data
        tt::WriteFileBytes(run + "cut.lod", cut);

        // Names in Windows-1252 and with control bytes; entries whose index
        // claims far more than they hold (past what one extraction takes).
        std::vector<writers::LodWriterEntry> named = {
            {"caf\xE9.pcx", Image(), true},       {"a\nb\x1b.txt", {1}, false},
            {"fr\xE9.def", SpriteOfFrame("caf\xE9.pcx"), true}, {"huge.def", Sprite(), true},
            {"huge.pcx", Image(), true},          {"huge.txt", {1, 2}, false}, {"x\\y.txt", {3}, false}};
        // The archive is built in memory first, so that the sizes in its index can be changed
        // before it is written.
        std::vector<uint8_t> names = writers::BuildLod(named);
        for (size_t i = 0; i < named.size(); ++i) {
            // An index entry begins with its name, ended by a zero, which is why the bytes there
            // can be read as a C string. The size follows at offset 20, after 16 bytes of name and
            // 4 of data offset.
            const size_t at = writers::LodIndexEntryOffset(i);
            if (std::string(reinterpret_cast<const char*>(names.data() + at)).starts_with("huge"))
                for (size_t k = 0; k < 4; ++k) names[at + 20 + k] = k == 3 ? 0x7f : 0xff;  // 2^31 - 1 bytes
        }
        tt::WriteFileBytes(run + "names.lod", names);
        tt::WriteFileBytes(run + "a.def", Sprite());
        tt::WriteFileBytes(run + "p.pcx", Image());
        // The five entries cover both ways of storing, a name outside ASCII, mixed case, a long
        // run that compresses well and an entry with no bytes at all. Tests below count on there
        // being five, and on their sizes.
        writers::WriteLod(run + "round.lod", {{"a.def", Sprite(), true},
                                              {"p.pcx", Image(), false},
                                              {"caf\xE9.txt", {1, 2, 3}, true},
                                              {"Mixed.Case", std::vector<uint8_t>(100000, 7), true},
                                              {"empty.txt", {}, false}});
        // An archive that holds an entry with the archive's own file name, for the case in which
        // extracting would write over the file being read.
        writers::WriteLod(run + "self.lod", {{"self.lod", {1}, false}});
    }
    // Relative paths in the arguments are taken from the run folder, which is the current folder
    // of the program; scratch is kept apart from it so that a run's helper files do not mix with
    // the files under test.
    tt::ShellRun Cli(const Strings& args) { return tt::RunCli(run, args, scratch); }

    tt::TempDir dir;
    std::string run, scratch;
};

// One command line: its exit status, and words that its standard output and
// standard error hold.
struct CommandCase {
    // The two texts treat "" differently: an empty one for standard output accepts whatever was
    // printed, but for standard error it demands silence. A case that expects a note or message
    // has to give a part of it.
    std::string name;
    Strings args;
    int status;
    std::string out;  // a part of standard output ("" for any)
    std::string err;  // a part of standard error ("" for none at all)
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in Test a second time.
class SubcommandLine : public SubcommandTest, public ::testing::WithParamInterface<CommandCase> {};

// The exit status is compared exactly and the texts by a part of them, so a message can gain words
// without breaking a case.
TEST_P(SubcommandLine, EndsWithItsStatusAndSaysWhy) {
    const CommandCase& c = GetParam();
    const tt::ShellRun r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Searching for an empty text always succeeds at position 0, which is how "" accepts any
    // output.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    if (c.err.empty())
        EXPECT_EQ(r.err, "");
    else
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
}

// Status 0 is success, 1 a failure over the files or entries named, and 2 a command line that is
// wrong in itself. Help and answers go to standard output, notes and errors to standard error. In
// AFileNamedLikeAnOptionAsAValue the word --store is the value of --add, so it names the file of
// the run folder and does not switch storing on; after -- the same word is the folder to pack.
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
        // An unknown option near one of the subcommand's says which.
        CommandCase{"OptionLetterLeftOut", {"pack-def", "--nearst", "frames", "x.def"}, 2, "",
                    "tovrel-cli: pack-def: unknown option '--nearst'\ntovrel-cli: pack-def: did you mean '--nearest'?\n"
                    "Usage: tovrel-cli pack-def "},
        CommandCase{"OptionLettersSwapped", {"extract", "--froce", "round.lod", "a.def"}, 2, "",
                    "tovrel-cli: extract: did you mean '--force'?"},
        CommandCase{"OptionValueAfterEquals", {"extract", "--too=ex", "round.lod", "a.def"}, 2, "",
                    "tovrel-cli: extract: did you mean '--to'?"},
        CommandCase{"OptionOfExport", {"export", "--sheet", "round.lod", "a.def"}, 2, "",
                    "tovrel-cli: export: did you mean '--sheets'?"},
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
        // Names as a terminal shows them: control bytes as \xNN, one line an entry.
        CommandCase{"ListShowsControlBytes", {"list", "names.lod"}, 0, "a\\x0Ab\\x1B.txt\tother\t1\t1\tstored\n", ""},
        CommandCase{"ListShowsWindows1252", {"list", "names.lod"}, 0, "caf\xC3\xA9.pcx\timage\t", ""},
        CommandCase{"InfoShowsWindows1252FrameNames", {"info", "names.lod", "fr\xE9.def"}, 0,
                    "entry\tfr\xC3\xA9.def\n", ""},
        CommandCase{"InfoByTheNameAsTyped", {"info", "names.lod", "CAF\xC3\xA9.pcx"}, 0, "image\t2 x 2\t8 bits\n", ""},
        CommandCase{"AMessageShowsControlBytes", {"info", "names.lod", "x\x1b"}, 1, "", "holds no entry \"x\\x1B\""},
        // A file that is no archive says what it is.
        CommandCase{"ListOfASprite", {"list", "a.def"}, 1, "",
                    "is no LOD archive: it is a DEF sprite; tovrel-cli info FILE describes it"},
        CommandCase{"ListOfAnImage", {"list", "p.pcx"}, 1, "", "is no LOD archive: it is a LOD image"},
        CommandCase{"ListOfABmp", {"list", "frames/walk.bmp"}, 1, "", "is no LOD archive: it is a BMP picture"},
        CommandCase{"InfoOfALooseImage", {"info", "p.pcx"}, 0, "entry\tp.pcx\nkind\timage\n", ""},
        CommandCase{"InfoOfAnArchiveAlone", {"info", "names.lod"}, 1, "",
                    "is a LOD archive: tovrel-cli info ARCHIVE ENTRY describes one of its entries"},
        CommandCase{"InfoOfAnotherFile", {"info", "objects.txt"}, 1, "", "is neither a DEF sprite nor a LOD image"},
        // Only what the answer needs is read: an entry claiming 2 GiB costs
        // its headers, or nothing when it is of another kind.
        CommandCase{"InfoOfAnOtherEntryClaimingMuch", {"info", "names.lod", "huge.txt"}, 0,
                    "kind\tother\nsize\t2147483647\n", ""},
        CommandCase{"InfoOfASpriteClaimingMuch", {"info", "names.lod", "huge.def"}, 0,
                    "frame\ta0.pcx\tencoding 1\tfull 4 x 3\t4 x 3 at 0, 0\n", ""},
        CommandCase{"InfoOfAnImageClaimingMuch", {"info", "names.lod", "huge.pcx"}, 0, "image\t2 x 2\t8 bits\n", ""},
        // unpack-lod and extract.
        CommandCase{"UnpackLodHelp", {"unpack-lod", "--help"}, 0, "Usage: tovrel-cli unpack-lod [--force] ARCHIVE FOLDER", ""},
        CommandCase{"ExtractHelp", {"extract", "--help"}, 0, "Usage: tovrel-cli extract [--force] [--to FOLDER] ARCHIVE NAME...", ""},
        CommandCase{"ExtractWithoutAName", {"extract", "round.lod"}, 2, "", "too few arguments"},
        CommandCase{"ExtractAMissingName", {"extract", "round.lod", "a.def", "nothere.def"}, 1, "",
                    "holds no entry \"nothere.def\": tovrel-cli list ARCHIVE names its entries; nothing was written"},
        CommandCase{"ExtractIntoAFolderThatIsNone", {"extract", "--to", "nowhere", "round.lod", "a.def"}, 1, "",
                    "does not exist"},
        CommandCase{"ExtractNeverOverTheArchive", {"extract", "--force", "self.lod", "self.lod"}, 1, "",
                    "entry \"self.lod\" would be written over the archive"},
        CommandCase{"UnpackIntoAFolderNotEmpty", {"unpack-lod", "round.lod", "files"}, 1, "",
                    "is not empty: give an empty or new folder, or --force"},
        CommandCase{"UnpackEntriesThatCannotBeFiles", {"unpack-lod", "names.lod", "out"}, 1, "",
                    "the names of entries \"a\\x0Ab\\x1B.txt\", \"x\\y.txt\" cannot be file names as they stand"},
        CommandCase{"EntriesStillRun", {"--quiet", "--root", "out", "WholeH3bitmaplod"}, 0, "Tovrel - done !\n", ""}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// The parameter is the subcommand's name as typed, so a new subcommand needs only its name in the
// list below to have its help checked.
class SubcommandHelp : public SubcommandTest, public ::testing::WithParamInterface<std::string> {};

// NAME --help: the usage, what it does, every option of the usage on a line
// of its own, and an example that is a command line of it.
TEST_P(SubcommandHelp, TellsEachOptionAndAnExample) {
    const std::string& name = GetParam();
    const tt::ShellRun r = Cli({name, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const Strings lines = tt::TextLines(r.out);
    ASSERT_GE(lines.size(), 4u) << r.out;
    // Searching backwards from position 0 can match only at the start of the line, so this tests a
    // prefix.
    EXPECT_EQ(lines[0].rfind("Usage: tovrel-cli " + name + " ", 0), 0u) << r.out;
    std::string usage;
    size_t at = 0;
    // The usage may take several lines and ends at the first empty one. The index stays there
    // afterwards, so the option lines are looked for in the text below the usage and not in the
    // usage itself.
    for (; at < lines.size() && !lines[at].empty(); ++at) usage += lines[at] + "\n";
    Strings options;
    // An option is what stands between the bracket and the next space or closing bracket:
    // "[--force]" gives --force and "[--to FOLDER]" gives --to. An option that the usage shows
    // without a bracket right before it is not collected.
    for (size_t from = usage.find("[--"); from != std::string::npos; from = usage.find("[--", from + 1))
        options.push_back(usage.substr(from + 1, usage.find_first_of(" ]", from) - from - 1));
    for (const std::string& option : options)
        EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(),
                                [&](const std::string& l) { return l.starts_with("  " + option + " "); }))
            << option << " has no line of its own:\n" << r.out;
    // The last line must be the example; what follows reads its words from there.
    ASSERT_EQ(lines.back().rfind("Example: tovrel-cli " + name + " ", 0), 0u) << r.out;
    // Only the lines from the end of the usage on are held to 90 bytes.
    for (size_t i = at; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), 90u) << lines[i];
    // The example's words are ones the subcommand takes: what it says is
    // about its files (none of which are there), never its usage.
    std::istringstream example(lines.back().substr(std::string("Example: tovrel-cli ").size()));
    // Words are split at white space with no regard for quotes, so an example has to use names
    // without spaces. The first word is the subcommand, as the program's own name was cut off
    // above.
    Strings words;
    for (std::string word; example >> word;) words.push_back(word);
    const tt::ShellRun run = Cli(words);
    // Status 1 means the arguments were accepted and the files were then not found. A mistake in
    // the example would end with status 2 and the usage.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.find("Usage:"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Subcommands, SubcommandHelp,
                         ::testing::Values("list", "info", "pack-def", "pack-image", "pack-lod", "unpack-lod",
                                           "extract", "export"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the hyphens are taken out and pack-def becomes packdef.
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// The complete output is compared, so a field added, dropped or moved shows up here, where the
// command cases look for a part only.
TEST_F(SubcommandTest, InfoTellsEveryFrame) {
    const tt::ShellRun r = Cli({"info", "game/data/h3sprite.lod", "a.def"});
    // The stored size as list gives it: the fourth field of the entry's line.
    std::string line = tt::TextLines(Cli({"list", "game/data/h3sprite.lod"}).out).at(0);
    // Each pass cuts off one field and its tab: name, kind and size go, and the stored size is
    // left at the front.
    for (int field = 0; field < 3; ++field) line = line.substr(line.find('\t') + 1);
    const std::string stored = line.substr(0, line.find('\t'));
    // A stored size below the sprite's own shows that the entry really is compressed; were the two
    // equal, mixing up the size and stored lines would go unnoticed.
    EXPECT_LT(std::stoi(stored), static_cast<int>(Sprite().size()));
    EXPECT_EQ(r.out, "entry\ta.def\nkind\tsprite\nsize\t" + std::to_string(Sprite().size()) + "\nstored\t" + stored +
                         "\ncompressed\tyes\ngroups\t1\nframes\t1\ngroup\t0\t1 frames\n"
                         "frame\ta0.pcx\tencoding 1\tfull 4 x 3\t4 x 3 at 0, 0\n");
}

// The JSON answers carry the numbers as numbers and compressed as true or false, where the plain
// listing has words.
TEST_F(SubcommandTest, JsonOfListAndInfo) {
    const nlohmann::json list = nlohmann::json::parse(Cli({"list", "--json", "game/data/h3sprite.lod"}).out);
    ASSERT_EQ(list["entries"].size(), 2u);
    EXPECT_EQ(list["entries"][0]["name"], "a.def");
    EXPECT_EQ(list["entries"][0]["kind"], "sprite");
    EXPECT_EQ(list["entries"][0]["compressed"], true);
    // The whole object is compared, which also shows that a plain ASCII name gets no nameBytes
    // key.
    EXPECT_EQ(list["entries"][1], (nlohmann::json{{"name", "readme.txt"}, {"kind", "other"}, {"size", 2}, {"stored", 2},
                                                   {"compressed", false}}));
    const nlohmann::json info = nlohmann::json::parse(Cli({"info", "--json", "game/data/h3sprite.lod", "a.def"}).out);
    const nlohmann::json& frame = info["sprite"]["groups"][0]["frames"][0];
    EXPECT_EQ(frame["name"], "a0.pcx");
    EXPECT_EQ(frame["width"], 4);
    EXPECT_EQ(frame["encoding"], 1);
    const nlohmann::json image = nlohmann::json::parse(Cli({"info", "--json", "game/data/h3bitmap.lod", "p.pcx"}).out);
    // An image is described by these three values alone; a further key would make the comparison
    // fail.
    EXPECT_EQ(image["image"], (nlohmann::json{{"width", 2}, {"height", 2}, {"bits", 8}}));
}

// Names that are not plain ASCII: their characters and their bytes.
TEST_F(SubcommandTest, JsonOfNamesInWindows1252) {
    const tt::ShellRun r = Cli({"list", "--json", "names.lod"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json list = nlohmann::json::parse(r.out);
    // Entries are looked up by name, so the test does not depend on the order in which the archive
    // lists them.
    std::map<std::string, nlohmann::json> byName;
    for (const nlohmann::json& e : list["entries"]) byName[e["name"]] = e;
    // Asking the map for a name it lacks would add an empty value, so the name's presence is
    // checked first.
    ASSERT_TRUE(byName.contains("caf\xC3\xA9.pcx")) << r.out;
    EXPECT_EQ(byName["caf\xC3\xA9.pcx"]["nameBytes"], "636166e92e706378");
    // Control bytes lie within ASCII and are the same in UTF-8, so JSON's escapes are enough and
    // no bytes are written beside the name.
    EXPECT_EQ(byName["a\nb\x1b.txt"].contains("nameBytes"), false);
    // The name is given here as its Windows-1252 byte; the InfoByTheNameAsTyped case gives one as
    // UTF-8. Both have to find the entry.
    const tt::ShellRun info = Cli({"info", "--json", "names.lod", "fr\xE9.def"});
    ASSERT_EQ(info.status, 0) << info.err;
    const nlohmann::json sprite = nlohmann::json::parse(info.out);
    EXPECT_EQ(sprite["name"], "fr\xC3\xA9.def");
    EXPECT_EQ(sprite["nameBytes"], "6672e92e646566");
    const nlohmann::json& frame = sprite["sprite"]["groups"][0]["frames"][0];
    EXPECT_EQ(frame["name"], "caf\xC3\xA9.pcx");
    // The frame's name comes from inside the sprite and the entry's from the archive's index, so
    // each needs the conversion and the bytes for itself.
    EXPECT_EQ(frame["nameBytes"], "636166e92e706378");
}

// info FILE tells of a loose sprite what info ARCHIVE ENTRY tells of it stored.
TEST_F(SubcommandTest, InfoOfALooseFileIsThatOfTheEntry) {
    // Both entries are stored without compression: a loose file has no smaller stored size, so a
    // compressed entry would give a different answer. The loose files of the same names and bytes
    // are already in the run folder.
    writers::WriteLod(run + "one.lod", {{"a.def", Sprite(), false}, {"p.pcx", Image(), false}});
    for (const std::string& name : Strings{"a.def", "p.pcx"})
        for (const Strings& json : {Strings{}, Strings{"--json"}}) {
            // The two command lines differ only in the archive put before the name, with --json in
            // the same place, so a difference in the output can come only from where the bytes
            // were read.
            Strings loose = {"info"}, entry = {"info"};
            loose.insert(loose.end(), json.begin(), json.end());
            entry.insert(entry.end(), json.begin(), json.end());
            loose.push_back(name);
            entry.insert(entry.end(), {"one.lod", name});
            const tt::ShellRun a = Cli(loose);
            // The status is checked too, because two runs that both fail could print the same
            // empty output.
            EXPECT_EQ(a.status, 0) << a.err;
            EXPECT_EQ(a.out, Cli(entry).out) << name;
        }
}

// The entries of an archive by name, each as the reader gives it.
std::map<std::string, std::vector<uint8_t>> Entries(const std::string& archive) {
    TLOD lod;
    lod.FileName = archive;
    lod.ReadIndex();
    std::map<std::string, std::vector<uint8_t>> entries;
    for (int32_t i = 0; i < lod.Count(); ++i) {
        // Each extraction fills the one Buffer of the archive, so its bytes are copied into the
        // map before the next entry is read.
        lod.ExtractFile(i);
        entries[LodEntryName(lod.Entry(i))] = std::vector<uint8_t>(lod.Buffer.Span().begin(), lod.Buffer.Span().end());
    }
    return entries;
}

// The round trip goes from archive to folder and back, and compares contents by name; the order of
// entries and the choice of compression may change on the way.
TEST_F(SubcommandTest, UnpackThenPackGivesTheSameEntries) {
    const tt::ShellRun unpack = Cli({"unpack-lod", "round.lod", "unpacked"});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    // The 100003 bytes are the 100000 of Mixed.Case and the 3 of the text file; empty.txt adds a
    // file but no bytes.
    const std::string summary = "wrote 5 files of " + std::to_string(Sprite().size() + Image().size() + 100003) + " bytes into";
    EXPECT_NE(unpack.err.find(summary), std::string::npos) << unpack.err;
    // The file on disk carries the name's bytes as the archive has them, 0xE9 as one byte, and not
    // a UTF-8 form.
    EXPECT_EQ(tt::ReadFileBytes(run + "unpacked/caf\xE9.txt"), (std::vector<uint8_t>{1, 2, 3}));
    const tt::ShellRun pack = Cli({"pack-lod", "unpacked", "again.lod"});
    ASSERT_EQ(pack.status, 0) << pack.err;
    const auto entries = Entries(run + "round.lod");
    // The count is checked on its own, since two empty maps would also compare equal.
    EXPECT_EQ(entries.size(), 5u);
    EXPECT_EQ(Entries(run + "again.lod"), entries);
    // Into the folder again: not without --force, which replaces the files.
    EXPECT_EQ(Cli({"unpack-lod", "round.lod", "unpacked"}).status, 1);
    // One file is spoiled on purpose: with its old contents still there, the next check could not
    // tell a replaced file from one left alone.
    tt::WriteFileBytes(run + "unpacked/a.def", {0});
    EXPECT_EQ(Cli({"unpack-lod", "--force", "round.lod", "unpacked"}).status, 0);
    EXPECT_EQ(tt::ReadFileBytes(run + "unpacked/a.def"), Sprite());
    // Still the five files of the archive: the refused run and the forced one have added nothing
    // to the folder.
    EXPECT_EQ(tt::ListTree(run + "unpacked").size(), 5u);  // no part files left
}

TEST_F(SubcommandTest, ExtractWritesTheEntriesNamed) {
    // The folder given to --to must exist already, as a case above shows by naming one that does
    // not. Writing a file into it makes it, and extract, unlike unpack-lod, accepts a folder that
    // is not empty.
    tt::WriteFileText(run + "ex/.keep", "");
    // Names are found whatever the case of their letters, and the files get the names the archive
    // holds: A.DEF is written as a.def. The last name is given in UTF-8 and still finds the entry
    // with the byte 0xE9.
    const tt::ShellRun r = Cli({"extract", "--to", "ex", "round.lod", "A.DEF", "p.pcx", "CAF\xC3\xA9.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tt::ReadFileBytes(run + "ex/a.def"), Sprite());
    EXPECT_EQ(tt::ReadFileBytes(run + "ex/p.pcx"), Image());
    EXPECT_EQ(tt::ReadFileBytes(run + "ex/caf\xE9.txt"), (std::vector<uint8_t>{1, 2, 3}));
    // A file that is there stays unless --force.
    tt::WriteFileBytes(run + "ex/a.def", {0});
    const tt::ShellRun again = Cli({"extract", "--to", "ex", "round.lod", "a.def"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("is there already: remove it, or give --force to replace it"), std::string::npos) << again.err;
    // The single byte written above must still be there, which shows that the refusal came before
    // anything was written.
    EXPECT_EQ(tt::ReadFileBytes(run + "ex/a.def"), (std::vector<uint8_t>{0}));
    EXPECT_EQ(Cli({"extract", "--force", "--to", "ex", "round.lod", "a.def"}).status, 0);
    EXPECT_EQ(tt::ReadFileBytes(run + "ex/a.def"), Sprite());
    // Without --to, into the current folder.
    EXPECT_EQ(Cli({"extract", "round.lod", "Mixed.Case"}).status, 0);
    // All 100000 bytes have to come out of an entry that is stored compressed, under its name in
    // mixed case.
    EXPECT_EQ(tt::ReadFileBytes(run + "Mixed.Case").size(), 100000u);
}

TEST_F(SubcommandTest, PackLodGivesAnArchiveTheReaderOpens) {
    // The folder holds just a.def and p.pcx, so the archive must have two entries. With --store
    // they are kept uncompressed, a way of writing that the round trip above does not ask for.
    ASSERT_EQ(Cli({"pack-lod", "--store", "files", "new.lod"}).status, 0);
    TLOD lod;
    lod.FileName = run + "new.lod";
    // The archive is opened through the library's own reader and not through the program, so a
    // mistake that packing and listing shared would still be found.
    ASSERT_TRUE(lod.Open());
    ASSERT_EQ(lod.Count(), 2);
    // The file was packed as p.pcx and is asked for in capitals, so the index written has to work
    // with the reader's search by name.
    lod.ExtractFileByName("P.PCX");
    EXPECT_EQ(std::vector<uint8_t>(lod.Buffer.Span().begin(), lod.Buffer.Span().end()), Image());
}

}  // namespace
}  // namespace tovrel

#endif  // TOVREL_CLI_PATH
