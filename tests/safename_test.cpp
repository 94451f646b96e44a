// Safe path components made from names found in data, and the output paths
// built from them.
#include <gtest/gtest.h>

#include <string>

#include "output/outputpaths.h"
#include "platform/safename.h"

namespace tovrel {
namespace {

// Checks how names found in data become path components, and how whole output folders are kept
// within a length limit. A table gives each input with its expected form under Posix and Windows
// rules, and one parameterised test runs every row through both. The remaining tests call the path
// functions directly, with lengths chosen so that the cut falls at a known character.
struct SafeCase {
    const char* name;
    std::string input;
    std::string posix;
    std::string windows;
};

class SafeNames : public ::testing::TestWithParam<SafeCase> {};

TEST_P(SafeNames, MapsUnsafeNamesAndKeepsSafeOnes) {
    const SafeCase& c = GetParam();
    EXPECT_EQ(SafeName(c.input, NameRules::Posix), c.posix);
    EXPECT_EQ(SafeName(c.input, NameRules::Windows), c.windows);
    // A name counts as safe exactly when the mapping leaves it alone, so the posix column decides
    // this too; the empty name is safe by that rule.
    EXPECT_EQ(IsSafeName(c.input, NameRules::Posix), c.input == c.posix);
    // A safe name is a fixed point: mapping twice changes nothing.
    EXPECT_EQ(SafeName(c.posix, NameRules::Posix), c.posix);
    EXPECT_EQ(SafeName(c.windows, NameRules::Windows), c.windows);
}

// Unsafe characters are replaced one for one, while Windows device names gain a leading
// underscore. ControlChars passes the length 7 because its text contains a zero byte, where a
// plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeNames,
    ::testing::Values(SafeCase{"Plain", "AVWATTAK", "AVWATTAK", "AVWATTAK"},
                      SafeCase{"CaseKept", "AvWaTtAk.Frm", "AvWaTtAk.Frm", "AvWaTtAk.Frm"},
                      SafeCase{"BlanksInside", " a b", " a b", " a b"},
                      SafeCase{"HighBytes", "\xe9t\xe9", "\xe9t\xe9", "\xe9t\xe9"},
                      SafeCase{"Empty", "", "", ""},
                      SafeCase{"Dot", ".", "_", "_"},
                      SafeCase{"DotDot", "..", "__", "__"},
                      SafeCase{"ThreeDots", "...", "...", "___"},
                      SafeCase{"DotPrefix", "..x", "..x", "..x"},
                      SafeCase{"Backslashes", "..\\..\\x", ".._.._x", ".._.._x"},
                      SafeCase{"Slashes", "/etc/x", "_etc_x", "_etc_x"},
                      SafeCase{"ControlChars", std::string("a\tb\x1f\x7f\0c", 7), "a_b___c", "a_b___c"},
                      SafeCase{"WindowsReserved", "a:b*c?\"<>|", "a:b*c?\"<>|", "a_b_c_____"},
                      SafeCase{"TrailingDotAndBlank", "name. ", "name. ", "name__"},
                      SafeCase{"DeviceName", "con", "con", "_con"},
                      SafeCase{"DeviceWithExtension", "NUL.txt", "NUL.txt", "_NUL.txt"},
                      SafeCase{"DeviceWithBlank", "aux .x", "aux .x", "_aux .x"},
                      SafeCase{"ComPort", "com7", "com7", "_com7"},
                      SafeCase{"NotADevice", "console", "console", "console"},
                      SafeCase{"ComWithoutDigit", "comx", "comx", "comx"}),
    [](const auto& info) { return std::string(info.param.name); });

// The order matters: "...def" is harmless as a whole, but losing four characters leaves "..", so
// the mapping has to come second.
TEST(OutputComponent, ShortensFirstThenMakesSafe) {
    EXPECT_EQ(LessLastFour("abcd.def"), "abcd");
    EXPECT_EQ(LessLastFour("a.de"), "");
    EXPECT_EQ(LessLastFour(""), "");
    EXPECT_EQ(OutputComponent("avwattak.def"), "avwattak");
    EXPECT_EQ(OutputComponent("...def"), "__");         // ".." left by the shortening
    EXPECT_EQ(OutputComponent("..def"), "_");           // "." left by the shortening
    EXPECT_EQ(OutputComponent(".def"), "");             // nothing left
    EXPECT_EQ(OutputComponent("..\\..\\x.def"), ".._.._x");
    EXPECT_EQ(OutputComponent("/etc/passwd.def"), "_etc_passwd");
}

TEST(CutOutputFolder, ShortFoldersStayAsTheyAre) {
    const std::string root = "/out/";
    EXPECT_EQ(CutOutputFolder(root, root + "h3sprite\\abc\\"), root + "h3sprite\\abc\\");
}

TEST(CutOutputFolder, LongFoldersAreCutTo255AndStayBelowTheRoot) {
    // The root has 202 characters and the 50 letters reach 252, so a cut at 255 keeps just "\\.."
    // of the last name. The assertion below confirms this before the result is judged.
    const std::string root = std::string("/").append(200, 'r').append("/");
    // The cut leaves ".." of a safe name "..x...": it is made safe again.
    const std::string folder = root + std::string(50, 'a') + "\\..xyz\\";
    const std::string cut = CutOutputFolder(root, folder);
    ASSERT_EQ(folder.substr(0, 255).substr(255 - 3), "\\..");
    EXPECT_EQ(cut, root + std::string(50, 'a') + "\\__");
    // A cut inside an ordinary name keeps the piece.
    EXPECT_EQ(CutOutputFolder(root, root + std::string(100, 'b') + "\\"), root + std::string(53, 'b'));
}

TEST(CutOutputFolder, NeverReachesIntoTheRoot) {
    // The root alone has 302 characters, over the limit, so it comes back whole and everything
    // below it is dropped.
    const std::string root = "/" + std::string(300, 'r') + "/";
    EXPECT_EQ(CutOutputFolder(root, root + "h3sprite\\abc\\"), root);
}

}  // namespace
}  // namespace tovrel
