// The user's guide (docs/guide.md) and Tovrel.ini.example read by the
// program, so that neither drifts from it. The guide marks its checked
// examples with an HTML comment above the fenced block:
//   <!-- run -->         shell commands, run in order from the folder the
//                        previous run ended in, tovrel-cli on the PATH and
//                        GAME naming a game folder built by the writers;
//                        they end with exit status 0, or N with
//                        <!-- run: status N --> (the last command fails);
//   <!-- stdout -->      the standard output of the run before it;
//   <!-- stderr -->      its standard error, every line; a failing run has one;
//   <!-- file: PATH -->  a file's contents (CR LF line ends), written there;
//   <!-- tree -->        every file below the current folder, sorted;
//   <!-- check: ini -->  a Tovrel.ini, read against the guide's key table.
// The runs start in a home folder that the guide shows as /home/me, with the
// game in $HOME/games/mygame: paths in the output are compared so.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/objectlists.h"
#include "app/uformtovrel.h"
#include "common/spritealpha.h"
#include "support/game_support.h"
#include "support/jobs_support.h"
#include "support/test_support.h"

#ifdef TOVREL_SOURCE_DIR

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using Strings = std::vector<std::string>;

const std::string kGuide = std::string(TOVREL_SOURCE_DIR) + "/docs/guide.md";
const std::string kExample = std::string(TOVREL_SOURCE_DIR) + "/Tovrel.ini.example";

struct GuideBlock {
    std::string kind;      // run, stdout, stderr, file, tree, check
    std::string argument;  // after "kind: "
    Strings lines;
    size_t line = 0;       // of the marker, from 1
};

std::vector<GuideBlock> GuideBlocks() {
    const Strings lines = tt::TextLines(tt::ReadText(kGuide));
    std::vector<GuideBlock> blocks;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (!l.starts_with("<!-- ") || !l.ends_with(" -->")) continue;
        GuideBlock block;
        block.line = i + 1;
        const std::string marker = l.substr(5, l.size() - 9);
        const size_t colon = marker.find(": ");
        block.kind = marker.substr(0, colon);
        if (colon != std::string::npos) block.argument = marker.substr(colon + 2);
        if (i + 1 >= lines.size() || !lines[i + 1].starts_with("```")) {
            ADD_FAILURE() << "guide line " << block.line << ": no fenced block after the marker";
            continue;
        }
        size_t j = i + 2;
        for (; j < lines.size() && lines[j] != "```"; ++j) block.lines.push_back(lines[j]);
        if (j == lines.size()) ADD_FAILURE() << "guide line " << block.line << ": block not closed";
        blocks.push_back(block);
        i = j;
    }
    return blocks;
}

std::vector<GuideBlock> BlocksOf(const std::string& kind, const std::string& argument = "") {
    std::vector<GuideBlock> found;
    for (const GuideBlock& b : GuideBlocks())
        if (b.kind == kind && (argument.empty() || b.argument == argument)) found.push_back(b);
    return found;
}

std::string Joined(const Strings& lines, const std::string& end) {
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
}

// The guide's table of the keys: key and example value, in its order.
std::vector<std::pair<std::string, std::string>> KeyTable() {
    const Strings lines = tt::TextLines(tt::ReadText(kGuide));
    std::vector<std::pair<std::string, std::string>> rows;
    size_t i = 0;
    while (i < lines.size() && !lines[i].starts_with("| Key | Meaning | Example value |")) ++i;
    for (i += 2; i < lines.size() && lines[i].starts_with("|"); ++i) {
        Strings cells;
        size_t start = 1;
        for (size_t bar; (bar = lines[i].find('|', start)) != std::string::npos; start = bar + 1) {
            std::string cell = lines[i].substr(start, bar - start);
            cell = cell.substr(cell.find_first_not_of(' '));
            cell = cell.substr(0, cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        if (cells.size() < 3 || !cells[0].starts_with("`") || !cells[2].starts_with("`")) {
            ADD_FAILURE() << "key table row: " << lines[i];
            continue;
        }
        auto unquoted = [](const std::string& c) { return c.substr(1, c.find('`', 1) - 1); };
        rows.emplace_back(unquoted(cells[0]), unquoted(cells[2]));
    }
    return rows;
}

ProgramState LoadFrom(const std::string& folder, const std::string& exeFolder) {
    tt::ScopedCurrentDir here(folder);
    ProgramState state;
    state.ExeFolder = exeFolder;
    LoadConfiguration(state);
    return state;
}

// ------------------------------------------------------- Tovrel.ini

TEST(GuideTest, KeyTableNamesEveryKeyAndTheIniExampleReadsAsItSays) {
    const auto table = KeyTable();
    Strings keys;
    std::map<std::string, std::string> example;
    for (const auto& [key, value] : table) {
        keys.push_back(key);
        example[key] = value;
    }
    EXPECT_EQ(keys, tt::EveryConfigurationKey());

    const std::vector<GuideBlock> ini = BlocksOf("check", "ini");
    ASSERT_EQ(ini.size(), 1u);
    tt::TempDir dir;
    tt::WriteFileText(dir / "Tovrel.ini", Joined(ini[0].lines, "\n"));
    const std::string exe = dir / "exe/";
    const ProgramState s = LoadFrom(dir.Path(), exe);
    EXPECT_TRUE(s.ConfigOk);
    EXPECT_EQ(s.H3Path, example["h3path"] + "\\");
    EXPECT_EQ(s.SpriteLod, example["spritelod"]);
    EXPECT_EQ(s.BitmapLod, example["bitmaplod"]);
    EXPECT_EQ(s.ObjectsList, example["objectslist"]);
    EXPECT_EQ(s.ObjectsTypesList, example["objectstypeslist"]);
    EXPECT_EQ(s.ListsDir, exe + example["listsdir"] + "\\");
    EXPECT_EQ(s.Format, example["format"] == "png" ? OutputFormat::Png : OutputFormat::Bmp);
    EXPECT_EQ(s.Sheets, example["sheets"] == "1");
    EXPECT_EQ(s.Alpha, *ParseSpriteAlpha(example["alpha"]).Table);
}

TEST(GuideTest, ExampleConfigurationHasEveryKeyBelowACommentAndTheGuidesValues) {
    const std::string text = tt::ReadText(kExample);
    tt::ExpectEveryKeyOnceBelowAComment(text, tt::EveryConfigurationKey());
    for (const auto& [key, value] : KeyTable()) {
        const std::string line = key + "=" + (key == "h3path" ? "" : value) + "\r\n";  // the game folder left to fill in
        EXPECT_NE(text.find("\n" + line), std::string::npos) << line;
    }
}

// Windows line ends, as Notepad writes them and as the objects lists need them.
TEST(GuideTest, ExampleConfigurationEndsEveryLineInCrLf) {
    const std::string text = tt::ReadText(kExample);
    ASSERT_TRUE(text.ends_with("\r\n"));
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        EXPECT_EQ(text[at - 1], '\r') << "line ending at byte " << at;
    EXPECT_EQ(text.find("\r\r"), std::string::npos);
}

// Copied, its game folder filled in and the objects list created as its
// comment says: Tovrel starts and runs a job.
TEST(GuideTest, ExampleConfigurationStartsOnceTheGameFolderIsFilledIn) {
    tt::TempDir dir;
    tt::WriteGame(dir / "game");
    std::string text = tt::ReadText(kExample);
    const size_t at = text.find("\nh3path=\r\n");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 8, dir / "game");
    tt::WriteFileText(dir / "run/Tovrel.ini", text);
    tt::WriteFileText(dir / "run/objects.txt", "0\r\n");

    tt::ScopedCurrentDir here(dir / "run");
    tt::RecordingFrontEnd frontEnd;
    UformTovrel form(frontEnd, dir / "out/");
    form.FormCreate();
    EXPECT_EQ(frontEnd.Caption(), "Tovrel");
    EXPECT_EQ(frontEnd.entries, (Strings{"Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod"}));
    form.CBlistsChange(3);
    form.BstartClick();
    EXPECT_EQ(frontEnd.Caption(), "Tovrel - done !");
    EXPECT_EQ(tt::ListTree(dir / "out"), (Strings{"gamebitmaps/sky.bmp", "gamebitmaps/title.bmp"}));
}

// ------------------------------------------------------- object lists

TEST(GuideTest, ObjectListExamplesAreThreeLinesThatAgree) {
    const std::vector<GuideBlock> types = BlocksOf("file", "objtypes.txt");
    const std::vector<GuideBlock> objects = BlocksOf("file", "objects.txt");
    ASSERT_EQ(types.size(), 1u);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(types[0].lines.size(), 3u);
    EXPECT_EQ(objects[0].lines.size(), 3u);

    const std::string typesText = Joined(types[0].lines, "\r\n");
    const auto names = ParseObjectsTypesList(std::span(reinterpret_cast<const uint8_t*>(typesText.data()), typesText.size()));
    const std::string objectsText = Joined(objects[0].lines, "\r\n");
    const ObjectsListContents list =
        ParseObjectsList(std::span(reinterpret_cast<const uint8_t*>(objectsText.data()), objectsText.size()));
    EXPECT_EQ(list.ObjectsCount, objects[0].lines.size() - 1);
    for (const TMapObject& object : list.MapObjects) {
        EXPECT_TRUE(object.Name.ends_with(".def")) << object.Name;
        // Every example object's type is named by the example types list.
        EXPECT_NE(names[object.TypeNo], std::to_string(object.TypeNo)) << object.Name;
    }
    for (const std::string& line : types[0].lines) EXPECT_NE(line.find('\t'), std::string::npos) << line;
}

// ------------------------------------------------------- the walkthrough

// Every run that fails shows what it printed on standard error.
TEST(GuideTest, EveryFailingRunQuotesItsStandardError) {
    const std::vector<GuideBlock> blocks = GuideBlocks();
    size_t failing = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].kind != "run" || blocks[i].argument.empty()) continue;
        ++failing;
        EXPECT_TRUE(blocks[i].argument.starts_with("status ")) << "guide line " << blocks[i].line;
        size_t next = i + 1;
        if (next < blocks.size() && blocks[next].kind == "stdout") ++next;
        EXPECT_TRUE(next < blocks.size() && blocks[next].kind == "stderr") << "guide line " << blocks[i].line;
    }
    EXPECT_GE(failing, 3u);
}

#ifdef TOVREL_CLI_PATH

// The output of a run as the guide shows it: the home folder as /home/me.
std::string AsShown(std::string text, const std::string& home) {
    for (size_t at = 0; (at = text.find(home, at)) != std::string::npos;) {
        text.replace(at, home.size(), "/home/me/");
        at += 9;
    }
    return text;
}

// Where the guide shows no standard error, a run that succeeded may only
// have said where the files went and what it skipped.
void ExpectOnlyNotesAndWarnings(const tt::ShellRun& run) {
    for (const std::string& line : tt::TextLines(run.err))
        EXPECT_TRUE(line.starts_with("tovrel-cli: note: ") || line.starts_with("tovrel-cli: warning: ")) << run.err;
}

// From nothing to BMP files, following the guide's own commands and files,
// and the failures of section 7 with the lines they print.
TEST(GuideTest, WalkthroughRunsAsWritten) {
    if (tt::kOnWindows) GTEST_SKIP() << "the guide's commands are written for a POSIX shell";
    tt::TempDir dir;
    std::filesystem::create_directories(dir / "home");
    const std::string home = std::filesystem::canonical(dir / "home").string() + "/";
    const std::string scratch = dir / "scratch/";
    std::filesystem::create_directories(scratch);
    tt::WriteGame(home + "games/mygame");
    const std::string cliFolder = std::filesystem::path(TOVREL_CLI_PATH).parent_path().string();

    std::string cwd = home;
    std::string workFolder;  // where the tree was listed
    tt::ShellRun last;
    bool errShown = true;  // the standard error of the last run compared
    std::map<std::string, int> seen;
    for (const GuideBlock& b : GuideBlocks()) {
        SCOPED_TRACE("guide line " + std::to_string(b.line));
        ++seen[b.kind];
        if (b.kind == "run") {
            if (!errShown) ExpectOnlyNotesAndWarnings(last);
            int status = 0;
            if (b.argument.starts_with("status ")) status = std::stoi(b.argument.substr(7));
            // The folder it ends in is kept even when a command fails.
            tt::WriteFileText(scratch + "step.sh", "cd " + tt::ShellQuote(cwd) + "\nremember() { pwd >" +
                                                       tt::ShellQuote(scratch + "cwd") + "; }\ntrap remember EXIT\n" +
                                                       Joined(b.lines, "\n"));
            last = tt::RunShell(home,
                                "HOME=" + tt::ShellQuote(home.substr(0, home.size() - 1)) + " PATH=" +
                                    tt::ShellQuote(cliFolder) + ":\"$PATH\" GAME=" +
                                    tt::ShellQuote(home + "games/mygame") + " bash -e " +
                                    tt::ShellQuote(scratch + "step.sh"),
                                scratch);
            last.out = AsShown(last.out, home);
            last.err = AsShown(last.err, home);
            ASSERT_EQ(last.status, status) << last.out << last.err;
            errShown = false;
            cwd = tt::TextLines(tt::ReadText(scratch + "cwd")).at(0) + "/";
        } else if (b.kind == "stdout") {
            EXPECT_EQ(last.out, Joined(b.lines, "\n"));
        } else if (b.kind == "stderr") {
            EXPECT_EQ(last.err, Joined(b.lines, "\n"));
            errShown = true;
        } else if (b.kind == "file") {
            tt::WriteFileText(cwd + b.argument, Joined(b.lines, "\r\n"));
        } else if (b.kind == "tree") {
            EXPECT_EQ(tt::ListTree(cwd), b.lines);
            workFolder = cwd;
        }
    }
    if (!errShown) ExpectOnlyNotesAndWarnings(last);
    EXPECT_GE(seen["run"], 3);
    EXPECT_GE(seen["stdout"], 3);
    EXPECT_GE(seen["stderr"], 6);
    EXPECT_EQ(seen["file"], 4);
    EXPECT_EQ(seen["tree"], 1);
    // The BMP files are real pictures.
    ASSERT_FALSE(workFolder.empty());
    EXPECT_EQ(tt::ReadBmp(workFolder + "output/gamebitmaps/sky.bmp").bitsPerPixel, 24);
    EXPECT_EQ(tt::ReadBmp(workFolder + "output/mapobjects/Beacons/circle/circle1.bmp").bitsPerPixel, 8);
}

#endif  // TOVREL_CLI_PATH

}  // namespace
}  // namespace tovrel

#endif  // TOVREL_SOURCE_DIR
