// A first configuration for a game folder: the choice of the archives, the
// Tovrel.ini written and the files and folder created, what is refused, and
// tovrel-cli --init followed by every job.
#include "app/initconfig.h"
#include "platform/faults.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/uformtovrel.h"
#include "support/game_support.h"
#include "support/jobs_support.h"
#include "support/test_support.h"
#include "support/os_errors.h"

namespace tovrel {
namespace {

namespace fs = std::filesystem;
namespace tt = tovrel::testing;
using Strings = std::vector<std::string>;

// ------------------------------------------------------- archive choice

struct ChoiceCase {
    // Passed to the name generator at the end of the instantiation, so it must be unique in the
    // suite and made of letters, digits and underscores, as GoogleTest requires.
    const char* name;
    Strings archives;
    // Given in lower case. The archive names may hold it in any letter case and at any place.
    const char* word;
    // Empty when no archive name holds the word.
    std::string chosen;
    // In order of preference, so where there are candidates the first one equals chosen.
    Strings candidates;
};

// Derives from the plain GoogleTest base and not from InitTest: ChooseArchive works on names
// alone, so no folder is needed.
class ArchiveChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ArchiveChoiceTest, TakesTheBestCandidate) {
    const ArchiveChoice choice = ChooseArchive(GetParam().archives, GetParam().word);
    EXPECT_EQ(choice.Chosen, GetParam().chosen);
    // Vectors compare element by element, so this checks the ranking as well as which names were
    // taken.
    EXPECT_EQ(choice.Candidates, GetParam().candidates);
}

// The order of rank is length, then name without regard to case, then bytes. "gamesprites.lod" (15
// characters) beats "gamesprites_hd.lod" (18) although it is given second. "A_sprite.lod",
// "b_sprite.lod" and "c_sprite.lod" tie on length and go by letter. "SPRITE.lod" and "sprite.lod"
// tie on both, and the byte of 'S' (0x53) is below that of 's' (0x73).
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveChoiceTest,
    ::testing::Values(
        ChoiceCase{"OneOfEach", {"gamebitmaps.lod", "gamesprites.lod"}, "sprite", "gamesprites.lod",
                   {"gamesprites.lod"}},
        ChoiceCase{"BitmapOfTwo", {"gamebitmaps.lod", "gamesprites.lod"}, "bitmap", "gamebitmaps.lod",
                   {"gamebitmaps.lod"}},
        ChoiceCase{"AnyLetterCase", {"GAMESPRITES.LOD"}, "sprite", "GAMESPRITES.LOD", {"GAMESPRITES.LOD"}},
        ChoiceCase{"WordAnywhereInTheName", {"mysprites.lod"}, "sprite", "mysprites.lod", {"mysprites.lod"}},
        ChoiceCase{"ShortestFirst",
                   {"gamesprites_hd.lod", "gamesprites.lod"},
                   "sprite",
                   "gamesprites.lod",
                   {"gamesprites.lod", "gamesprites_hd.lod"}},
        ChoiceCase{"SameLengthByNameIgnoringCase",
                   {"b_sprite.lod", "A_sprite.lod", "c_sprite.lod"},
                   "sprite",
                   "A_sprite.lod",
                   {"A_sprite.lod", "b_sprite.lod", "c_sprite.lod"}},
        ChoiceCase{"SameNameOtherCaseByBytes", {"sprite.lod", "SPRITE.lod"}, "sprite", "SPRITE.lod",
                   {"SPRITE.lod", "sprite.lod"}},
        ChoiceCase{"BothWordsCountForBoth", {"spritebitmap.lod"}, "bitmap", "spritebitmap.lod", {"spritebitmap.lod"}},
        ChoiceCase{"NoneHoldsTheWord", {"gamebitmaps.lod", "other.lod"}, "sprite", "", {}},
        ChoiceCase{"NoArchives", {}, "bitmap", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- in-process runs

// The current folder dir/run (where Tovrel.ini goes), the program's folder
// dir/out/, the game below dir/run.
class InitTest : public ::testing::Test {
protected:
    // Creates the current folder but leaves out missing. Tests rely on that: a successful run has
    // to create it, and a refused one must leave it absent.
    void SetUp() override { fs::create_directories(run); }

    // Relative game folders and Tovrel.ini are both resolved against run, so the current folder is
    // switched for the length of the call.
    InitResult Init(const std::string& game) {
        tt::ScopedCurrentDir here(run);
        return InitConfiguration(game, out);
    }
    // Reads the written file back with the program's own loader, so tests compare what the program
    // will see and not just the text. ExeFolder is filled in before the load so that the state is
    // that of a program lying in out.
    ProgramState Load() const {
        tt::ScopedCurrentDir here(run);
        ProgramState state;
        state.ExeFolder = out;
        LoadConfiguration(state);
        return state;
    }
    std::string Ini() const { return tt::ReadText(run + "Tovrel.ini"); }

    // Must stay above run and out: members are initialized in the order of declaration, and both
    // of the others are built from dir.
    tt::TempDir dir;
    // Ends in a slash, as out does, so tests can append a file name by plain concatenation.
    std::string run = dir / "run/";
    std::string out = dir / "out/";
};

// The archive names mix upper and lower case to show that matching ignores case while the spelling
// on disk is carried into the configuration and the output folders.
TEST_F(InitTest, WritesAConfigurationThatStartsAndRunsEveryJob) {
    tt::WriteGame(run + "game", "Data", "GameSprites.LOD", "gameBITMAPS.lod");
    const InitResult r = Init("game");
    ASSERT_EQ(r.Outcome, InitOutcome::Written) << r.Problem;
    EXPECT_EQ(r.Notes, Strings{});
    // Asserted and not just expected, because the elements 0 to 3 are read next.
    ASSERT_EQ(r.Done.size(), 4u);
    // The report gives the game folder as it was passed in, without the backslash that the loaded
    // H3Path has at its end.
    EXPECT_EQ(r.Done[0], "wrote " + tt::OsPath(run + "Tovrel.ini") + ": game folder game, sprite archive GameSprites.LOD, bitmap archive "
                         "gameBITMAPS.lod");
    EXPECT_EQ(r.Done[1], "created the lists folder " + tt::OsPath(out + "lists/"));
    EXPECT_EQ(r.Done[2], "created objects.txt, an empty objects list");
    EXPECT_EQ(r.Done[3], "created objtypes.txt, an empty objects types list");

    tt::ExpectEveryKeyOnceBelowAComment(Ini());
    const ProgramState s = Load();
    EXPECT_TRUE(s.ConfigOk);
    EXPECT_EQ(s.H3Path, "game\\");
    EXPECT_EQ(s.SpriteLod, "GameSprites.LOD");
    EXPECT_EQ(s.BitmapLod, "gameBITMAPS.lod");
    EXPECT_EQ(s.ObjectsList, "objects.txt");
    EXPECT_EQ(s.ObjectsTypesList, "objtypes.txt");
    EXPECT_EQ(s.ListsDir, out + "lists\\");
    EXPECT_TRUE(fs::is_directory(out + "lists"));
    // An empty objects list is not an empty file: its first line is the count of records, here
    // zero. The types list has no count line and is empty.
    EXPECT_EQ(tt::ReadText(run + "objects.txt"), "0\r\n");
    EXPECT_EQ(tt::ReadText(run + "objtypes.txt"), "");

    // This guard has to outlive the form. Tovrel.ini, the objects lists and the game folder are
    // all given relative to run, and the jobs use them when they start, not just while the form is
    // created.
    tt::ScopedCurrentDir here(run);
    tt::RecordingFrontEnd frontEnd;
    UformTovrel form(frontEnd, out);
    form.FormCreate();
    EXPECT_EQ(frontEnd.Caption(), "Tovrel");
    // The lists folder is still empty, so no list file follows the three fixed entries.
    EXPECT_EQ(frontEnd.entries, (Strings{"Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod"}));
    // Starts at 1 because entry 0 is the "ChooseList" line, which is no job.
    for (int entry = 1; entry <= 3; ++entry) {
        form.CBlistsChange(entry);
        form.BstartClick();
        // Checked inside the loop, since the next job's caption would hide a failure of this one.
        EXPECT_EQ(frontEnd.Caption(), "Tovrel - done !") << entry;
    }
    EXPECT_EQ(frontEnd.errorBoxes, Strings{});
    // Nothing lies under "mapobjects" because the new objects list counts zero records. The empty
    // lists folder exists too but does not show, as ListTree gives files.
    EXPECT_EQ(tt::ListTree(out),
              (Strings{"GameSprites/circle/circle0.bmp", "GameSprites/circle/circle1.bmp",
                       "GameSprites/letters/letterO.bmp", "GameSprites/letters/letterT.bmp", "gameBITMAPS/sky.bmp",
                       "gameBITMAPS/title.bmp"}));
}

// Archives in the data folder and what Tovrel.ini names.
struct ArchivesCase {
    const char* name;
    Strings files;     // below data/; a name ending in "/" is a folder
    // Empty when no archive name holds the word for that kind.
    std::string sprites, bitmaps;
    Strings comments;  // lines of Tovrel.ini naming candidates
    // One note for each kind that does not have exactly one candidate: 1 when just the sprite
    // archive is in doubt, 2 when both are.
    size_t notes;
};

// Takes WithParamInterface and not TestWithParam, because InitTest already brings the GoogleTest
// base class and a second one would make the fixture ambiguous.
class InitArchives : public InitTest, public ::testing::WithParamInterface<ArchivesCase> {};

TEST_P(InitArchives, NamesTheChosenArchivesAndEveryCandidate) {
    // The archives hold a single "x", which is no archive at all. Init still succeeds, so the
    // choice rests on names and not on content.
    for (const std::string& f : GetParam().files) {
        if (f.ends_with("/"))
            fs::create_directories(run + "game/data/" + f);
        else
            tt::WriteFileText(run + "game/data/" + f, "x");
    }
    const InitResult r = Init("game");
    ASSERT_EQ(r.Outcome, InitOutcome::Written) << r.Problem;
    EXPECT_EQ(r.Notes.size(), GetParam().notes) << ::testing::PrintToString(r.Notes);
    const ProgramState s = Load();
    EXPECT_EQ(s.SpriteLod, GetParam().sprites);
    EXPECT_EQ(s.BitmapLod, GetParam().bitmaps);
    Strings comments;
    // The semicolon with three blanks marks a candidate line. Cases that expect no such line also
    // show that the file's other comments do not begin this way, so a change to their indentation
    // would break this filter.
    for (std::string line : tt::TextLines(Ini()))
        if (line.starts_with(";   ")) comments.push_back(line.substr(0, line.size() - 1));  // less the CR
    EXPECT_EQ(comments, GetParam().comments);
    tt::ExpectEveryKeyOnceBelowAComment(Ini());
}

// A kind with one candidate gets no list. With several, they are listed best first. With none,
// every archive is listed for that kind: "NoBitmapArchive" gives pictures.lod (12 characters)
// before gamesprites.lod (15), and "NeitherNamed" gives the same two names twice, once for sprites
// and once for bitmaps. In "OthersIgnored" a folder, a wrong extension and a name with just "spr"
// count for nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitArchives,
    ::testing::Values(
        ArchivesCase{"OneOfEach", {"gamebitmaps.lod", "gamesprites.lod"}, "gamesprites.lod", "gamebitmaps.lod", {}, 0},
        ArchivesCase{"OthersIgnored",
                     {"gamebitmaps.lod", "gamesprites.lod", "gamesprites.bak", "readme.txt", "x_sprite.lod/",
                      "extra_spr.lod"},
                     "gamesprites.lod",
                     "gamebitmaps.lod",
                     {},
                     0},
        ArchivesCase{"SeveralSpriteArchives",
                     {"gamebitmaps.lod", "gamesprites_hd.lod", "GameSprites.lod"},
                     "GameSprites.lod",
                     "gamebitmaps.lod",
                     {";   GameSprites.lod", ";   gamesprites_hd.lod"},
                     1},
        ArchivesCase{"NoBitmapArchive",
                     {"gamesprites.lod", "pictures.lod"},
                     "gamesprites.lod",
                     "",
                     {";   pictures.lod", ";   gamesprites.lod"},
                     1},
        ArchivesCase{"NeitherNamed",
                     {"a.lod", "b.LOD"},
                     "",
                     "",
                     {";   a.lod", ";   b.LOD", ";   a.lod", ";   b.LOD"},
                     2}),
    [](const auto& info) { return std::string(info.param.name); });

// Game folder values that Tovrel.ini holds as given.
class InitGamePaths : public InitTest, public ::testing::WithParamInterface<std::string> {};

// The folder on disk is made from a copy with forward slashes, since a backslash is an ordinary
// character of a file name outside Windows. Init still gets the value as given.
TEST_P(InitGamePaths, AreWrittenAsGivenAndFound) {
    const std::string game = GetParam();
    std::string native = game;
    for (char& c : native)
        if (c == '\\') c = '/';
    tt::WriteGame(run + native);
    ASSERT_EQ(Init(game).Outcome, InitOutcome::Written);
    const ProgramState s = Load();
    // Only a final backslash counts as an end here: "games/mygame/" comes back as
    // "games/mygame/\", while "games\mygame\" is left alone.
    EXPECT_EQ(s.H3Path, game.ends_with("\\") ? game : game + "\\");
    EXPECT_EQ(s.SpriteLod, "gamesprites.lod");
}

// The semicolon and the square brackets have a meaning of their own in an ini file, so these
// values show that they survive being written and read back.
INSTANTIATE_TEST_SUITE_P(Paths, InitGamePaths,
                         ::testing::Values("games\\mygame", "games/mygame/", "games\\mygame\\", "my;game", "[game]",
                                           "a game"),
                         [](const auto& info) {
                             // The index keeps the names apart: "games/mygame/" and
                             // "games\mygame\" both turn into "games_mygame_", and GoogleTest
                             // refuses duplicates.
                             std::string name;
                             // The cast is needed because std::isalnum is undefined for negative
                             // values, which a plain char can hold.
                             for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name + "_" + std::to_string(info.index);
                         });

TEST_F(InitTest, GivesAnAbsoluteGameFolderAsGiven) {
    tt::WriteGame(dir / "elsewhere/game");
    ASSERT_EQ(Init(dir / "elsewhere/game").Outcome, InitOutcome::Written);
    // The absolute path is not made relative to run. It gains the same final backslash as a
    // relative one.
    EXPECT_EQ(Load().H3Path, dir / "elsewhere/game\\");
}

TEST_F(InitTest, KeepsExistingObjectListsAndListsFolder) {
    tt::WriteGame(run + "game");
    tt::WriteFileText(run + "objects.txt", "1\r\ncircle.def 0 0 0 0 3 0\r\n");
    tt::WriteFileText(run + "OBJTYPES.TXT", "3\tBeacons\r\n");  // found in any letter case
    fs::create_directories(out + "lists");
    tt::WriteFileText(out + "lists/mine.sll", "circle.def\r\n");
    const InitResult r = Init("game");
    ASSERT_EQ(r.Outcome, InitOutcome::Written);
    // Skips the first element, the "wrote" line. The messages use the program's spelling
    // objtypes.txt although the file found is OBJTYPES.TXT.
    EXPECT_EQ(Strings(r.Done.begin() + 1, r.Done.end()),
              (Strings{"kept the lists folder " + tt::OsPath(out + "lists/"), "kept objects.txt, the existing objects list",
                       "kept objtypes.txt, the existing objects types list"}));
    EXPECT_EQ(tt::ReadText(run + "objects.txt"), "1\r\ncircle.def 0 0 0 0 3 0\r\n");
    // One types list and not two: a second file in lower case would mean that the existing one was
    // missed, and its type names would be lost to the program.
    EXPECT_EQ(tt::ListTree(run), (Strings{"OBJTYPES.TXT", "Tovrel.ini", "game/data/gamebitmaps.lod",
                                          "game/data/gamesprites.lod", "objects.txt"}));

    tt::ScopedCurrentDir here(run);
    tt::RecordingFrontEnd frontEnd;
    UformTovrel form(frontEnd, out);
    form.FormCreate();
    // The list kept in the lists folder follows the fixed entries, so their numbers do not move.
    EXPECT_EQ(frontEnd.entries, (Strings{"Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod", "mine.sll"}));
    form.CBlistsChange(1);
    form.BstartClick();
    EXPECT_EQ(frontEnd.Caption(), "Tovrel - done !");
    // Shows that both kept files are really used: the object's fifth value is type 3, and the
    // types list names type 3 "Beacons".
    EXPECT_TRUE(tt::PathExists(out + "mapobjects/Beacons/circle/circle0.bmp"));
}

TEST_F(InitTest, ListsFolderThatCannotBeCreatedWritesNoConfiguration) {
    tt::WriteGame(run + "game");
    // Written without the final slash, so a plain file takes the name of the program's folder and
    // no folder can be created below it.
    tt::WriteFileText(dir / "out", "a file where the program's folder must be");
    const InitResult r = Init("game");
    EXPECT_EQ(r.Outcome, InitOutcome::WriteFailed);
    // Finding the text at position 0 means that the problem starts with it. What follows the colon
    // is the system's own error text, which differs between platforms.
    EXPECT_EQ(r.Problem.rfind("cannot create the lists folder " + tt::OsPath(out + "lists/") + ": ", 0), 0u) << r.Problem;
    // A Tovrel.ini left behind would make the next try end with ConfigExists, although the lists
    // folder was never made.
    EXPECT_FALSE(tt::PathExists(run + "Tovrel.ini"));
}

TEST_F(InitTest, ConfigurationNotWrittenWholeIsRemoved) {
    tt::WriteGame(run + "game");
    // Declared outside the block so that the result outlives the fault, which must be over before
    // the second Init below.
    InitResult r;
    {
        // The object lists are written empty (no write); the configuration's one write fails.
        platform::ScopedFault full({platform::FaultPoint::Write, 0, -1, platform::DiskFullErrorCode()});
        r = Init("game");
    }
    EXPECT_EQ(r.Outcome, InitOutcome::WriteFailed);
    EXPECT_FALSE(tt::PathExists(run + "Tovrel.ini"));
    // Two leftovers could block this call: a partial Tovrel.ini, which would give ConfigExists,
    // and the empty object lists, which are kept as existing ones.
    EXPECT_EQ(Init("game").Outcome, InitOutcome::Written);  // nothing stands in the way of the next try
}

// What refuses the game folder or the current folder: nothing is written.
struct RefusalCase {
    const char* name;
    // May be empty. It runs after the valid game folder "game" has been written.
    std::function<void(const std::string& run)> setup;
    std::string game;  // relative to run
    InitOutcome outcome;
    // The rest of the text holds paths that differ from run to run.
    std::string problem;  // the start of the problem's text
};

class InitRefusal : public InitTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(InitRefusal, WritesNothing) {
    // A usable game folder is there in every case, so a refusal comes from what the case itself
    // sets up or names.
    tt::WriteGame(run + "game");
    // The test is needed because calling an empty std::function throws.
    if (GetParam().setup) GetParam().setup(run);
    // Taken after the setup, so that the case's own files do not count as written by Init.
    const Strings before = tt::ListEverything(run);
    // One case makes a folder called Tovrel.ini, which cannot be read as text, hence the check for
    // a regular file.
    const std::string ini = tt::PathExists(run + "Tovrel.ini") && fs::is_regular_file(run + "Tovrel.ini") ? Ini() : "";
    const InitResult r = Init(GetParam().game);
    EXPECT_EQ(r.Outcome, GetParam().outcome);
    EXPECT_EQ(r.Problem.rfind(GetParam().problem, 0), 0u) << r.Problem;
    EXPECT_EQ(r.Done, Strings{});
    // This compares names and not contents. An overwritten Tovrel.ini would pass here, which is
    // why its text is compared separately below.
    EXPECT_EQ(tt::ListEverything(run), before);
    // The lists folder goes below out, so this shows that all refusals come before anything is
    // created.
    EXPECT_FALSE(tt::PathExists(out));
    if (!ini.empty()) {
        EXPECT_EQ(Ini(), ini);
    }
}

// The order of the checks shows in the problem texts. No folder of 255 letters or with a line end
// exists, yet both are refused for the path and not as missing, so the path is checked first.
// "BlankAtTheEnd" does create its folder outside Windows, which shows that the name alone is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitRefusal,
    ::testing::Values(
        RefusalCase{"ConfigurationThere", [](const std::string& r) { tt::WriteFileText(r + "Tovrel.ini", "[x]\r\n"); },
                    "game", InitOutcome::ConfigExists, "Tovrel.ini is already in "},
        RefusalCase{"ConfigurationThereInOtherCase",
                    [](const std::string& r) { tt::WriteFileText(r + "TOVREL.INI", "[x]\r\n"); }, "game",
                    InitOutcome::ConfigExists, "Tovrel.ini is already in "},
        RefusalCase{"FolderNamedLikeTheConfiguration",
                    [](const std::string& r) { fs::create_directories(r + "Tovrel.ini"); }, "game",
                    InitOutcome::ConfigExists, "Tovrel.ini is already in "},
        RefusalCase{"NoGameFolder", nullptr, "nothing", InitOutcome::NoGameFolder, "there is no folder "},
        RefusalCase{"GameFolderIsAFile", [](const std::string& r) { tt::WriteFileText(r + "file", "x"); }, "file",
                    InitOutcome::NoGameFolder, "there is no folder "},
        RefusalCase{"EmptyGameFolder", nullptr, "", InitOutcome::NoGameFolder, "the game folder's path"},
        // Windows holds no name that ends in a blank: there only the refusal is seen.
        RefusalCase{"BlankAtTheEnd", [](const std::string& r) { if (!tt::kOnWindows) tt::WriteGame(r + "game "); }, "game ",
                    InitOutcome::NoGameFolder, "the game folder's path"},
        RefusalCase{"LineEndInThePath", nullptr, "ga\nme", InitOutcome::NoGameFolder, "the game folder's path"},
        RefusalCase{"PathTooLong", nullptr, std::string(255, 'g'), InitOutcome::NoGameFolder,
                    "the game folder's path"},
        RefusalCase{"NoDataFolder", [](const std::string& r) { fs::create_directories(r + "bare"); }, "bare",
                    InitOutcome::NoDataFolder, "the game folder "},
        RefusalCase{"DataIsAFile", [](const std::string& r) { tt::WriteFileText(r + "bare/data", "x"); }, "bare",
                    InitOutcome::NoDataFolder, "the game folder "},
        RefusalCase{"NoArchives",
                    [](const std::string& r) {
                        // The capitals matter: the outcome is NoArchives and not NoDataFolder, so
                        // "DATA" was accepted as the data folder.
                        tt::WriteFileText(r + "bare/DATA/readme.txt", "x");
                        // A folder does not count as an archive, whatever its extension.
                        fs::create_directories(r + "bare/DATA/folder.lod");
                    },
                    "bare", InitOutcome::NoArchives, "the data folder "}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- tovrel-cli --init

#ifdef TOVREL_CLI_PATH

class CliInitTest : public InitTest {
protected:
    // The base version has to be called by hand, since this override replaces it. Without it run
    // would not exist.
    void SetUp() override {
        InitTest::SetUp();
        fs::create_directories(scratch);
    }
    tt::ShellRun Cli(const Strings& args) { return tt::RunCli(run, args, scratch); }

    // Lies beside run and not in it, so nothing placed there can turn up in a listing of run.
    std::string scratch = dir / "scratch/";
};

TEST_F(CliInitTest, InitThenTheEntriesAtOnceThenEveryJob) {
    tt::WriteGame(dir / "game", "DATA", "GAMESPRITES.LOD", "Gamebitmaps.lod");
    // Both paths are relative to run, where the program is started. The root is therefore run/out
    // here and not the fixture's out.
    const tt::ShellRun init = Cli({"--root", "out", "--init", "../game"});
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_EQ(init.err, "");
    const Strings done = tt::TextLines(init.out);
    // Stops the test before done[0] is read from an empty report.
    ASSERT_EQ(done.size(), 4u) << init.out;
    EXPECT_EQ(done[0].rfind("wrote " + tt::OsPath(run + "Tovrel.ini") + ": game folder ../game, sprite archive GAMESPRITES.LOD", 0), 0u);

    const tt::ShellRun list = Cli({"--root", "out"});
    EXPECT_EQ(list.status, 0);
    // Without an entry the program prints each entry with its number, then the caption. The number
    // and the name are both accepted as an entry.
    EXPECT_EQ(tt::TextLines(list.out),
              (Strings{"0\tChooseList", "1\tMapobjects", "2\tWholeH3spritelod", "3\tWholeH3bitmaplod", "Tovrel"}));

    // The lists filled in as the guide says.
    tt::WriteFileText(run + "objects.txt", "1\r\nletters.def 0 0 0 0 5 0\r\n");
    // The extension decides the archive: .sll names sprites and .bll names images. Each list then
    // becomes an entry and, less its extension, an output folder: "s.sll" writes below "s".
    tt::WriteFileText(run + "out/lists/s.sll", "circle.def\r\n");
    tt::WriteFileText(run + "out/lists/i.bll", "sky.pcx\r\n");
    // Each entry is a fresh process, so the lists written just above are found at start-up without
    // another --init.
    for (const std::string entry : {"Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod", "s.sll", "i.bll"}) {
        const tt::ShellRun r = Cli({"--root", "out", entry});
        EXPECT_EQ(r.status, 0) << entry << r.err;
        EXPECT_EQ(tt::TextLines(r.out), Strings{"Tovrel - done !"}) << entry;
    }
    // The lists folder shows in this tree because it now holds files.
    EXPECT_EQ(tt::ListTree(run + "out"),
              (Strings{"GAMESPRITES/circle/circle0.bmp", "GAMESPRITES/circle/circle1.bmp",
                       "GAMESPRITES/letters/letterO.bmp", "GAMESPRITES/letters/letterT.bmp", "Gamebitmaps/sky.bmp",
                       "Gamebitmaps/title.bmp", "i/sky.bmp",
                       "lists/i.bll", "lists/s.sll",
                       // the empty types list names type 5 by its number
                       "mapobjects/5/letters/letterO.bmp", "mapobjects/5/letters/letterT.bmp",
                       "s/circle/circle0.bmp", "s/circle/circle1.bmp"}));
    const tt::DecodedBmp sky = tt::ReadBmp(run + "out/i/sky.bmp");
    EXPECT_EQ(sky.bitsPerPixel, 24);
    EXPECT_EQ(sky.width, 8);
}

struct CliInitCase {
    const char* name;
    std::function<void(const std::string& run)> setup;
    Strings args;
    // 2 for a command line or a folder that is refused, 1 when the files or folders cannot be
    // created, 0 when the configuration was written, even if there are notes.
    int status;
    std::string error;  // the start of standard error
};

class CliInitStatus : public CliInitTest, public ::testing::WithParamInterface<CliInitCase> {};

TEST_P(CliInitStatus, SaysWhatIsWrongAndExits) {
    tt::WriteGame(run + "game");
    if (GetParam().setup) GetParam().setup(run);
    const tt::ShellRun r = Cli(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << r.out << r.err;
    EXPECT_EQ(r.err.rfind(GetParam().error, 0), 0u) << r.err;
    // Refusals must leave standard output empty, so a script that reads it never takes an error
    // for a result. Other statuses are not held to this.
    if (GetParam().status == 2) {
        EXPECT_EQ(r.out, "");
    }
}

// "--init=" with nothing after it is treated like "--init" with no argument, and not as a folder
// of an empty name. In the last case both names hold "sprite", and the shorter gamesprites.lod (15
// characters) comes before gamesprites2.lod (16). The doubt is reported on standard error while
// the status stays 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliInitStatus,
    ::testing::Values(
        CliInitCase{"ConfigurationThere",
                    [](const std::string& r) { tt::WriteFileText(r + "Tovrel.ini", "[options]\r\n"); },
                    {"--init", "game"}, 2, "tovrel-cli: Tovrel.ini is already in "},
        CliInitCase{"NoGameFolder", nullptr, {"--init", "nothing"}, 2, "tovrel-cli: there is no folder "},
        CliInitCase{"NoDataFolder", [](const std::string& r) { fs::create_directories(r + "bare"); },
                    {"--init=bare"}, 2, "tovrel-cli: the game folder "},
        CliInitCase{"NoArchives", [](const std::string& r) { fs::create_directories(r + "bare/data"); },
                    {"--init", "bare"}, 2, "tovrel-cli: the data folder "},
        CliInitCase{"WithAnEntry", nullptr, {"--init", "game", "2"}, 2, "tovrel-cli: option '--init' takes no entry"},
        CliInitCase{"WithoutGameFolder", nullptr, {"--init"}, 2, "tovrel-cli: option '--init' needs a game folder"},
        CliInitCase{"EmptyGameFolder", nullptr, {"--init="}, 2, "tovrel-cli: option '--init' needs a game folder"},
        CliInitCase{"RootIsAFile", [](const std::string& r) { tt::WriteFileText(r + "out", "x"); },
                    {"--root", "out", "--init", "game"}, 1, "tovrel-cli: cannot create the lists folder "},
        CliInitCase{"SeveralSpriteArchives",
                    [](const std::string& r) { tt::WriteFileText(r + "game/data/gamesprites2.lod", "x"); },
                    {"--root", "out", "--init", "game"}, 0,
                    "tovrel-cli: note: more than one archive could be the sprite archive (gamesprites.lod, "
                    "gamesprites2.lod)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two quoting mistakes of a game folder with blanks on a command line:
// without quotes its words arrive apart; with a final backslash before the
// closing quote that quote arrives as part of the folder (the Windows rule).
// Each line of standard error begins as given, in order.
struct CliQuotingCase {
    const char* name;
    Strings args;
    Strings lines;
};

class CliInitQuoting : public CliInitTest, public ::testing::WithParamInterface<CliQuotingCase> {};

TEST_P(CliInitQuoting, SaysHowToWriteTheFolder) {
    tt::WriteGame(run + "game");
    const tt::ShellRun r = Cli(GetParam().args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    Strings lines;
    for (std::string line : tt::TextLines(r.err)) {
        // On Windows standard error may end its lines with CR LF, and TextLines splits at the LF
        // and leaves the CR.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // The count must match exactly, both because the loop indexes the two lists together and
    // because a surplus hint has to fail: "EntryBeforeInit" allows no advice about blanks.
    ASSERT_EQ(lines.size(), GetParam().lines.size()) << r.err;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(GetParam().lines[i], 0), 0u) << lines[i];
}

const std::string kNoEntry = "tovrel-cli: option '--init' takes no entry";
const std::string kTryHelp = "Try 'tovrel-cli --help'.";
// Ends where the corrected option follows, so each case appends the command it expects to be
// proposed.
const std::string kBlanks = "tovrel-cli: the game folder seems to hold blanks, so it must be written in double quotes: ";
const std::string kEscapedQuote = "tovrel-cli: the game folder ends in a double quote: the final backslash escaped "
                                  "the closing quote, so write the path without it: ";

// The words after --init are joined with one blank each: "C:\Program", "Files\My" and "Game" give
// "C:\Program Files\My Game". The proposal is written with a blank after --init even when an
// equals sign was used. In the last case the stray quote is cut from the end. That command line is
// well formed and it is the folder that is refused, so no line about --help follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliInitQuoting,
    ::testing::Values(
        CliQuotingCase{"OneBlank", {"--init", "C:\\Games\\My", "Game"},
                       {kNoEntry, kBlanks + "--init \"C:\\Games\\My Game\"", kTryHelp}},
        CliQuotingCase{"TwoBlanksAfterAnEqualsSign", {"--root", "out", "--init=C:\\Program", "Files\\My", "Game"},
                       {kNoEntry, kBlanks + "--init \"C:\\Program Files\\My Game\"", kTryHelp}},
        // A word before --init is an entry, no part of the folder.
        CliQuotingCase{"EntryBeforeInit", {"2", "--init", "game"}, {kNoEntry, kTryHelp}},
        CliQuotingCase{"FinalBackslashEscapedTheQuote", {"--init", "C:\\Games\\My Game\""},
                       {"tovrel-cli: there is no folder ", kEscapedQuote + "--init \"C:\\Games\\My Game\""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliInitTest, HelpNamesInit) {
    const tt::ShellRun help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    // The line feed is part of the search, so the usage line has to end right after GAMEFOLDER.
    EXPECT_NE(help.out.find("tovrel-cli [--root DIR] --init GAMEFOLDER\n"), std::string::npos) << help.out;
}

#endif  // TOVREL_CLI_PATH

}  // namespace
}  // namespace tovrel
