/*
 * Checks the ini reader in two ways: a table of small texts parsed in memory, and a few real files
 * loaded from a temporary folder. Each table row runs as its own test and asks three questions of
 * the section "options": whether it exists, how many lines it holds and what one key reads as. The
 * file tests cover the result of LoadFromFile and what the object holds after a refused load.
 */
#include "common/memini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace tovrel {
namespace {


// The span takes its length from the string, not from a terminator, so a NUL inside the text
// reaches the parser and the rows about NUL test the parser's own rule.
TMemIniFile Parse(const std::string& text) {
    TMemIniFile ini;
    ini.SetText(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return ini;
}

struct IniCase {
    const char* name;
    std::string text;
    const char* key;       // read from section "options"
    bool exists;           // SectionExists("options")
    // Lines without an equals sign and repeated keys count, comments and blank lines do not:
    // "a=1", "A=2", "b=3" give 3.
    size_t lines;          // SectionLineCount("options")
    std::string expected;  // ReadString with default "<none>"
};

class IniRules : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniRules, ReadsAsTheRulesSay) {
    const IniCase& c = GetParam();
    const TMemIniFile ini = Parse(c.text);
    EXPECT_EQ(ini.SectionExists("options"), c.exists);
    EXPECT_EQ(ini.SectionLineCount("options"), c.lines);
    EXPECT_EQ(ini.ReadString("options", c.key, "<none>"), c.expected);
}

using namespace std::string_literals;

// A later section of the same name replaces the earlier one whole, without merging: after
// "[options] a=1 b=2" and "[Options] a=3" the key b is missing and the line count is 1. Trimming
// takes blanks and the control bytes below them, so 0x7F and 0xA0 stay: a value ending in 0x7F,
// 0x01, blank loses its last two bytes only. LF CR ends two lines, the second of them empty and
// not counted.
INSTANTIATE_TEST_SUITE_P(
    Table, IniRules,
    ::testing::Values(
        IniCase{"Plain", "[options]\nh3path=C:\\game\\\n", "h3path", true, 1, "C:\\game\\"},
        IniCase{"CrLfLines", "[options]\r\na=1\r\nb=2\r\n", "b", true, 2, "2"},
        IniCase{"CrLines", "[options]\ra=1\rb=2\r", "b", true, 2, "2"},
        IniCase{"MixedLineEnds", "[options]\ra=1\r\nb=2\nc=3", "c", true, 3, "3"},
        IniCase{"LfCrIsTwoLineEnds", "[options]\n\ra=1\n\rb=2", "b", true, 2, "2"},
        IniCase{"NoFinalLineEnd", "[options]\na=1", "a", true, 1, "1"},
        IniCase{"NulEndsTheText", "[options]\na=1\n"s + '\0' + "b=2\n", "b", true, 1, "<none>"},
        IniCase{"NulInsideAValue", "[options]\na=12"s + '\0' + "34\n", "a", true, 1, "12"},
        IniCase{"TrimsControlsAndBlanks", " \t[ options ]\x01\r\n \t key \x1f = \t value \x7f\x01 \r\n", "key", true,
                1, "value \x7f"},
        IniCase{"HighBytesAreNotTrimmed", "[options]\na=\xa0v\xa0\n", "a", true, 1, "\xa0v\xa0"},
        IniCase{"CommentSkipped", "[options]\n;a=1\n", "a", true, 0, "<none>"},
        IniCase{"IndentedCommentSkipped", "[options]\n  ;a=1\n", "a", true, 0, "<none>"},
        IniCase{"SemicolonInsideAValueKept", "[options]\na=1;2\n", "a", true, 1, "1;2"},
        IniCase{"EmptyLinesSkipped", "[options]\n\n \t \n\r\na=1\n", "a", true, 1, "1"},
        IniCase{"LinesBeforeFirstSectionIgnored", "a=1\n[options]\n", "a", true, 0, "<none>"},
        IniCase{"LineWithoutEqualsCounts", "[options]\nh3path\n", "h3path", true, 1, "<none>"},
        IniCase{"FirstEqualsSplits", "[options]\na = b=c\n", "a", true, 1, "b=c"},
        IniCase{"EmptyValueIsNotMissing", "[options]\na=\n", "a", true, 1, ""},
        IniCase{"SectionNameAnyCase", "[OpTiOnS]\na=1\n", "a", true, 1, "1"},
        IniCase{"KeyAnyCase", "[options]\nH3PATH=x\n", "h3path", true, 1, "x"},
        IniCase{"LastKeyWins", "[options]\na=1\nA=2\nb=3\n", "a", true, 3, "2"},
        IniCase{"LastSectionWins", "[options]\na=1\nb=2\n[other]\nb=9\n[Options]\na=3\n", "b", true, 1, "<none>"},
        IniCase{"LastSectionWinsEvenWhenEmpty", "[options]\na=1\n[options]\n;only a comment\n", "a", true, 0,
                "<none>"},
        IniCase{"OtherSectionsIgnored", "[other]\na=1\n", "a", false, 0, "<none>"},
        IniCase{"LoneBracketIsAnOrdinaryLine", "[options]\n[\n", "[", true, 1, "<none>"},
        IniCase{"OpenBracketLineIsAnOrdinaryLine", "[options]\n[x=1\n", "[x", true, 1, "1"},
        IniCase{"BracketsMustEndTheTrimmedLine", "[options] x\na=1\n", "a", false, 0, "<none>"},
        IniCase{"EmptyText", "", "a", false, 0, "<none>"}),
    [](const ::testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

TEST(MemIniFile, LoadsAFile) {
    testing::TempDir dir;
    testing::WriteFileText(dir / "Tovrel.ini", "[options]\r\nspritelod=H3sprite.lod\r\n");
    TMemIniFile ini;
    ASSERT_TRUE(ini.LoadFromFile(dir / "Tovrel.ini"));
    EXPECT_EQ(ini.ReadString("options", "spritelod", ""), "H3sprite.lod");
}

TEST(MemIniFile, LoadFailsForMissingFilesAndFolders) {
    testing::TempDir dir;
    // A folder exists, and some systems even let it be opened like a file, so it is a case of its
    // own beside the missing path.
    std::filesystem::create_directory(dir / "folder.ini");
    TMemIniFile ini;
    EXPECT_FALSE(ini.LoadFromFile(dir / "missing.ini"));
    EXPECT_FALSE(ini.LoadFromFile(dir / "folder.ini"));
}

TEST(MemIniFile, LoadRefusesFilesOverTheLimitAndForgetsEarlierText) {
    testing::TempDir dir;
    const std::string path = dir / "big.ini";
    testing::WriteFileText(path, "[options]\na=1\n");
    TMemIniFile ini;
    ASSERT_TRUE(ini.LoadFromFile(path));
    // Growing the file pads it with zero bytes. The first NUL ends the text, so a file of exactly
    // the limit still reads as its first two lines.
    std::filesystem::resize_file(path, TMemIniFile::kMaxFileSize);  // sparse: nothing to write
    ASSERT_TRUE(ini.LoadFromFile(path));
    EXPECT_EQ(ini.ReadString("options", "a", "<none>"), "1");
    // One byte more is refused, and the text of the load before must be gone too, or a caller
    // could go on reading old settings.
    std::filesystem::resize_file(path, TMemIniFile::kMaxFileSize + 1);
    EXPECT_FALSE(ini.LoadFromFile(path));
    EXPECT_FALSE(ini.SectionExists("options"));
}

}  // namespace
}  // namespace tovrel
