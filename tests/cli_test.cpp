// The window's logic and tovrel-cli end to end: the dispatch of Start through
// UformTovrel, and the built binary run in a scratch installation with a fixed
// output root (its standard output, standard error, exit status and files).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/uformtovrel.h"
#include "support/game_support.h"
#include "support/jobs_support.h"
#include "support/one_frame_sprite.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

// The build defines TOVREL_CLI_PATH when it builds tovrel-cli.
#ifdef TOVREL_CLI_PATH

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using Strings = std::vector<std::string>;

// The frame name sets the name of the exported file: a.def whose frame is a0.pcx comes out as
// a/a0.bmp. The expected paths in the tests below depend on the names passed here.
std::vector<uint8_t> Sprite(const std::string& frameName) {
    return tt::OneFrameSprite(frameName, 4, 3, tt::TestPicture(4, 3, 1));
}

// Its four pixels come back as the rows 3, 6 and 8, 11 when OutputsAreTheBmpFilesOfTheInputs reads
// the exported file, so a change of size or seed here must be followed there.
std::vector<uint8_t> Image() {
    const auto palette = writers::TestPalette();
    return writers::LodImage8(2, 2, tt::TestPicture(2, 2, 2), palette);
}

// ----------------------------------------------------- dispatch by Start

// The installation seen through the window's logic: Tovrel.ini in the current
// folder, the output root dir/out, its lists in dir/out/lists.
class DispatchTest : public ::testing::Test {
protected:
    // FormCreate is left to each test. The form itself is constructed before this runs, but the
    // files are in place by the time FormCreate is called.
    void SetUp() override {
        // No list of object types is named here, so the objects come out directly below
        // mapobjects/; CliTest names one and gets a folder for the type in between.
        tt::WriteFileText(dir / "Tovrel.ini",
                          "[options]\r\nh3path=game\r\nspritelod=h3sprite.lod\r\nbitmaplod=h3bitmap.lod\r\n"
                          "objectslist=objects.txt\r\nlistsdir=lists\r\n");
        writers::WriteLod(dir / "game/data/h3sprite.lod", {{"a.def", Sprite("a.pcx"), false}});
        writers::WriteLod(dir / "game/data/h3bitmap.lod", {{"p.pcx", Image(), false}});
        // The second object is in no archive on purpose: the first is exported, then the job
        // fails, which the Mapobjects test needs.
        tt::WriteFileText(dir / "objects.txt", "2\r\na.def\r\nmissing.def\r\n");
        tt::WriteFileText(dir / "out/lists/only.sll", "a.def\r\n");
    }
    // The entry whose text is `text`; -1 when there is none.
    int EntryIndex(const std::string& text) const {
        // The recorded entries leave out entry 0, so a position is one less than the number
        // CBlistsChange takes: only.sll, after the three fixed entries, is at position 3 and gives
        // 4.
        for (size_t i = 0; i < frontEnd.entries.size(); ++i)
            if (frontEnd.entries[i] == text) return static_cast<int>(i) + 1;  // after "ChooseList"
        return -1;
    }

    // The order of these members matters: here and form are built from dir, and form also holds on
    // to frontEnd. Destruction runs backwards, so the form goes first and the folder last, after
    // the current folder has been left.
    tt::TempDir dir;
    tt::ScopedCurrentDir here{dir.Path()};
    tt::RecordingFrontEnd frontEnd;
    UformTovrel form{frontEnd, dir / "out/"};
};

// FormCreate alone selects nothing: without a call of CBlistsChange, Start leaves the caption as
// it was and writes no folder.
TEST_F(DispatchTest, StartBeforeAnyChoiceDoesNothing) {
    form.FormCreate();
    ASSERT_EQ(frontEnd.Caption(), "Tovrel");
    form.BstartClick();
    EXPECT_EQ(frontEnd.Caption(), "Tovrel");
    EXPECT_FALSE(tt::PathExists(dir / "out/h3sprite"));
}

// The list file is read at Start, not when the entry is found or chosen. The same form therefore
// succeeds on the second click, with no new FormCreate or choice, once the file is back.
TEST_F(DispatchTest, ListFileDeletedAfterStartUpIsAFileErrorUntilItIsBack) {
    form.FormCreate();
    const int entry = EntryIndex("only.sll");
    ASSERT_EQ(entry, 4);  // list 0 is entry 4
    // Removed only after FormCreate, so that the entry still stands among the choices while its
    // file is gone.
    std::filesystem::remove(dir / "out/lists/only.sll");
    form.CBlistsChange(entry);
    form.BstartClick();
    EXPECT_EQ(frontEnd.Caption(), "Tovrel - file error!");
    tt::WriteFileText(dir / "out/lists/only.sll", "a.def\r\n");
    form.BstartClick();
    EXPECT_EQ(frontEnd.Caption(), "Tovrel - done !");
    // The output folder takes the list's name without its ending: only.sll gives out/only/.
    EXPECT_TRUE(tt::PathExists(dir / "out/only/a/a.bmp"));
}

// An error raised in the middle of the job reaches the user through the error box, and the caption
// goes back to plain "Tovrel". What was exported before the error stays on disk, and the form
// remains usable.
TEST_F(DispatchTest, MapObjectsErrorGoesToTheErrorBoxAndTheNextStartWorks) {
    form.FormCreate();
    form.CBlistsChange(EntryIndex("Mapobjects"));
    form.BstartClick();
    ASSERT_EQ(frontEnd.errorBoxes.size(), 1u);
    // Only the start of the text is compared, which leaves the index and whatever follows it open.
    EXPECT_EQ(frontEnd.errorBoxes[0].rfind("List index out of bounds (", 0), 0u) << frontEnd.errorBoxes[0];
    EXPECT_EQ(frontEnd.Caption(), "Tovrel");
    EXPECT_TRUE(tt::PathExists(dir / "out/mapobjects/a/a.bmp"));  // the object before it
    // The same form goes on to another entry without a second FormCreate, so a state left behind
    // by the failed job would show here.
    form.CBlistsChange(EntryIndex("WholeH3bitmaplod"));
    form.BstartClick();
    EXPECT_EQ(frontEnd.Caption(), "Tovrel - done !");
    EXPECT_TRUE(tt::PathExists(dir / "out/h3bitmap/p.bmp"));
}

using CliRun = tt::ShellRun;
using tt::ReadText;
using tt::RunCli;

std::string Quote(const std::string& word) { return tt::ShellQuote(word); }
Strings Lines(const std::string& text) { return tt::TextLines(text); }

// An installation in dir: Tovrel.ini and the inputs in dir/run (the current
// folder of the runs), the output root dir/root, its lists in dir/root/lists.
class CliTest : public ::testing::Test {
public:
    void SetUp() override {
        // The three paths end in a slash because file names are appended to them as plain strings.
        run = dir / "run/";
        root = dir / "root/";
        scratch = dir / "scratch/";
        // The file has no content that matters; writing it makes the scratch folder exist before
        // the first run puts its captured output there.
        tt::WriteFileText(scratch + ".keep", "");
        tt::WriteFileText(run + "Tovrel.ini",
                          "[options]\r\nh3path=game\r\nspritelod=h3sprite.lod\r\nbitmaplod=h3bitmap.lod\r\n"
                          "objectslist=objects.txt\r\nobjectstypeslist=types.txt\r\nlistsdir=lists\r\n");
        // Each archive holds one stored and one compressed entry, so exporting a whole archive
        // goes through both ways of reading.
        writers::WriteLod(run + "game/data/h3sprite.lod",
                          {{"a.def", Sprite("a0.pcx"), false}, {"b.def", Sprite("b0.pcx"), true}});
        writers::WriteLod(run + "game/data/h3bitmap.lod", {{"p.pcx", Image(), true}, {"q.pcx", Image(), false}});
        // Type 3 is called Trees, and the line of a.def in objects.txt carries that 3 in its sixth
        // field; hence mapobjects/Trees/a/a0.bmp.
        tt::WriteFileText(run + "types.txt", "3\tTrees\r\n");
        tt::WriteFileText(run + "objects.txt", "1\r\na.def 0 0 0 0 3 0\r\n");
        // Each list names the second entry of its archive only, so a job that exported the whole
        // archive instead would leave a file too many.
        tt::WriteFileText(root + "lists/s.sll", "b.def\r\n");
        tt::WriteFileText(root + "lists/i.bll", "q.pcx\r\n");
    }

    // The current folder is always run/, where Tovrel.ini is; a test that needs another folder
    // calls RunCli itself.
    CliRun Cli(const Strings& args) { return RunCli(run, args, scratch); }
    CliRun Start(const std::string& entry) { return Cli({"--root", root, entry}); }
    // A root that does not exist counts as one without files, so a test can compare the result
    // without checking first.
    Strings Output() const { return tt::PathExists(root) ? tt::ListTree(root) : Strings{}; }
    // The lists lie below the root but are inputs. With them taken out, what is left is what the
    // runs wrote, still in the order of ListTree, and can be compared with an expected list as a
    // whole.
    Strings OutputBut(const Strings& lists = {"lists/i.bll", "lists/s.sll"}) const {
        Strings files;
        for (const std::string& f : Output())
            if (std::find(lists.begin(), lists.end(), f) == lists.end()) files.push_back(f);
        return files;
    }

    tt::TempDir dir;
    std::string run, root, scratch;
};

TEST_F(CliTest, WithoutEntryListsTheEntriesAndTheCaption) {
    const CliRun r = Cli({"--root", root});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    Strings lines = Lines(r.out);
    // Four fixed entries, the two lists and the caption make seven lines.
    ASSERT_EQ(lines.size(), 7u) << r.out;
    EXPECT_EQ(Strings(lines.begin(), lines.begin() + 4),
              (Strings{"0\tChooseList", "1\tMapobjects", "2\tWholeH3spritelod", "3\tWholeH3bitmaplod"}));
    // The numbers 4 and 5 are given in scan order, so sorting the lines does not settle which list
    // has which number; both pairings are accepted below.
    Strings lists(lines.begin() + 4, lines.begin() + 6);
    std::sort(lists.begin(), lists.end());  // in the order the folder scan found them
    EXPECT_TRUE(lists == (Strings{"4\ti.bll", "5\ts.sll"}) || lists == (Strings{"4\ts.sll", "5\ti.bll"})) << r.out;
    EXPECT_EQ(lines.back(), "Tovrel");
    EXPECT_EQ(OutputBut(), Strings{});
}

struct StartCase {
    const char* name;
    // An entry's text or number as typed on the command line; "sll" and "bll" are marks that the
    // test replaces with the number of the list having that ending.
    std::string entry;
    Strings files;  // below the root, lists left out
};

// CliTest is already a test fixture, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class CliStart : public CliTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(CliStart, RunsTheEntrysJobAndEndsWithItsCaption) {
    std::string entry = GetParam().entry;
    // A first run without an entry prints the numbers. From "5\ts.sll" the text before the tab,
    // "5", becomes the entry. The loop may run on after that, since no later line ends with that
    // digit.
    if (entry == "sll" || entry == "bll") {  // the list entries by index: the scan's order decides it
        const Strings lines = Lines(Cli({"--root", root}).out);
        for (const std::string& line : lines)
            if (line.ends_with(entry)) entry = line.substr(0, line.find('\t'));
    }
    // The note below is compared only up to "file", which fits both "wrote 1 file" and "wrote 2
    // files".
    const CliRun r = Start(entry);
    EXPECT_EQ(r.status, 0) << r.err;
    // No terminal: no progress line; where the files went, when there are any.
    if (GetParam().files.empty())
        EXPECT_EQ(r.err, "");
    else
        EXPECT_EQ(r.err.rfind("tovrel-cli: note: wrote " + std::to_string(GetParam().files.size()) + " file", 0), 0u)
            << r.err;
    EXPECT_LE(Lines(r.err).size(), 1u) << r.err;
    // A case without files is one where ChooseList was started: no job runs, and the caption stays
    // "Tovrel" with status 0.
    EXPECT_EQ(Lines(r.out), Strings{GetParam().files.empty() ? "Tovrel" : "Tovrel - done !"});
    // The lists are compared whole, so a file too many fails the test as much as a missing one.
    EXPECT_EQ(OutputBut(), GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CliStart,
    ::testing::Values(StartCase{"ChooseListByIndex", "0", {}}, StartCase{"ChooseListByText", "ChooseList", {}},
                      StartCase{"MapobjectsByIndex", "1", {"mapobjects/Trees/a/a0.bmp"}},
                      StartCase{"MapobjectsByText", "Mapobjects", {"mapobjects/Trees/a/a0.bmp"}},
                      StartCase{"WholeSpritesByIndex", "2", {"h3sprite/a/a0.bmp", "h3sprite/b/b0.bmp"}},
                      StartCase{"WholeSpritesByText", "WholeH3spritelod", {"h3sprite/a/a0.bmp", "h3sprite/b/b0.bmp"}},
                      StartCase{"WholeImages", "WholeH3bitmaplod", {"h3bitmap/p.bmp", "h3bitmap/q.bmp"}},
                      StartCase{"SpriteListByText", "s.sll", {"s/b/b0.bmp"}},
                      StartCase{"SpriteListByIndex", "sll", {"s/b/b0.bmp"}},
                      StartCase{"ImageListByText", "i.bll", {"i/q.bmp"}},
                      StartCase{"ImageListByIndex", "bll", {"i/q.bmp"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, OutputsAreTheBmpFilesOfTheInputs) {
    ASSERT_EQ(Start("WholeH3bitmaplod").status, 0);
    // p.pcx is the compressed entry, so its pixels have been unpacked on the way. The values
    // differ in both directions, so swapped rows or columns would show.
    const tt::DecodedBmp bmp = tt::ReadBmp(root + "h3bitmap/p.bmp");
    EXPECT_EQ(bmp.bitsPerPixel, 8);
    EXPECT_EQ(bmp.rows, (std::vector<std::vector<uint8_t>>{{3, 6}, {8, 11}}));  // TestPicture(2, 2, 2)
}

TEST_F(CliTest, RelativeRootIsTakenFromTheCurrentFolder) {
    // This s.sll names a.def, while the one below dir/root names b.def. The file s/a/a0.bmp
    // therefore proves that the list, too, was taken from the relative root.
    tt::WriteFileText(run + "out/lists/s.sll", "a.def\r\n");
    const CliRun r = Cli({"--root=out", "s.sll"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(tt::PathExists(run + "out/s/a/a0.bmp"));
}

struct FailureCase {
    const char* name;
    // Spoils the installation after SetUp and before the run; null where the arguments alone cause
    // the failure. It is a free function or lambda and not a member, which is why the members of
    // CliTest are public.
    std::function<void(CliTest&)> setup;
    Strings args;            // after --root ROOT
    int status;
    std::string lastLine;    // of standard output; "" for none
    std::string errorLine;   // standard error must start with it; "" for empty
};

class CliFailure : public CliTest, public ::testing::WithParamInterface<FailureCase> {
public:
    static void RemoveSprites(CliTest& t) { std::filesystem::remove(t.run + "game/data/h3sprite.lod"); }
};

TEST_P(CliFailure, EndsWithItsCaptionAndStatus) {
    const FailureCase& c = GetParam();
    if (c.setup) c.setup(*this);
    // The root always comes first, so the case RootWithoutFolder ends up with a second --root that
    // has nothing after it.
    Strings args{"--root", root};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun r = Cli(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const Strings out = Lines(r.out);
    if (c.lastLine.empty())
        EXPECT_EQ(r.out, "");
    else
        EXPECT_EQ(out.empty() ? "" : out.back(), c.lastLine);
    if (c.errorLine.empty()) {
        EXPECT_EQ(r.err, "");
    } else {
        // The failure's own line, and each cause said once.
        const Strings lines = Lines(r.err);
        // For a job that failed, the line may stand anywhere, because other messages can come
        // before it.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(c.errorLine); }))
            << r.err;
        // Every pair of lines is compared, so the same message printed twice fails even when
        // others stand between.
        for (size_t i = 0; i < lines.size(); ++i)
            for (size_t j = i + 1; j < lines.size(); ++j) EXPECT_NE(lines[i], lines[j]) << r.err;
        // A usage error must come first of all, ahead of the hint lines that follow it.
        if (c.status == 2) {
            EXPECT_EQ(r.err.rfind(c.errorLine, 0), 0u) << r.err;
        }
    }
    // Nothing may be written beside the three folders, even by a run that failed.
    for (const std::string& p : tt::ListEverything(dir.Path()))
        EXPECT_TRUE(p.starts_with("root/") || p.starts_with("run/") || p.starts_with("scratch/")) << p;
}

// Status 2 stands for a wrong command line, 3 for a missing Tovrel.ini or objects list, and 1 for
// a job that failed. The list ending in capitals gives 0 with a warning. In FramesNotWritten a
// plain file blocks the folder of a.def, whose single frame makes the "1 not written". Entry texts
// are matched by exact case: "mapobjects" is unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailure,
    ::testing::Values(
        FailureCase{"UnknownEntryIndex", nullptr, {"9"}, 2, "", "tovrel-cli: unknown entry '9'"},
        FailureCase{"UnknownEntryText", nullptr, {"mapobjects"}, 2, "", "tovrel-cli: unknown entry 'mapobjects'"},
        FailureCase{"UnknownOption", nullptr, {"--bogus"}, 2, "", "tovrel-cli: unknown option '--bogus'"},
        FailureCase{"TwoEntries", nullptr, {"1", "2"}, 2, "", "tovrel-cli: more than one entry"},
        FailureCase{"RootWithoutFolder", nullptr, {"--root"}, 2, "", "tovrel-cli: option '--root' needs a folder"},
        FailureCase{"FormatOfNoFormat", nullptr, {"--format", "Gif", "3"}, 2, "",
                    "tovrel-cli: option '--format' needs bmp or png, not 'Gif'"},
        FailureCase{"NoConfiguration", [](CliTest& t) { std::filesystem::remove(t.run + "Tovrel.ini"); }, {}, 3,
                    "Tovrel - config error!", "tovrel-cli: Tovrel.ini is missing from the current folder \""},
        FailureCase{"NoConfigurationWithEntry", [](CliTest& t) { std::filesystem::remove(t.run + "Tovrel.ini"); },
                    {"2"}, 3, "Tovrel - config error!",
                    "tovrel-cli: Tovrel.ini is missing from the current folder \""},
        FailureCase{"NoObjectsList", [](CliTest& t) { std::filesystem::remove(t.run + "objects.txt"); }, {"1"}, 3,
                    "Tovrel - config error!",
                    "tovrel-cli: the objects list \""},
        FailureCase{"SpriteArchiveMissing", CliFailure::RemoveSprites, {"2"}, 1, "Tovrel LOD error",
                    "tovrel-cli: archive \""},
        FailureCase{"SpriteArchiveMissingForList", CliFailure::RemoveSprites, {"s.sll"}, 1, "Tovrel LOD error",
                    "tovrel-cli: archive \""},
        FailureCase{"BitmapArchiveMissing",
                    [](CliTest& t) { std::filesystem::remove(t.run + "game/data/h3bitmap.lod"); }, {"3"}, 1,
                    "Tovrel - LOD error", "tovrel-cli: archive \""},
        FailureCase{"MapobjectsArchiveMissing", CliFailure::RemoveSprites, {"1"}, 1, "Tovrel - LOD error",
                    "tovrel-cli: archive \""},
        FailureCase{"MapobjectMissingFromArchive",
                    [](CliTest& t) { tt::WriteFileText(t.run + "objects.txt", "1\r\nzzz.def 0 0 0 0 3 0\r\n"); },
                    {"1"}, 1, "Tovrel", "List index out of bounds ("},
        FailureCase{"FramesNotWritten",
                    [](CliTest& t) { tt::WriteFileText(t.root + "h3sprite/a", "a file where a folder must go"); },
                    {"2"}, 1, "Tovrel - done ! (1 not written)", "tovrel-cli: folder \""},
        FailureCase{"InvalidSprite",
                    [](CliTest& t) { writers::WriteLod(t.run + "game/data/h3sprite.lod", {{"a.def", {1, 2}, false}}); },
                    {"2"}, 1, "Tovrel - ERROR", "tovrel-cli: archive \""},
        FailureCase{"UpperCaseListEndingDoesNothing",
                    [](CliTest& t) { tt::WriteFileText(t.root + "lists/u.SLL", "a.def\r\n"); }, {"u.SLL"}, 0,
                    "Tovrel", "tovrel-cli: warning: list \"u.SLL\""},
        FailureCase{"ListFolderEntryIsAFileError",
                    [](CliTest& t) { std::filesystem::create_directories(t.root + "lists/d.sll"); }, {"d.sll"}, 1,
                    "Tovrel - file error!", "tovrel-cli: the list file \""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, HelpAndVersion) {
    const CliRun help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so a result of 0 means "starts with"; the
    // rest of the help is left open.
    EXPECT_EQ(help.out.rfind("Usage: tovrel-cli [--root DIR] [--quiet] [--strict] [--format bmp|png] [--sheets] "
                             "[--manifest] [--previews] [--gallery] [ENTRY]\n",
                             0),
              0u)
        << help.out;
    const CliRun version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tovrel-cli ", 0), 0u) << version.out;
    EXPECT_EQ(Lines(version.out).size(), 1u);
}

// Every option the help tells of stands in a usage line: the options of the
// jobs in the first, --init in its own.
TEST_F(CliTest, UsageLinesNameEveryOptionOfTheHelp) {
    const Strings lines = Lines(Cli({"--help"}).out);
    ASSERT_FALSE(lines.empty());
    size_t told = 0;
    for (const std::string& line : lines) {
        if (!line.starts_with("  --")) continue;
        // In "  --root DIR" the next space is at 8, so six characters from position 2 give
        // "--root". With no space after the option, the rest of the line is taken.
        const std::string option = line.substr(2, line.find(' ', 2) - 2);
        // at() raises an error if the help has no second line, where [] would read past the end.
        const std::string& usage = option == "--init" ? lines.at(1) : lines.front();
        // The closing bracket is left out of the search because a value may follow the option, as
        // in "[--root DIR]".
        EXPECT_NE(usage.find(option == "--init" ? " --init " : "[" + option), std::string::npos) << option << " in " << usage;
        ++told;
    }
    // Keeps the test from passing on nothing if the help's layout changes and the loop finds no
    // options: eight in the first usage line and --init make nine.
    EXPECT_GE(told, 9u);
}

struct FormatCase {
    const char* name;
    // One word or two: the value may follow as its own argument or after an equals sign.
    Strings words;       // the option and its value
    std::string ending;  // of the files written
};

class CliFormat : public CliTest, public ::testing::WithParamInterface<FormatCase> {};

// --format takes its word in any letter case, as the key "format" does.
TEST_P(CliFormat, TakesTheFormatInAnyLetterCase) {
    Strings args{"--root", root};
    args.insert(args.end(), GetParam().words.begin(), GetParam().words.end());
    args.push_back("WholeH3bitmaplod");
    const CliRun r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), Strings{"Tovrel - done !"});
    // The ending of the files is in small letters however the format was typed.
    EXPECT_EQ(OutputBut(), (Strings{"h3bitmap/p" + GetParam().ending, "h3bitmap/q" + GetParam().ending}));
}

INSTANTIATE_TEST_SUITE_P(Words, CliFormat,
                         ::testing::Values(FormatCase{"Small", {"--format", "png"}, ".png"},
                                           FormatCase{"Capitals", {"--format", "PNG"}, ".png"},
                                           FormatCase{"Mixed", {"--format=Png"}, ".png"},
                                           FormatCase{"CapitalBmp", {"--format", "BMP"}, ".bmp"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SuggestionCase {
    const char* name;
    // The unknown option must come first, since the test expects args.front() in the error line.
    Strings args;
    std::string second;  // the second line of standard error
};

class CliSuggestion : public CliTest, public ::testing::WithParamInterface<SuggestionCase> {};

// An unknown option near a known one: its usage error says which, on the
// line after the error's own; one near none gets no such line.
TEST_P(CliSuggestion, SaysWhichOptionItIsASlipOf) {
    const CliRun r = Cli(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    const Strings lines = Lines(r.err);
    // A suggestion stands between the error and the closing hint and makes three lines; without
    // one, the "Try" line is the second and last.
    ASSERT_EQ(lines.size(), GetParam().second.starts_with("Try") ? 2u : 3u) << r.err;
    // The error quotes the argument as typed, so "--formt=png" appears with its value, while the
    // suggestion names the option alone.
    EXPECT_EQ(lines[0], "tovrel-cli: unknown option '" + GetParam().args.front() + "'");
    EXPECT_EQ(lines[1], GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CliSuggestion,
    ::testing::Values(SuggestionCase{"LetterLeftOut", {"--sheet"}, "tovrel-cli: did you mean '--sheets'?"},
                      SuggestionCase{"LettersSwapped", {"--mainfest", "2"}, "tovrel-cli: did you mean '--manifest'?"},
                      SuggestionCase{"ValueAfterEquals", {"--formt=png", "3"}, "tovrel-cli: did you mean '--format'?"},
                      SuggestionCase{"Capitals", {"--QUIET"}, "tovrel-cli: did you mean '--quiet'?"},
                      SuggestionCase{"NearNone", {"--bogus"}, "Try 'tovrel-cli --help'."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, QuietRunsTheSameWithoutProgress) {
    const CliRun r = Cli({"--quiet", "--root", root, "WholeH3spritelod"});
    EXPECT_EQ(r.status, 0);
    // Besides the progress line, --quiet drops the note of how many files were written, which
    // CliStart expects from the same job.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Lines(r.out), Strings{"Tovrel - done !"});
}

// Standard error on a terminal (a pseudo-terminal made by script(1)): the
// progress line is shown and erased at the end; --quiet shows none.
TEST_F(CliTest, ProgressLineOnlyOnATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    for (const bool quiet : {false, true}) {
        // Standard output goes to a file inside the inner command, so that only standard error
        // reaches the terminal. The paths are quoted here, and the whole command once more below,
        // because script hands it to a shell of its own.
        std::string inner = Quote(TOVREL_CLI_PATH) + (quiet ? " --quiet" : "") + " --root " + Quote(root) +
                            " WholeH3spritelod >" + Quote(scratch + "out");
        // With -e, script returns the status of the inner command, so the check below sees a
        // failed run; -q keeps script's own messages out of the captured text. The typescript goes
        // to /dev/null, and what the terminal showed is read from script's standard output.
        const std::string command = "cd " + Quote(run) + " && script -qec " + Quote(inner) + " /dev/null >" +
                                    Quote(scratch + "tty") + " 2>&1 </dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(Lines(ReadText(scratch + "out")), Strings{"Tovrel - done !"});
        const std::string tty = ReadText(scratch + "tty");
        if (quiet) {
            EXPECT_EQ(tty, "");
        } else {
            // A carriage return and the erase sequence come before the text, so each progress line
            // replaces the one before it: archive, position of the entry among all, entry name.
            EXPECT_EQ(tty.rfind("\r\x1b[Kh3sprite.lod 1/2 a.def", 0), 0u) << tty;
            // Erased at the end, before where the files went is said.
            EXPECT_NE(tty.find("b.def\r\x1b[Ktovrel-cli: note: wrote 2 files into"), std::string::npos) << tty;
        }
    }
}

TEST_F(CliTest, ConfigurationIsReadFromTheCurrentFolderOnly) {
    // Started from another folder, the installation's Tovrel.ini is not found.
    const CliRun r = RunCli(root, {"--root", root, "2"}, scratch);
    // The root is given as a full path and is valid; it does not help to find Tovrel.ini, so the
    // run ends with the configuration status.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(Lines(r.out), Strings{"Tovrel - config error!"});
}

TEST_F(CliTest, StartUpErrorBoxKeepsTheDesignCaption) {
    // A sparse objects list beyond the readers' size limit exists but cannot be read.
    std::filesystem::resize_file(run + "objects.txt", std::uintmax_t{1} << 27);
    const CliRun r = Cli({"--root", root, "2"});
    // The file is there but cannot be read, which gives status 1 and not the 3 of a missing list.
    // The error comes at start-up, so entry 2 never runs and no sprite is written.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.out), Strings{"Tovrel"});
    EXPECT_EQ(r.err.rfind("Cannot open file \"", 0), 0u) << r.err;
    EXPECT_EQ(OutputBut(), Strings{});
}

}  // namespace
}  // namespace tovrel

#endif  // TOVREL_CLI_PATH
