/*
 * Exercises the platform layer's file services against real files: listing a folder by pattern,
 * opening a file under the five dispositions, attributes, and the operations of an open handle.
 * Each test builds its files in a TempDir of its own, so the tests share nothing on disk and can
 * run in any order. Two of them are driven by tables, where a row holds both the input and the
 * expected outcome and its name becomes part of the test's name. Expected OS error codes come from
 * the test support constants, so the rows spell out no system's own numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/os_errors.h"
#include "support/process.h"
#include "support/test_support.h"
#include "support/os_errors.h"

using namespace tovrel;
using tovrel::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The pattern needs a dot and a final "ll", so "noext" and "ll" drop out for want of a dot, while
// "d.ll" fits with the second star matching nothing. The folder "sub.bll" is listed like a file.
TEST(ListFolder, MatchesPatternsWithoutRegardToCaseFilesAndFolders) {
    TempDir dir;
    for (const char* name : {"a.sll", "B.BLL", "c.txt", "noext", "x.Sll", "ll", "d.ll"})
        tovrel::testing::WriteFileText(dir / name, "");
    fs::create_directories(dir / "sub.bll");
    auto names = platform::ListFolder(dir.Path(), "*.*ll");
    // The listing's order is not part of this check. Sorting compares bytes, which puts "B.BLL"
    // before "a.sll".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B.BLL", "a.sll", "d.ll", "sub.bll", "x.Sll"}));
    // A folder that does not exist gives an empty list, the same answer as one where nothing
    // matches.
    EXPECT_TRUE(platform::ListFolder(dir / "missing", "*").empty());
}

// Patterns over one folder: stars anywhere and several of them, question
// marks, letters of either case, and patterns that match nothing.
struct PatternCase {
    // Becomes the test name's suffix, so it must be unique and made of characters that gtest
    // accepts. The test body also compares it to choose the rows skipped on Windows, so renaming
    // such a row means changing both places.
    const char* name;
    const char* pattern;
    std::vector<std::string> matches;  // sorted
};

// gtest finds this by argument-dependent lookup and shows the pattern; otherwise it would dump the
// bytes of the struct.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.pattern; }

class ListFolderPatterns : public ::testing::TestWithParam<PatternCase> {};

// Must stay in byte order, because the "**?**" row expects this whole list as its sorted result.
// No two names may differ only in case, or they would be one file on Windows.
const std::vector<std::string> kListed = {"AB.SLL", "QaZbW", "Sub.sll", "a.sll", "aXbY", "ab", "abab", "abc.sll",
                                          "abxab", "b", "b.a", "readme.txt", "x.sll.bak"};

TEST_P(ListFolderPatterns, MatchExactlyTheNamesThePatternDescribes) {
    TempDir dir;
    for (const std::string& name : kListed)
        if (name != "Sub.sll") tovrel::testing::WriteFileText(dir / name, "");
    // The one folder among the names, so the rows that match it also show that folders take part.
    fs::create_directories(dir / "Sub.sll");
    // Patterns past what the program uses are the system's own business on Windows.
    const std::string name = GetParam().name;
    if (tovrel::testing::kOnWindows &&
        (name == "ThreeStarsTwoDots" || name == "TwoCharactersAtLeast" || name == "StarsInARow"))
        GTEST_SKIP() << "the system's folder search matches this pattern in its own way";
    auto names = platform::ListFolder(dir.Path(), GetParam().pattern);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, ListFolderPatterns,
    ::testing::Values(
        PatternCase{"StarsAroundAndQuestionMarkLast", "*a*b?", {"QaZbW", "aXbY"}},
        PatternCase{"TwoLettersAtLeastBeforeTheExtension", "??*.sll", {"AB.SLL", "Sub.sll", "abc.sll"}},
        PatternCase{"ThreeStarsTwoDots", "*.*.*", {"x.sll.bak"}},
        PatternCase{"TheLastPairMustEndTheName", "*ab*ab", {"abab", "abxab"}},
        PatternCase{"FirstAndLastLetters", "A*B", {"ab", "abab", "abxab"}},
        PatternCase{"EndingInAnyCase", "*SLL", {"AB.SLL", "Sub.sll", "a.sll", "abc.sll"}},
        PatternCase{"ExactNameInOtherCase", "README.TXT", {"readme.txt"}},
        PatternCase{"OneLetterThenOne", "a?", {"ab"}},
        PatternCase{"OneCharacter", "?", {"b"}},
        PatternCase{"TwoCharactersAtLeast", "?*?", {"AB.SLL", "QaZbW", "Sub.sll", "a.sll", "aXbY", "ab", "abab",
                                                   "abc.sll", "abxab", "b.a", "readme.txt", "x.sll.bak"}},
        PatternCase{"StarsInARow", "**?**", kListed},
        PatternCase{"NothingStartsSo", "nothing*", {}},
        PatternCase{"NothingAfterTheExtension", "*.txt?", {}},
        PatternCase{"LongerThanEveryName", "?????????????*", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The five dispositions over a missing and an existing file: whether the file
// opens, how long it is when it does, and what it holds after "XY" is written
// at its start.
struct DispositionCase {
    const char* name;
    platform::Disposition disposition;
    bool exists;                        // the file holds "abcdef" beforehand
    bool opens;
    // Not looked at in rows that open, which carry 0 here.
    int error;                          // the last OS error when it does not open
    // Taken before anything is written, so it tells a kept file (6) from an emptied one (0).
    int64_t length;                     // its length when it opens
    std::optional<std::string> after;   // the file's contents afterwards; none: no file
};

void PrintTo(const DispositionCase& c, std::ostream* os) { *os << c.name; }

class CreateFileDispositions : public ::testing::TestWithParam<DispositionCase> {};

TEST_P(CreateFileDispositions, OpenCreateOrTruncateAsTheyShould) {
    const DispositionCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "f.bin";
    if (c.exists) tovrel::testing::WriteFileText(path, "abcdef");
    // Clears any code left by an earlier call, so that the error compared below must come from
    // this open.
    platform::SetLastOSError(0);
    {
        // The inner scope ends the handle before the contents are read back.
        platform::FileHandle file = platform::CreateFile(path, platform::kGenericRead | platform::kGenericWrite, 0,
                                                         c.disposition);
        // Must be fatal: the branches below follow the expected result, and would otherwise use an
        // invalid handle.
        ASSERT_EQ(file.Valid(), c.opens);
        if (c.opens) {
            EXPECT_EQ(file.Length(), c.length);
            EXPECT_EQ(file.Write("XY", 2), 2);
            EXPECT_TRUE(file.Close());
        } else {
            EXPECT_EQ(platform::LastOSError(), c.error);
        }
    }
    if (c.after) {
        const std::vector<uint8_t> bytes = tovrel::testing::ReadFileBytes(path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), *c.after);
    } else {
        // A refused open must not leave an empty file behind.
        EXPECT_FALSE(tovrel::testing::PathExists(path));
    }
}

using platform::Disposition;

// Two rows for each disposition, one with the file missing and one with it present. Writing "XY"
// over a kept "abcdef" gives "XYcdef", over an emptied file just "XY", and a refused CreateNew
// leaves "abcdef" untouched.
INSTANTIATE_TEST_SUITE_P(
    Dispositions, CreateFileDispositions,
    ::testing::Values(
        DispositionCase{"OpenAlwaysCreatesAMissingFile", Disposition::OpenAlways, false, true, 0, 0, "XY"},
        DispositionCase{"OpenAlwaysKeepsWhatTheFileHolds", Disposition::OpenAlways, true, true, 0, 6, "XYcdef"},
        DispositionCase{"TruncateExistingFailsOnAMissingFile", Disposition::TruncateExisting, false, false, tovrel::testing::kNoSuchFile, 0,
                        std::nullopt},
        DispositionCase{"TruncateExistingEmptiesTheFile", Disposition::TruncateExisting, true, true, 0, 0, "XY"},
        DispositionCase{"CreateAlwaysCreatesAMissingFile", Disposition::CreateAlways, false, true, 0, 0, "XY"},
        DispositionCase{"CreateAlwaysEmptiesTheFile", Disposition::CreateAlways, true, true, 0, 0, "XY"},
        DispositionCase{"CreateNewCreatesAMissingFile", Disposition::CreateNew, false, true, 0, 0, "XY"},
        DispositionCase{"CreateNewFailsOnAnExistingFile", Disposition::CreateNew, true, false, tovrel::testing::kFileExists, 0, "abcdef"},
        DispositionCase{"OpenExistingFailsOnAMissingFile", Disposition::OpenExisting, false, false, tovrel::testing::kNoSuchFile, 0,
                        std::nullopt},
        DispositionCase{"OpenExistingKeepsWhatTheFileHolds", Disposition::OpenExisting, true, true, 0, 6, "XYcdef"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Attributes, ReadOnlyIsTheOwnerWriteBit) {
    TempDir dir;
    const std::string f = dir / "f.txt";
    tovrel::testing::WriteFileText(f, "x");
    EXPECT_EQ(platform::GetFileAttributes(f) & platform::kAttrReadOnly, 0u);
    EXPECT_TRUE(platform::SetFileAttributes(f, platform::kAttrReadOnly));
    EXPECT_NE(platform::GetFileAttributes(f) & platform::kAttrReadOnly, 0u);
    // Read-only is cleared by setting attributes that lack it; there is no separate call for that.
    EXPECT_TRUE(platform::SetFileAttributes(f, platform::kAttrNormal));
    EXPECT_EQ(platform::GetFileAttributes(f) & platform::kAttrReadOnly, 0u);
    EXPECT_NE(platform::GetFileAttributes(dir.Path()) & platform::kAttrDirectory, 0u);
    EXPECT_EQ(platform::GetFileAttributes(dir / "none"), platform::kInvalidAttributes);
}

TEST(FileHandle, ReadsWritesSeeksAndMeasures) {
    TempDir dir;
    const std::string f = dir / "h.bin";
    {
        // Opened without sharing, so the block must end this handle first: on Windows the open for
        // reading below would be refused while it is held.
        auto out = platform::CreateFile(f, platform::kGenericWrite, 0, platform::Disposition::CreateAlways);
        ASSERT_TRUE(out.Valid());
        EXPECT_EQ(out.Write("abcdef", 6), 6);
    }
    auto in = platform::CreateFile(f, platform::kGenericRead, platform::kFileShareRead, platform::Disposition::OpenExisting);
    ASSERT_TRUE(in.Valid());
    EXPECT_EQ(in.Length(), 6);
    ASSERT_TRUE(in.Seek(4));
    char buf[8] = {};
    // From offset 4 of 6 only two bytes remain, so asking for 8 gives a short count, not a
    // failure.
    EXPECT_EQ(in.Read(buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_FALSE(platform::CreateFile(dir / "none", platform::kGenericRead, 0, platform::Disposition::OpenExisting).Valid());
    // A folder does not open as a file, even for reading.
    EXPECT_FALSE(platform::CreateFile(dir.Path(), platform::kGenericRead, 0, platform::Disposition::OpenExisting).Valid());
    EXPECT_FALSE(platform::CreateFile(f, platform::kGenericWrite, 0, platform::Disposition::CreateNew).Valid());
}

// A file written over in place is ended where the new bytes end: what it held
// beyond is cut off, and ending it at its length changes nothing.
TEST(FileHandle, SetEndCutsOffWhatFollows) {
    TempDir dir;
    const std::string f = dir / "h.bin";
    tovrel::testing::WriteFileText(f, "abcdef");
    // Each pass starts from what the last one left: "abcdef" is cut to "XY", then "XY" is written
    // over itself and ended at its own length, then nothing is written and the end set at offset 0
    // empties the file.
    for (const std::string& bytes : {std::string("XY"), std::string("XY"), std::string()}) {
        // OpenAlways keeps the old contents, so only SetEnd can account for the shorter file.
        auto out = platform::CreateFile(f, platform::kGenericWrite, 0, platform::Disposition::OpenAlways);
        ASSERT_TRUE(out.Valid());
        EXPECT_EQ(out.Write(bytes.data(), static_cast<int64_t>(bytes.size())), static_cast<int64_t>(bytes.size()));
        EXPECT_TRUE(out.SetEnd());
        EXPECT_EQ(out.Length(), static_cast<int64_t>(bytes.size()));
        EXPECT_TRUE(out.Close());
        const std::vector<uint8_t> held = tovrel::testing::ReadFileBytes(f);
        EXPECT_EQ(std::string(held.begin(), held.end()), bytes);
    }
}

}  // namespace
