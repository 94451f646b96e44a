/*
 * Writes small ini texts into a temporary folder, loads them through LoadConfiguration and
 * compares the ProgramState that it fills. The folder the ini is read from is kept apart from the
 * one in ExeFolder, so mixing up the two makes a test fail. Tables drive the single values and the
 * warnings; separate tests cover an ini that is absent or cannot be loaded, an options section
 * without content, and the folder scan that fills ListFileNames. The ini has to be in place before
 * Load() runs, and a test that loads several times writes it anew before each load.
 */
#include "app/configuration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/configcheck.h"
#include "common/memini.h"
#include "support/test_support.h"

namespace tovrel {
namespace {

namespace fs = std::filesystem;

// A program folder "exe/" and a separate current folder "cwd/" that holds
// "Tovrel.ini".
class ConfigurationTest : public ::testing::Test {
protected:
    // Both folders have to exist before a test body runs: Load() makes "cwd" the current folder,
    // and one test creates a folder inside "exe" with create_directory, which makes a single level
    // and fails without its parent.
    ConfigurationTest() {
        fs::create_directories(dir_ / "exe");
        fs::create_directories(dir_ / "cwd");
    }

    // The final slash is part of the result, so tests append a file name directly, and expected
    // ListsDir values start with exactly this text.
    std::string Exe() const { return dir_ / "exe/"; }
    void WriteIni(const std::string& text) { testing::WriteFileText(dir_ / "cwd/Tovrel.ini", text); }

    // The current folder is switched before LoadConfiguration, which looks for the ini there, and
    // cwd lives until the function returns. ExeFolder has to be set before the call too, because
    // ListsDir is built from it.
    ProgramState Load() {
        testing::ScopedCurrentDir cwd(dir_ / "cwd");
        ProgramState state;
        state.ExeFolder = Exe();
        LoadConfiguration(state);
        return state;
    }

    // Every path of a test hangs below this folder. GoogleTest builds a new fixture object for
    // each test, so one test's ini is not seen by the next.
    testing::TempDir dir_;
};

// Works on its own copy and compares bytes, so "." comes before capitals and capitals before small
// letters.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Empty is a stronger result than "key missing": once the section counts as present, a missing
// h3path gives "\" and a missing listsdir gives ExeFolder plus "\". Empty strings therefore show
// that the values were not processed at all.
void ExpectAllValuesEmpty(const ProgramState& s) {
    EXPECT_EQ(s.H3Path, "");
    EXPECT_EQ(s.SpriteLod, "");
    EXPECT_EQ(s.BitmapLod, "");
    EXPECT_EQ(s.ObjectsList, "");
    EXPECT_EQ(s.ObjectsTypesList, "");
    EXPECT_EQ(s.ListsDir, "");
    EXPECT_TRUE(s.ListFileNames.empty());
}

TEST_F(ConfigurationTest, ReadsEveryValue) {
    // The h3path here already ends in a backslash and listsdir does not, so one test sees the
    // backslash kept in the first and added to the second.
    WriteIni(
        "; Tovrel\r\n[options]\r\nh3path=/games/h3\\\r\nspritelod=H3sprite.lod\r\nbitmaplod=H3bitmap.lod\r\n"
        "objectslist=lists\\objects.txt\r\nobjectstypeslist=lists\\types.txt\r\nlistsdir=lists\r\n");
    const ProgramState s = Load();
    EXPECT_TRUE(s.ConfigOk);
    EXPECT_EQ(s.H3Path, "/games/h3\\");
    EXPECT_EQ(s.SpriteLod, "H3sprite.lod");
    EXPECT_EQ(s.BitmapLod, "H3bitmap.lod");
    EXPECT_EQ(s.ObjectsList, "lists\\objects.txt");
    EXPECT_EQ(s.ObjectsTypesList, "lists\\types.txt");
    EXPECT_EQ(s.ListsDir, Exe() + "lists\\");
}

// One value of section "options" and what it becomes. "<exe>" stands for ExeFolder.
struct ValueCase {
    const char* name;
    std::string line;
    // A pointer to member lets one test body check whichever string field the row names.
    std::string ProgramState::*field;
    std::string expected;
};

class ConfigurationValues : public ConfigurationTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ConfigurationValues, Normalised) {
    const ValueCase& c = GetParam();
    WriteIni("[options]\n" + c.line + "\n");
    const ProgramState s = Load();
    std::string expected = c.expected;
    // The temporary folder's name is known only while the test runs, so the table carries a mark.
    // substr(5) drops the five characters of "<exe>", turning "<exe>lists\" into Exe() + "lists\".
    if (expected.starts_with("<exe>")) expected = Exe() + expected.substr(5);
    EXPECT_TRUE(s.ConfigOk);
    EXPECT_EQ(s.*c.field, expected);
}

// The three lengths lie around the limit of 255 characters: 254 leaves room for one added
// backslash, 255 leaves none, and 300 has to be cut.
const std::string k254(254, 'a');
const std::string k255(255, 'a');
const std::string k300(300, 'a');

// The final backslash is added after the value is cut, and only if it fits: 254 letters become 255
// characters, while 255 or 300 letters end as 255 letters without it. A forward slash does not
// count as a final backslash. An absolute listsdir is still put behind ExeFolder, and an empty one
// gives ExeFolder's own slash followed by a backslash.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigurationValues,
    ::testing::Values(
        ValueCase{"H3PathGetsFinalBackslash", "h3path=/g/h3", &ProgramState::H3Path, "/g/h3\\"},
        ValueCase{"H3PathKeepsFinalBackslash", "h3path=/g/h3\\", &ProgramState::H3Path, "/g/h3\\"},
        ValueCase{"H3PathSlashIsNoBackslash", "h3path=/g/h3/", &ProgramState::H3Path, "/g/h3/\\"},
        ValueCase{"EmptyH3PathIsBackslash", "h3path=", &ProgramState::H3Path, "\\"},
        ValueCase{"MissingH3PathIsBackslash", "other=1", &ProgramState::H3Path, "\\"},
        ValueCase{"H3Path254GetsBackslash", "h3path=" + k254, &ProgramState::H3Path, k254 + "\\"},
        ValueCase{"H3Path255StaysWithoutBackslash", "h3path=" + k255, &ProgramState::H3Path, k255},
        ValueCase{"H3PathLongIsCut", "h3path=" + k300, &ProgramState::H3Path, k255},
        ValueCase{"SpriteLodAsWritten", "spritelod= H3sprite.lod ", &ProgramState::SpriteLod, "H3sprite.lod"},
        ValueCase{"SpriteLodLongIsCut", "spritelod=" + k300, &ProgramState::SpriteLod, k255},
        ValueCase{"BitmapLodLongIsCut", "bitmaplod=" + k300, &ProgramState::BitmapLod, k255},
        ValueCase{"ObjectsListLongIsCut", "objectslist=" + k300, &ProgramState::ObjectsList, k255},
        ValueCase{"ObjectsTypesListAsWritten", "objectstypeslist=t\\types.txt", &ProgramState::ObjectsTypesList,
                  "t\\types.txt"},
        ValueCase{"ObjectsTypesListLongIsCut", "objectstypeslist=" + k300, &ProgramState::ObjectsTypesList, k255},
        ValueCase{"KeysInAnyCaseBlanksAroundEquals", "  SpriteLOD \t=\t x.lod", &ProgramState::SpriteLod, "x.lod"},
        ValueCase{"ListsDirBelowExeFolder", "listsdir=lists", &ProgramState::ListsDir, "<exe>lists\\"},
        ValueCase{"ListsDirKeepsFinalBackslash", "listsdir=a\\b\\", &ProgramState::ListsDir, "<exe>a\\b\\"},
        ValueCase{"EmptyListsDirIsExeFolder", "listsdir=", &ProgramState::ListsDir, "<exe>\\"},
        ValueCase{"AbsoluteListsDirIsAppended", "listsdir=/abs/lists", &ProgramState::ListsDir,
                  "<exe>/abs/lists\\"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigurationTest, ListsDirIsCutTo255WithTheExeFolder) {
    // The limit holds for the joined path, so listsdir gets what ExeFolder leaves. With an
    // ExeFolder of 40 characters room is 215: 225 letters are cut to 215 and no backslash fits,
    // while 214 letters plus the backslash make exactly 255. The subtraction needs an ExeFolder
    // shorter than 255 characters, since size_t would wrap.
    const size_t room = 255 - Exe().size();
    WriteIni("[options]\nlistsdir=" + std::string(room + 10, 'x') + "\n");
    EXPECT_EQ(Load().ListsDir, Exe() + std::string(room, 'x'));
    WriteIni("[options]\nlistsdir=" + std::string(room - 1, 'x') + "\n");
    EXPECT_EQ(Load().ListsDir, Exe() + std::string(room - 1, 'x') + "\\");
}

TEST_F(ConfigurationTest, NoIniInTheCurrentFolderIsAConfigurationError) {
    testing::WriteFileText(Exe() + "Tovrel.ini", "[options]\nh3path=x\n");  // in the program's folder only
    const ProgramState s = Load();
    EXPECT_FALSE(s.ConfigOk);
    ExpectAllValuesEmpty(s);
}

TEST_F(ConfigurationTest, IniFoundInAnyLetterCase) {
    // Only the upper-case name exists, so on a case-sensitive file system opening "Tovrel.ini"
    // directly would not find it.
    testing::WriteFileText(dir_ / "cwd/TOVREL.INI", "[options]\nh3path=x\n");
    const ProgramState s = Load();
    EXPECT_TRUE(s.ConfigOk);
    EXPECT_EQ(s.H3Path, "x\\");
}

TEST_F(ConfigurationTest, IniThatIsAFolderIsAConfigurationError) {
    // The name exists but is a folder, so a plain test for existence would not be enough to report
    // the error.
    fs::create_directory(dir_ / "cwd/Tovrel.ini");
    EXPECT_FALSE(Load().ConfigOk);
}

TEST_F(ConfigurationTest, IniThatCannotBeLoadedIsAConfigurationError) {
    WriteIni("[options]\nh3path=x\n");
    // Growing the file leaves the valid text at its start, so the refusal comes from the size
    // alone, one byte above the limit. The values must then stay empty rather than be half read.
    fs::resize_file(dir_ / "cwd/Tovrel.ini", TMemIniFile::kMaxFileSize + 1);
    const ProgramState s = Load();
    EXPECT_FALSE(s.ConfigOk);
    ExpectAllValuesEmpty(s);
}

TEST_F(ConfigurationTest, OptionsMissingOrWithoutLinesLeavesValuesEmpty) {
    fs::create_directory(Exe() + "a.sll");  // would be listed if the scan ran over ExeFolder
    // Comment lines and blank lines do not make the section count as present. In the last text the
    // section comes twice and the later one holds only a comment, so the h3path of the first must
    // not show through.
    for (const char* text : {"", "[other]\nh3path=x\n", "[options]\n", "[options]\n; h3path=x\n\n",
                             "[options]\nh3path=x\n[OPTIONS]\n;nothing\n"}) {
        SCOPED_TRACE(text);
        WriteIni(text);
        const ProgramState s = Load();
        EXPECT_TRUE(s.ConfigOk);
        ExpectAllValuesEmpty(s);
    }
}

TEST_F(ConfigurationTest, OptionsWithALineWithoutEqualsCountsAsPresent) {
    // This is the counterpart of the test before: one line without "=" is enough for the section
    // to count. h3path then has no value and becomes "\", the missing listsdir becomes ExeFolder
    // plus "\", and the scan of that folder finds a.sll.
    testing::WriteFileText(Exe() + "a.sll", "");
    WriteIni("[options]\nh3path\n");
    const ProgramState s = Load();
    EXPECT_TRUE(s.ConfigOk);
    EXPECT_EQ(s.H3Path, "\\");
    EXPECT_EQ(s.ListsDir, Exe() + "\\");
    EXPECT_EQ(s.ListFileNames, std::vector<std::string>{"a.sll"});
}

TEST_F(ConfigurationTest, ScanListsFilesAndFoldersMatchingTheListPattern) {
    const std::string lists = Exe() + "lists/";
    // The names that match end in ".ll", or in a dot, one character and "ll", in any letter case.
    // "nodotll" lacks the dot, "f.sl" is one letter short, and "noext.ll.txt" and "g.sll.bak" have
    // the ending in the middle only.
    for (const char* name : {"a.sll", "b.bll", "C.SLL", "d.txt.ll", ".ll", "e.xLl", "noext.ll.txt", "nodotll",
                             "f.sl", "g.sll.bak"})
        testing::WriteFileText(lists + name, "");
    // A folder with a matching name is listed like a file; "other" shows that a folder still has
    // to match.
    fs::create_directories(lists + "sub.bll");
    fs::create_directories(lists + "other");
    WriteIni("[options]\nlistsdir=lists\n");
    const ProgramState s = Load();
    EXPECT_EQ(Sorted(s.ListFileNames),
              (std::vector<std::string>{".ll", "C.SLL", "a.sll", "b.bll", "d.txt.ll", "e.xLl", "sub.bll"}));
}

TEST_F(ConfigurationTest, ScanKeepsTheOrderOfTheFolderListing) {
    const std::string lists = Exe() + "lists/";
    for (const char* name : {"z.sll", "m.bll", "a.sll", "q.bll"}) testing::WriteFileText(lists + name, "");
    WriteIni("[options]\nlistsdir=lists\n");
    std::vector<std::string> listed;
    // The expected order is taken from the folder itself, because directory_iterator promises
    // none. The test relies on two passes over the unchanged folder giving the same order.
    for (const auto& e : fs::directory_iterator(lists)) listed.push_back(e.path().filename().string());
    EXPECT_EQ(Load().ListFileNames, listed);
}

TEST_F(ConfigurationTest, MissingOrAbsoluteListsFolderGivesNoNamesAndNoError) {
    fs::create_directories(dir_ / "abs");
    // The absolute folder exists and holds a matching file. It must still give no name, since the
    // value is appended to ExeFolder and that joined path does not exist.
    testing::WriteFileText(dir_ / "abs/a.sll", "");
    for (const std::string& value : {std::string("nothere"), dir_ / "abs"}) {
        WriteIni("[options]\nlistsdir=" + value + "\n");
        const ProgramState s = Load();
        EXPECT_TRUE(s.ConfigOk);
        EXPECT_TRUE(s.ListFileNames.empty()) << value;
    }
}

TEST_F(ConfigurationTest, ListFileNamesStopBeforeTheirEntriesLeave16Bits) {
    const std::string lists = Exe() + "many/";
    fs::create_directories(lists);
    // Each temporary stream creates an empty file and closes it at once, so the tens of thousands
    // of files are not open together. Three more than the limit are made, to show the list being
    // cut.
    for (size_t i = 0; i < kMaxListFileNames + 3; ++i) std::ofstream(lists + std::to_string(i) + ".sll");
    WriteIni("[options]\nlistsdir=many\n");
    const ProgramState s = Load();
    EXPECT_EQ(s.ListFileNames.size(), kMaxListFileNames);
    // Fixes the limit as a number: 3 + 65532 = 65535, the largest unsigned 16-bit value, so a
    // limit raised by one would fail the check below.
    EXPECT_EQ(kMaxListFileNames, 65532u);
    EXPECT_LE(3 + s.ListFileNames.size(), 65535u);  // the last entry's index fits SelectedItem
}

}  // namespace
}  // namespace tovrel

namespace tovrel {
namespace {

// What start-up tells beside the values, which stay exactly as read.
struct WarningCase {
    const char* name;
    std::string ini;
    std::vector<std::string> warnings;  // each is part of one warning, in order
};

class ConfigurationWarnings : public ConfigurationTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(ConfigurationWarnings, NameTheLineAndWhatToDo) {
    WriteIni(GetParam().ini);
    const ProgramState s = Load();
    std::vector<std::string> texts;
    for (const Diagnostic& d : s.ConfigWarnings) {
        EXPECT_EQ(d.Level, DiagnosticLevel::Warning);
        texts.push_back(d.Text);
    }
    // The count has to stop the test when it differs, because the loop below uses the same index
    // for both lists.
    ASSERT_EQ(texts.size(), GetParam().warnings.size()) << ::testing::PrintToString(texts);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_NE(texts[i].find(GetParam().warnings[i]), std::string::npos) << texts[i];
}

const std::string kGood = "h3path=g\r\nspritelod=s.lod\r\nbitmaplod=b.lod\r\nobjectslist=o.txt\r\n";

// A row must list every warning it causes, since the counts are compared. Quotes are reported but
// stay in the value, so the quoted listsdir also names a folder that does not exist and gives a
// second warning. An empty spritelod and an absent bitmaplod get the same wording.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationWarnings,
    ::testing::Values(
        WarningCase{"None", "[options]\r\n" + kGood, {}},
        WarningCase{"KeysInAnyCase", "[OPTIONS]\r\nH3Path=g\r\nSpriteLod=s.lod\r\nBITMAPLOD=b.lod\r\nobjectslist=o\r\n",
                    {}},
        WarningCase{"UnknownKeyFarFromAnyOther", "[options]\r\n" + kGood + "colour=red\r\n",
                    {"Tovrel.ini line 6: key \"colour\" is not known, so it is ignored"}},
        WarningCase{"SwappedLetters", "[options]\r\n" + kGood + "fromat=png\r\n",
                    {"key \"fromat\" is not known (did you mean \"format\"?)"}},
        WarningCase{"LineWithoutEquals", "[options]\r\n" + kGood + "sheets\r\n",
                    {"line 6: \"sheets\" holds no \"=\" and is ignored"}},
        WarningCase{"KeyGivenTwice", "[options]\r\n" + kGood + "h3path=other\r\n",
                    {"line 2: key \"h3path\" is given again on line 6: only the later one is read"}},
        WarningCase{"SectionGivenTwice", "[options]\r\nh3path=x\r\n[options]\r\n" + kGood,
                    {"line 1: [options] is given again on line 3: only the last one is read"}},
        WarningCase{"OtherSection", "[paths]\r\nh3path=x\r\n[options]\r\n" + kGood,
                    {"line 1: section [paths] is not read: Tovrel reads only [options]"}},
        WarningCase{"EmptyArchiveNames", "[options]\r\nh3path=g\r\nspritelod=\r\nobjectslist=o.txt\r\n",
                    {"key \"spritelod\" in Tovrel.ini is missing or empty",
                     "key \"bitmaplod\" in Tovrel.ini is missing or empty"}},
        WarningCase{"QuotesInSingle", "[options]\r\n" + kGood + "listsdir='my lists'\r\n",
                    {"the value of \"listsdir\" is in quotes", "does not exist, so no list is offered"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Letter case is ignored and the answer has the spelling of the known key. "path" still reaches
// "h3path" with two characters missing, while "gamefolder" is too far from every key and an empty
// name gets no suggestion.
TEST(NearestName, TakesTheClosestKnownNameWithinASlip) {
    const std::vector<std::string_view> known(std::begin(kKnownKeys), std::end(kKnownKeys));
    EXPECT_EQ(NearestName("h3pth", known), "h3path");
    EXPECT_EQ(NearestName("SPRITLOD", known), "spritelod");
    EXPECT_EQ(NearestName("objectlist", known), "objectslist");
    EXPECT_EQ(NearestName("objecttypeslist", known), "objectstypeslist");
    EXPECT_EQ(NearestName("path", known), "h3path");
    EXPECT_EQ(NearestName("gamefolder", known), "");
    EXPECT_EQ(NearestName("", known), "");
}

}  // namespace
}  // namespace tovrel
