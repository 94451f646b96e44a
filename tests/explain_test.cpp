// Every ordinary mistake, made as a user makes it, run through the built
// tovrel-cli: the caption and the exit status stay what they always were,
// and standard error names the cause in the user's terms and what to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/game_support.h"
#include "support/os_errors.h"
#include "support/test_support.h"

#ifdef TOVREL_CLI_PATH

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Builds a small game installation in a temporary folder, spoils it in one way, runs the command
// line program on it as a separate process and compares exit status, last output line and error
// text. A table of cases drives one parameterised test: a case's function edits the files first,
// then its arguments are appended to a fixed --root option. Three tests after the table cover what
// its columns cannot express, such as an empty error stream or two runs in a row. Installations
// are not shared, so cases may damage theirs freely. Many cases edit a copy of this configuration
// text by searching it, so rewording it also affects them.
constexpr const char* kIni =
    "[options]\r\nh3path=My Game\r\nspritelod=sprites.lod\r\nbitmaplod=images.lod\r\n"
    "objectslist=objects.txt\r\nobjectstypeslist=objtypes.txt\r\nlistsdir=lists\r\n";

// A game folder with a blank in its name and a data folder spelt "Data";
// Tovrel.ini, the object lists and the current folder in run/, the output
// root in root/ with its lists.
class Installation {
public:
    // Leaves an installation on which jobs succeed, so that a case's complaint comes from its own
    // edit. The object list is a count line followed by one line per object, with CR LF ends, and
    // its only sprite is circle.def. Cases that replace a file rely on this starting state for all
    // the others.
    Installation() {
        tt::WriteGame(run + "My Game", "Data", "sprites.lod", "images.lod");
        tt::WriteFileText(run + "Tovrel.ini", kIni);
        tt::WriteFileText(run + "objects.txt", "1\r\ncircle.def 0 0 0 0 7 0\r\n");
        tt::WriteFileText(run + "objtypes.txt", "7\tTrees\r\n");
        // Creates root/ as well as root/lists, since missing parents are made too. The case
        // ListsFolderMissing can remove lists again with a plain remove because the folder is
        // still empty.
        fs::create_directories(root + "lists");
        // No case reads this file; once it is written, scratch/ exists before a run is given that
        // folder.
        tt::WriteFileText(scratch + ".keep", "");
    }
    // Replaces the whole file, so a caller passes complete text, usually an edited copy of kIni,
    // and not just the changed line.
    void Ini(const std::string& text) const { tt::WriteFileText(run + "Tovrel.ini", text); }
    // The archive cut to `fraction` of its length, as a broken download leaves it.
    void Cut(const std::string& archive, double fraction) const {
        // The path spells Data with a capital, as the constructor does; on a case-sensitive file
        // system "data" would not be found here.
        const std::string path = run + "My Game/Data/" + archive;
        // The product is truncated to whole bytes: 1001 bytes at 0.6 become 600. Only the tail is
        // lost, so the index at the front of the archive survives and its entries point past the
        // new end. The fraction must stay from 0 to 1, because a larger one would lengthen the
        // file.
        fs::resize_file(path, static_cast<std::uintmax_t>(static_cast<double>(fs::file_size(path)) * fraction));
    }

    // Must stay the first member: the three paths below are initialised from it, and members are
    // initialised in the order of their declaration.
    tt::TempDir dir;
    // The three paths end in a slash because file names are appended to them by plain string
    // concatenation.
    std::string run = dir / "run/";
    std::string root = dir / "root/";
    std::string scratch = dir / "scratch/";
};

// One row of the table below, filled by position, so the order of these fields must match the
// order in the rows.
struct Mistake {
    // Also becomes the last part of the test's name, so it has to be unique and may hold only
    // letters, digits and underscores.
    const char* name;
    // Runs before the program starts. It may be null, for mistakes that lie in the arguments
    // alone, such as an entry typed in the wrong case.
    std::function<void(const Installation&)> make;
    Strings args;        // after --root ROOT
    // The rows expect 0 for a finished run even when it warned, 1 for a failed job or a --strict
    // run with complaints, 2 for an unknown entry and 3 for a configuration that is missing or has
    // no settings section.
    int status;
    std::string caption;  // the last line of standard output; "" for none
    // Matched as substrings, in no particular order, and two of them may be found in the same
    // line. Leaving the list empty checks nothing about what was said; long messages are split
    // around paths that differ from run to run.
    Strings said;         // each stands in one line of standard error
};

class MistakeTest : public ::testing::TestWithParam<Mistake> {};

// Applies the row's mistake, runs the program with run/ as the current folder and checks the three
// results. The two checks at the end hold for all rows: no two lines of standard error may be
// identical, and nothing may appear beside root/, run/ and scratch/. The latter two are allowed
// since the installation itself puts files there.
TEST_P(MistakeTest, NamesItsCauseAndKeepsCaptionAndStatus) {
    const Mistake& m = GetParam();
    Installation at;
    // An empty std::function throws when called, hence the test for the rows that give nullptr.
    if (m.make) m.make(at);
    Strings args{"--root", at.root};
    // The row's own arguments follow --root, so a row can add options such as --strict in front of
    // its entry.
    args.insert(args.end(), m.args.begin(), m.args.end());
    const tt::ShellRun r = tt::RunCli(at.run, args, at.scratch);
    EXPECT_EQ(r.status, m.status) << r.out << r.err;
    const Strings out = tt::TextLines(r.out);
    // Only the last line counts, so progress lines before it do not matter. Without output the
    // comparison is with "", which is what the rows with status 2 expect; calling back() on an
    // empty vector would be undefined.
    EXPECT_EQ(out.empty() ? std::string() : out.back(), m.caption) << r.out;
    const Strings err = tt::TextLines(r.err);
    // The search goes line by line, so a text that the program breaks over two lines is not found.
    for (const std::string& text : m.said)
        EXPECT_TRUE(std::any_of(err.begin(), err.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }))
            << "no line says: " << text << "\n" << r.err;
    // One line per cause, however many files it touched.
    for (size_t i = 0; i < err.size(); ++i)
        for (size_t j = i + 1; j < err.size(); ++j) EXPECT_NE(err[i], err[j]) << r.err;
    // Nothing is written outside the output root.
    for (const std::string& p : tt::ListEverything(at.dir.Path()))
        EXPECT_TRUE(p.starts_with("root/") || p.starts_with("run/") || p.starts_with("scratch/")) << p;
}

// Each row is name, edit, arguments, status, caption and expected texts. The function at the end
// turns the name into the test's suffix, so a single row can be run with a filter such as
// *QuotedValue.
INSTANTIATE_TEST_SUITE_P(
    Cases, MistakeTest,
    ::testing::Values(
        // The object lists.
        // LF line ends and a byte order mark are read as what they stand for, and noted.
        Mistake{"ObjectsListWithLfLineEnds",
                [](const Installation& at) { tt::WriteFileText(at.run + "objects.txt", "1\ncircle.def 0 0 0 0 7 0\n"); },
                {"Mapobjects"}, 0, "Tovrel - done !",
                {"note: objects list \"", "objects.txt\" ends its lines with LF only: they were read as CR LF line ends",
                 "note: wrote 2 files into \""}},
        Mistake{"ObjectsListWithByteOrderMark",
                [](const Installation& at) {
                    // The literal is split after the mark because a hex escape takes in every hex
                    // digit that follows: "\xBF1" would be one escape too large for a char. The
                    // mark before "circle.def" in a later row is split for the same reason, as c
                    // is a hex digit too.
                    tt::WriteFileText(at.run + "objects.txt", "\xEF\xBB\xBF" "1\r\ncircle.def 0 0 0 0 7 0\r\n");
                },
                {"Mapobjects"}, 0, "Tovrel - done !",
                {"objects.txt\" starts with a UTF-8 byte order mark (saved as \"UTF-8 with BOM\"), which was skipped",
                 "note: wrote 2 files into \""}},
        Mistake{"ConfigurationWithByteOrderMark",
                [](const Installation& at) { at.Ini(std::string("\xEF\xBB\xBF") + kIni); },
                {"WholeH3bitmaplod"}, 0, "Tovrel - done !",
                {"note: Tovrel.ini starts with a UTF-8 byte order mark (saved as \"UTF-8 with BOM\"), which was skipped",
                 "note: wrote 2 files into \""}},
        Mistake{"ListWithByteOrderMark",
                [](const Installation& at) { tt::WriteFileText(at.root + "lists/mine.sll", "\xEF\xBB\xBF" "circle.def\r\n"); },
                {"mine.sll"}, 0, "Tovrel - done !",
                {"mine.sll\" starts with a UTF-8 byte order mark (saved as \"UTF-8 with BOM\"), which was skipped",
                 "note: wrote "}},
        Mistake{"CountLargerThanTheLines",
                [](const Installation& at) {
                    tt::WriteFileText(at.run + "objects.txt", "3\r\ncircle.def 0 0 0 0 7 0\r\n");
                },
                {"Mapobjects"}, 1, "Tovrel",
                {"line 1 gives 3 objects, but only 1 line follows", "objects.txt\" line 3: object 2 has no name"}},
        Mistake{"TrailingBlankOnTheCountLine",
                [](const Installation& at) {
                    // The expected 65530 agrees with treating the blank as a digit: 1 * 10 + (32 -
                    // 48) = -6, which is 65530 in 16 unsigned bits.
                    tt::WriteFileText(at.run + "objects.txt", "1 \r\ncircle.def 0 0 0 0 7 0\r\n");
                },
                {"Mapobjects"}, 1, "Tovrel",
                {"line 1: the count \"1 \" holds more than digits", "so it reads as 65530",
                 "write the count as digits alone"}},
        Mistake{"MisspeltSpriteName",
                [](const Installation& at) {
                    tt::WriteFileText(at.run + "objects.txt", "1\r\ncirlce.def 0 0 0 0 7 0\r\n");
                },
                {"Mapobjects"}, 1, "Tovrel",
                {"objects.txt\" line 2: sprite \"cirlce.def\" is not in the sprite archive \"",
                 "sprites.lod\": correct the name", "List index out of bounds ("}},
        Mistake{"TypesListWithLfLineEnds",
                [](const Installation& at) { tt::WriteFileText(at.run + "objtypes.txt", "7\tTrees\n8\tRocks\n"); },
                {"Mapobjects"}, 0, "Tovrel - done !",
                {"note: objects types list \"", "objtypes.txt\" ends its lines with LF only: they were read as CR LF",
                 "wrote 2 files into \""}},
        // Archives cut short: exported with zeros as always, and said.
        Mistake{"SpriteArchiveCutShort", [](const Installation& at) { at.Cut("sprites.lod", 0.6); },
                {"WholeH3spritelod"}, 0, "Tovrel - done !",
                {"sprites.lod\" entry \"letters.def\": ", "of its bytes lie past the end of the archive file",
                 "get a whole copy of it", "note: wrote "}},
        Mistake{"SpriteArchiveCutShortStrict", [](const Installation& at) { at.Cut("sprites.lod", 0.6); },
                {"--strict", "WholeH3spritelod"}, 1, "Tovrel - done !",
                {"lie past the end of the archive file", "--strict: "}},
        Mistake{"BitmapArchiveCutBeforeItsImages",
                [](const Installation& at) {
                    // Keeps 92 + 64 = 156 bytes, which leaves both index entries of 32 bytes but
                    // none of the image data. The names sky.pcx and title.pcx are therefore still
                    // found, while their contents read as zeros, hence an image of 0 x 0 pixels.
                    fs::resize_file(at.run + "My Game/Data/images.lod", 92 + 2 * 32);  // the index alone
                },
                {"WholeH3bitmaplod"}, 0, "Tovrel - done !",
                {"entry \"sky.pcx\": the image is 0 x 0 pixels", "holds no picture",
                 "entry \"title.pcx\": ", "lie past the end of the archive file"}},
        // Tovrel.ini.
        Mistake{"MisspeltKeys",
                [](const Installation& at) {
                    at.Ini("[options]\r\nh3pth=My Game\r\nspritlod=sprites.lod\r\nbitmaplod=images.lod\r\n"
                           "objectslist=objects.txt\r\nlistdir=lists\r\n");
                },
                {"WholeH3spritelod"}, 1, "Tovrel LOD error",
                {"Tovrel.ini line 2: key \"h3pth\" is not known (did you mean \"h3path\"?)",
                 "Tovrel.ini line 3: key \"spritlod\" is not known (did you mean \"spritelod\"?)",
                 "Tovrel.ini line 6: key \"listdir\" is not known (did you mean \"listsdir\"?)",
                 "key \"h3path\" in Tovrel.ini is missing or empty", "key \"spritelod\" in Tovrel.ini is missing"}},
        Mistake{"MisspeltSection",
                [](const Installation& at) {
                    std::string ini = kIni;
                    // The 9 characters replaced are "[options]" without its line end, so the keys
                    // keep their line numbers. With no section of the right name there are no
                    // settings at all, hence the same status and caption as for a missing file.
                    ini.replace(0, 9, "[option]");
                    at.Ini(ini);
                },
                {"WholeH3spritelod"}, 3, "Tovrel - config error!",
                {"Tovrel.ini line 1: section [option] is not read (did you mean [options]?)",
                 "holds no [options] section with settings"}},
        Mistake{"QuotedValue",
                [](const Installation& at) {
                    std::string ini = kIni;
                    // The quotes become part of the value, so the program looks for a folder whose
                    // name contains them. The row expects both the advice about quotes and the
                    // resulting complaint that the folder does not exist.
                    ini.replace(ini.find("My Game"), 7, "\"My Game\"");
                    at.Ini(ini);
                },
                {"WholeH3spritelod"}, 1, "Tovrel LOD error",
                {"Tovrel.ini line 2: the value of \"h3path\" is in quotes", "write h3path=My Game without quotes",
                 "(key \"h3path\" in Tovrel.ini) does not exist"}},
        Mistake{"NoConfiguration", [](const Installation& at) { fs::remove(at.run + "Tovrel.ini"); }, {}, 3,
                "Tovrel - config error!", {"Tovrel.ini is missing from the current folder", "tovrel-cli --init GAMEFOLDER"}},
        Mistake{"ArchiveMisnamed",
                [](const Installation& at) {
                    std::string ini = kIni;
                    // The 11 characters are the value in the spritelod line, the only place this
                    // text occurs. The archive on disk keeps its name, so it can be proposed as
                    // the correction.
                    ini.replace(ini.find("sprites.lod"), 11, "sprite.lod");
                    at.Ini(ini);
                },
                {"WholeH3spritelod"}, 1, "Tovrel LOD error",
                {"sprite.lod\" does not exist: set key \"spritelod\" in Tovrel.ini to one of the archives there "
                 "(sprites.lod)"}},
        // Only archives of the key's kind are proposed.
        Mistake{"BitmapArchiveMisnamed",
                [](const Installation& at) {
                    std::string ini = kIni;
                    // Here the caption has a dash, "Tovrel - LOD error", while the sprite job's
                    // has none; the rows pin both spellings as they are.
                    ini.replace(ini.find("images.lod"), 10, "image.lod");
                    at.Ini(ini);
                },
                {"WholeH3bitmaplod"}, 1, "Tovrel - LOD error",
                {"image.lod\" does not exist: set key \"bitmaplod\" in Tovrel.ini to one of the archives there "
                 "(images.lod)"}},
        Mistake{"NoArchiveOfTheKind",
                [](const Installation& at) {
                    std::string ini = kIni;
                    ini.replace(ini.find("images.lod"), 10, "image.lod");
                    at.Ini(ini);
                    // With the image archive gone as well, only sprites.lod is left in the data
                    // folder, and the message must say that nothing fits instead of proposing it.
                    fs::remove(at.run + "My Game/Data/images.lod");
                },
                {"WholeH3bitmaplod"}, 1, "Tovrel - LOD error",
                {"to one of the archives there (the data folder holds none with images)"}},
        Mistake{"ListsFolderGivenAsAnAbsolutePath",
                [](const Installation& at) {
                    std::string ini = kIni;
                    // Searches for key and value together, 14 characters, because "lists" alone
                    // would first match inside the key listsdir.
                    ini.replace(ini.find("listsdir=lists"), 14, "listsdir=/lists");
                    at.Ini(ini);
                },
                {}, 0, "Tovrel",
                {"key \"listsdir\" in Tovrel.ini is \"/lists\", but it is always taken below the program's folder",
                 "give a folder relative to the program's folder"}},
        Mistake{"ListsFolderOutsideTheRoot",
                [](const Installation& at) {
                    std::string ini = kIni;
                    // Seen from root/, ../run leads to a folder that does exist, so the complaint
                    // can only be about where it lies, not about its absence.
                    ini.replace(ini.find("listsdir=lists"), 14, "listsdir=../run");
                    at.Ini(ini);
                },
                {}, 0, "Tovrel", {"lies outside the program's folder \""}},
        Mistake{"ListsFolderMissing", [](const Installation& at) { fs::remove(at.root + "lists"); }, {}, 0, "Tovrel",
                {"(key \"listsdir\" in Tovrel.ini) does not exist, so no list is offered"}},
        Mistake{"TypesListMissing", [](const Installation& at) { fs::remove(at.run + "objtypes.txt"); },
                {"Mapobjects"}, 0, "Tovrel - done !",
                {"objtypes.txt\" (key \"objectstypeslist\" in Tovrel.ini) does not exist, so Mapobjects names the "
                 "type folders by their numbers"}},
        // List files.
        Mistake{"ListLineNotInTheArchive",
                [](const Installation& at) {
                    tt::WriteFileText(at.root + "lists/mine.sll", "circle.def\r\nsquare.def\r\n");
                },
                {"mine.sll"}, 0, "Tovrel - done !",
                {"mine.sll\" line 2: \"square.def\" is not in archive \"", "check the name's spelling"}},
        Mistake{"ControlBytesInAListLineAreShown",
                [](const Installation& at) {
                    // These bytes are a terminal's clear-screen sequence and its bell. Printed raw
                    // they would act on the user's screen, so the message must show them as the
                    // visible text \x1B and \x07.
                    tt::WriteFileText(at.root + "lists/mine.sll", "evil\x1b[2J\x07.def\r\n");
                },
                {"mine.sll"}, 0, "Tovrel - done !", {"\"evil\\x1B[2J\\x07.def\" is not in archive"}},
        Mistake{"ListNamingNothing",
                [](const Installation& at) { tt::WriteFileText(at.root + "lists/mine.sll", "circle\r\n"); },
                {"mine.sll"}, 0, "Tovrel - done !",
                {"mine.sll\" line 1: \"circle\" names no sprite (a name holding \"def\")",
                 "mine.sll\" names no entry of archive \"", "so nothing was exported"}},
        Mistake{"SpriteNamesInAnImageList",
                [](const Installation& at) { tt::WriteFileText(at.root + "lists/mine.bll", "circle.def\r\n"); },
                {"mine.bll"}, 0, "Tovrel - done !", {"names no image", "sprite names belong in a .sll list"}},
        Mistake{"CapitalListEnding",
                [](const Installation& at) { tt::WriteFileText(at.root + "lists/mine.SLL", "circle.def\r\n"); },
                {"mine.SLL"}, 0, "Tovrel",
                {"list \"mine.SLL\" in \"", "is offered, but Start runs nothing for it", "in small letters; rename it"}},
        Mistake{"ExtensionAddedByAnEditor",
                [](const Installation& at) { tt::WriteFileText(at.root + "lists/mine.sll.txt", "circle.def\r\n"); },
                {}, 0, "Tovrel", {"file \"mine.sll.txt\" in the lists folder \"", "is not offered"}},
        Mistake{"ListBesideTovrelIni",
                [](const Installation& at) { tt::WriteFileText(at.run + "mine.sll", "circle.def\r\n"); },
                {"mine.sll"}, 2, "",
                {"unknown entry 'mine.sll'", "holds no list", "mine.sll\" is not in the lists folder: move it to"}},
        Mistake{"FolderNamedLikeAList",
                [](const Installation& at) { fs::create_directories(at.root + "lists/x.sll"); }, {"x.sll"}, 1,
                "Tovrel - file error!",
                {"holds a folder \"x.sll\"", "x.sll\" is a folder, not a file: lists must be files"}},
        Mistake{"EntryInTheWrongCase", nullptr, {"wholeh3spritelod"}, 2, "",
                {"unknown entry 'wholeh3spritelod'", "did you mean 'WholeH3spritelod'?"}},
        // A sprite or image given as the entry: how to export it alone.
        Mistake{"SpriteGivenAsTheEntry", nullptr, {"circle.def"}, 2, "",
                {"unknown entry 'circle.def'", "tovrel-cli: 'circle.def' is a sprite of the sprite archive \"",
                 "sprites.lod\", not an entry: to export that sprite alone, run: tovrel-cli export --root ",
                 "root \"", "sprites.lod\" circle.def"}},
        Mistake{"ImageGivenAsTheEntryInOtherCase", nullptr, {"--format", "PNG", "--gallery", "Sky.PCX"}, 2, "",
                {"unknown entry 'Sky.PCX'", "tovrel-cli: 'sky.pcx' is an image of the bitmap archive \"",
                 "to export that image alone, run: tovrel-cli export --root ", "root --format=png --gallery \"",
                 "images.lod\" sky.pcx"}},
        // Folders that cannot be made: one line, whatever the number of files.
        Mistake{"OutputFolderBlocked",
                [](const Installation& at) { tt::WriteFileText(at.root + "sprites", "a file where a folder goes"); },
                {"WholeH3spritelod"}, 1, "Tovrel - done ! (4 not written)",
                {"sprites\" cannot be created (", "choose an output root you can write to", "(4 outputs)"}},
        Mistake{"NothingAtAllWritten",
                [](const Installation& at) { tt::WriteFileText(at.root + "images", "a file where a folder goes"); },
                {"WholeH3bitmaplod"}, 1, "Tovrel - done ! (2 not written)",
                {"images\" cannot be created (", "nothing at all was written: none of its folders could be made",
                 "so all 2 outputs were left out; choose an output root you can write to"}},
        Mistake{"ListLineBeginningWithBlanks",
                [](const Installation& at) { tt::WriteFileText(at.root + "lists/mine.sll", "  circle.def\r\n"); },
                {"mine.sll"}, 0, "Tovrel - done !",
                {"mine.sll\" line 1: \"  circle.def\" begins with blanks, which are part of the name, so it is not "
                 "in archive \"", "remove the blanks before the name"}},
        Mistake{"MapObjectsFolderBlocked",
                [](const Installation& at) { tt::WriteFileText(at.root + "mapobjects", "a file where a folder goes"); },
                {"Mapobjects"}, 1, "Tovrel",
                {"mapobjects\" cannot be created (", "Cannot create file \""}},
        // --quiet keeps the errors only.
        Mistake{"QuietDropsWarningsAndNotes", [](const Installation& at) { at.Cut("sprites.lod", 0.6); },
                {"--quiet", "WholeH3spritelod"}, 0, "Tovrel - done !", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Complements the table's quiet row, whose empty list of texts would pass whatever was printed.
// The first run has only warnings to give and must leave standard error empty; the second has a
// real error, which --quiet must let through.
TEST(MistakeQuietTest, QuietSaysNothingButErrors) {
    Installation at;
    at.Cut("sprites.lod", 0.6);
    const tt::ShellRun quiet = tt::RunCli(at.run, {"--quiet", "--root", at.root, "WholeH3spritelod"}, at.scratch);
    EXPECT_EQ(quiet.err, "");
    // Has to come after the first run: removing the archive turns a job that merely warns into one
    // that fails.
    fs::remove(at.run + "My Game/Data/sprites.lod");
    const tt::ShellRun failed = tt::RunCli(at.run, {"--quiet", "--root", at.root, "WholeH3spritelod"}, at.scratch);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("sprites.lod\" does not exist"), std::string::npos) << failed.err;
}

// Uses a root that was never created. The run must succeed all the same and say two things: that
// the folder is new, which exposes a mistyped name, and how many files went where.
TEST(MistakeRootTest, NewRootIsNotedAndFilesAreCounted) {
    Installation at;
    // The root is relative, so it is resolved against the current folder run/; the installation's
    // own root/ plays no part in this test.
    const tt::ShellRun r = tt::RunCli(at.run, {"--root", "ouput", "WholeH3bitmaplod"}, at.scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the output root \"" + tt::OsPath(at.run + "ouput/") + "\" (--root) does not exist yet"),
              std::string::npos)
        << r.err;
    // The 2 files are the archive's two images, and they are expected in images/ below the new
    // root.
    EXPECT_NE(r.err.find("note: wrote 2 files into \"" + tt::OsPath(at.run + "ouput/images/") + "\""),
              std::string::npos)
        << r.err;
}

// Paths in messages are the system's own: on POSIX only "/", and folder names
// spelt as they are on disk ("Data", where the program asks for "data").
TEST(MistakePathTest, PathsAreSpeltAsOnDisk) {
    if (tt::kOnWindows) GTEST_SKIP() << "Windows spells paths with \\ and matches case itself";
    Installation at;
    // The damage serves only to provoke a message that quotes the archive's full path.
    at.Cut("sprites.lod", 0.6);
    const tt::ShellRun r = tt::RunCli(at.run, {"--root", at.root, "WholeH3spritelod"}, at.scratch);
    // The path is joined by hand, which is enough because Windows has been skipped above.
    EXPECT_NE(r.err.find("archive \"" + at.run + "My Game/Data/sprites.lod\""), std::string::npos) << r.err;
    // Covers the whole of standard error, so a backslash in any other message fails the test too.
    EXPECT_EQ(r.err.find('\\'), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tovrel

#endif  // TOVREL_CLI_PATH
