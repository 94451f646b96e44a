// The list files: the text-file line rules and the cutting of a line to the
// entry name it holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "jobs/listname.h"
#include "common/textfile.h"
#include "support/test_support.h"
#include "support/os_errors.h"

namespace tovrel {
namespace {

using testing::TempDir;

// One file given as raw bytes, with the lines that reading it to the end must return.
struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// LF ends a line, CR is dropped wherever it stands, and a final LF adds no empty line. Ctrl-Z
// (0x1A) as the first character of a line ends the file; later in a line it hides only the rest of
// that line, so "ab", Ctrl-Z, "cd", LF, "ef" gives "ab" and "ef". Lines are cut to 255 characters
// and the excess is discarded: 300 y's give one line of 255, not a second of 45.
std::vector<LineCase> LineCases() {
    // Some literals are split after \x1a because a hex escape would swallow a following b, c or a
    // as another digit. NulKept passes an explicit length, as the string would otherwise end at
    // the zero byte. In LinesAcrossBlocks the first line and its LF fill exactly 4096 bytes, so
    // the second starts at offset 4096.
    return {
        {"Empty", "", {}},
        {"OneLineNoEnd", "abc", {"abc"}},
        {"CrLf", "a\r\nb\r\n", {"a", "b"}},
        {"LfAlone", "a\nb\n", {"a", "b"}},
        {"MixedEnds", "a\r\nb\nc", {"a", "b", "c"}},
        {"LoneCrDropped", "a\rb\nc\r", {"ab", "c"}},
        {"CrCrLf", "a\r\r\nb", {"a", "b"}},
        {"EmptyLines", "\n\r\n\n", {"", "", ""}},
        {"CtrlZAtStartEndsFile", "a\n\x1a" "b\nc\n", {"a"}},
        {"CtrlZFirstByte", "\x1a" "abc\n", {}},
        {"CtrlZInsideEndsLineText", "ab\x1a" "cd\nef\n", {"ab", "ef"}},
        {"CtrlZAfterCr", "ab\r\x1a" "\ncd", {"ab", "cd"}},
        {"Exactly255", Repeat('x', 255) + "\nnext", {Repeat('x', 255), "next"}},
        {"LongLineCut", Repeat('y', 300) + "\r\nnext\r\n", {Repeat('y', 255), "next"}},
        {"LongLineWithoutEnd", Repeat('z', 5000), {Repeat('z', 255)}},
        {"BlanksKept", "  a b  \n\tc\n", {"  a b  ", "\tc"}},
        {"HighBytesKept", "\xe9t\xe9\n", {"\xe9t\xe9"}},
        {"NulKept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"LinesAcrossBlocks", Repeat('q', 4095) + "\n" + Repeat('r', 10) + "\n", {Repeat('q', 255), Repeat('r', 10)}},
    };
}

class TextFileLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextFileLines, ReadsTheLinesOfTheFile) {
    TempDir dir;
    const std::string path = dir / "list.sll";
    testing::WriteFileText(path, GetParam().bytes);
    TextFile file(path);
    std::vector<std::string> lines;
    // Eof is asked before each read, so an empty file, or one starting with Ctrl-Z, must report
    // its end before any line is read.
    while (!file.Eof()) {
        lines.push_back(file.ReadLine());
        // Stops the loop if the end is never reported; no case has more than a few lines.
        ASSERT_LT(lines.size(), 100u);
    }
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(file.ReadLine(), "");  // at the end there is nothing more to read
    EXPECT_TRUE(file.Eof());
}

INSTANTIATE_TEST_SUITE_P(Rules, TextFileLines, ::testing::ValuesIn(LineCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, OpenFailureRaisesTheOpenError) {
    TempDir dir;
    // A missing file and a folder fail for different reasons, so only the fixed frame of the
    // message is checked, not the system text after it.
    for (const std::string& path : {dir / "missing.sll", dir.Path()}) {
        try {
            TextFile file(path);
            FAIL() << "opened " << path;
        } catch (const EFOpenError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("Cannot open file \"", 0), 0u) << message;
            EXPECT_NE(message.find("\". "), std::string::npos) << message;
        }
    }
}

TEST(TextFile, OpenFailureNamesTheFullPath) {
    TempDir dir;
    // Opening by bare name from this folder shows that the message carries the expanded path. The
    // name is appended straight to dir.Path(), which therefore has to end with a separator.
    testing::ScopedCurrentDir here(dir.Path());
    try {
        TextFile file("nothing.bll");
        FAIL();
    } catch (const EFOpenError& e) {
        const std::string expected = "Cannot open file \"" + testing::OsPath(dir.Path() + "nothing.bll") + "\". " +
                                     testing::ErrorText(testing::kNoSuchFile);
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

TEST(TextFile, ClosedFileIsAtItsEnd) {
    TempDir dir;
    testing::WriteFileText(dir / "l.sll", "a\nb\n");
    TextFile file(dir / "l.sll");
    // Both lines are still unread at this point, so the end is reported because of the closing and
    // not because the data ran out.
    file.Close();
    EXPECT_TRUE(file.Eof());
}

// An empty optional as the expected cut means that the line holds no entry name.
struct CutCase {
    const char* name;
    std::string line;
    std::string_view letters;
    std::optional<std::string> cut;
};

class ListNameCut : public ::testing::TestWithParam<CutCase> {};

// The cut runs from the start of the line through the first match of the letters, in any case;
// leading blanks and folders stay, and whatever follows is dropped. In "undefined.def" the letters
// first match at index 2, so 2 + 3 = 5 characters remain: "undef". The dot plays no part, which is
// why "def" alone counts as a name.
TEST_P(ListNameCut, CutsAfterTheFirstLetters) {
    EXPECT_EQ(CutListName(GetParam().line, GetParam().letters), GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ListNameCut,
    ::testing::Values(
        CutCase{"PlainName", "avwattak.def", kSpriteListLetters, "avwattak.def"},
        CutCase{"TextAfterName", "avwattak.def some words", kSpriteListLetters, "avwattak.def"},
        CutCase{"BlanksInFrontKept", "  abc.def", kSpriteListLetters, "  abc.def"},
        CutCase{"AnyLetterCase", "ABC.dEf", kSpriteListLetters, "ABC.dEf"},
        CutCase{"FirstOccurrenceWins", "undefined.def", kSpriteListLetters, "undef"},
        CutCase{"LettersAtStart", "def", kSpriteListLetters, "def"},
        CutCase{"NoLetters", "abc.pcx", kSpriteListLetters, std::nullopt},
        CutCase{"EmptyLine", "", kSpriteListLetters, std::nullopt},
        CutCase{"ShorterThanThree", "de", kSpriteListLetters, std::nullopt},
        CutCase{"LettersSplitByBlank", "d ef", kSpriteListLetters, std::nullopt},
        CutCase{"BitmapName", "title.pcx", kBitmapListLetters, "title.pcx"},
        CutCase{"BitmapMixedCase", "TITLE.Pcx  x", kBitmapListLetters, "TITLE.Pcx"},
        CutCase{"BitmapLettersInside", "xpcxy.pcx", kBitmapListLetters, "xpcx"},
        CutCase{"BitmapListIgnoresDef", "a.def", kBitmapListLetters, std::nullopt},
        CutCase{"SeparatorsKept", "..\\..\\x.def", kSpriteListLetters, "..\\..\\x.def"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrel
