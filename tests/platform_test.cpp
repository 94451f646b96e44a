#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_support.h"

using namespace tovrel;
using tovrel::testing::TempDir;
namespace fs = std::filesystem;

namespace {

TEST(NativePath, FindsExistingComponentsWithoutRegardToCase) {
    TempDir dir;
    fs::create_directories(dir / "Game/Data");
    tovrel::testing::WriteFileText(dir / "Game/Data/H3sprite.lod", "x");
    tovrel::testing::WriteFileText(dir / "Game/data", "exact spelling wins");

    EXPECT_EQ(platform::NativePath(dir / "game\\DATA\\h3SPRITE.LOD"), dir / "Game/Data/H3sprite.lod");
    EXPECT_EQ(platform::NativePath(dir / "Game\\data"), dir / "Game/data");
    EXPECT_TRUE(platform::FileExists(dir / "GAME\\Data\\h3sprite.lod"));
    EXPECT_TRUE(platform::FolderExists(dir / "gAME/Data/"));
    EXPECT_FALSE(platform::FileExists(dir / "game\\Data"));
    // A missing component and everything after it stay as written.
    EXPECT_EQ(platform::NativePath(dir / "game\\New\\Data"), dir / "Game/New/Data");
}

// Several spellings of one name: the exact one wins; otherwise the first in
// byte order that fits (a folder for every component but the last).
struct SpellingCase {
    const char* name;
    const char* asked;
    const char* found;
};

class CaseInsensitiveLookup : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(CaseInsensitiveLookup, ChoosesOneSpellingDeterministically) {
    TempDir dir;
    for (const char* name : {"aB.txt", "AB.txt", "Ab.txt", "x", "X/f", "xY/f", "Xy/f", "XY"}) {
        fs::create_directories(fs::path(dir / name).parent_path());
        if (std::string(name).find('/') == std::string::npos) tovrel::testing::WriteFileText(dir / name, "");
    }
    const SpellingCase& c = GetParam();
    EXPECT_EQ(platform::NativePath(dir / c.asked), dir / c.found);
    platform::PathCache paths;  // the same answers when the folder is read once for all of them
    EXPECT_EQ(paths.NativePath(dir / c.asked), dir / c.found);
    EXPECT_EQ(paths.NativePath(dir / c.asked), dir / c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, CaseInsensitiveLookup,
    ::testing::Values(SpellingCase{"ExactWins", "aB.txt", "aB.txt"}, SpellingCase{"ExactWinsToo", "Ab.txt", "Ab.txt"},
                      SpellingCase{"FirstInByteOrder", "ab.txt", "AB.txt"},
                      SpellingCase{"FirstInByteOrderUpper", "AB.TXT", "AB.txt"},
                      SpellingCase{"FolderOverFile", "x\\f", "X/f"},
                      SpellingCase{"FirstFolderInByteOrder", "xy\\f", "Xy/f"},
                      SpellingCase{"LastComponentAnyKind", "xy", "XY"}),
    [](const ::testing::TestParamInfo<SpellingCase>& info) { return std::string(info.param.name); });

TEST(PathCache, StaysTrueAfterItsOwnCreations) {
    TempDir dir;
    platform::PathCache paths;
    // Missing at first: the folder is read, and later creations must show in what was read.
    EXPECT_FALSE(paths.FolderExists(dir / "out"));
    EXPECT_EQ(paths.NativePath(dir / "OUT\\a.bmp"), dir / "OUT/a.bmp");
    ASSERT_TRUE(paths.CreateFolder(dir / "Out"));
    EXPECT_TRUE(paths.FolderExists(dir / "OUT\\"));
    EXPECT_FALSE(paths.CreateFolder(dir / "out"));  // already there under another case
    EXPECT_EQ(platform::LastOSError(), EEXIST);

    EXPECT_EQ(paths.GetFileAttributes(dir / "out\\A.bmp"), platform::kInvalidAttributes);
    EXPECT_TRUE(paths.CreateFile(dir / "out\\A.bmp", platform::kGenericWrite, 0, platform::Disposition::CreateAlways).Valid());
    EXPECT_TRUE(paths.FileExists(dir / "OUT\\a.BMP"));
    EXPECT_EQ(paths.NativePath(dir / "out\\a.bmp"), dir / "Out/A.bmp");
    auto again = paths.CreateFile(dir / "OUT\\a.BMP", platform::kGenericWrite, 0, platform::Disposition::CreateAlways);
    ASSERT_TRUE(again.Valid());
    EXPECT_EQ(again.Write("xy", 2), 2);
    again.Close();
    EXPECT_EQ(tovrel::testing::ListTree(dir.Path()), std::vector<std::string>{"Out/A.bmp"});
    EXPECT_EQ(tovrel::testing::ReadFileBytes(dir / "Out/A.bmp").size(), 2u);

    // A folder made through the cache is known, and so is what is created in it.
    ASSERT_TRUE(paths.CreateFolder(dir / "Out\\Sub\\"));
    EXPECT_FALSE(paths.FileExists(dir / "out\\sub\\b.bmp"));
    EXPECT_TRUE(paths.CreateFile(dir / "out\\SUB\\b.bmp", platform::kGenericWrite, 0, platform::Disposition::CreateNew).Valid());
    EXPECT_FALSE(paths.CreateFile(dir / "OUT\\sub\\B.BMP", platform::kGenericWrite, 0, platform::Disposition::CreateNew).Valid());
    EXPECT_EQ(paths.NativePath(dir / "OUT\\sub\\B.BMP"), dir / "Out/Sub/b.bmp");
    EXPECT_FALSE(paths.CreateFile(dir / "out\\sub", platform::kGenericWrite, 0, platform::Disposition::CreateAlways).Valid());
    EXPECT_EQ(platform::LastOSError(), EISDIR);
}

TEST(FullPath, ResolvesRelativePathsAndDotSteps) {
    TempDir dir;
    tovrel::testing::ScopedCurrentDir cwd(dir.Path());
    const std::string base = fs::current_path().string();
    EXPECT_EQ(platform::FullPath("a\\b\\..\\c.txt"), base + "/a/c.txt");
    EXPECT_EQ(platform::FullPath("x\\"), base + "/x/");
    EXPECT_EQ(platform::FullPath("/p/./q/../r"), "/p/r");
    EXPECT_EQ(platform::FullPath("/.."), "/");
}

TEST(ListFolder, MatchesPatternsWithoutRegardToCaseFilesAndFolders) {
    TempDir dir;
    for (const char* name : {"a.sll", "B.BLL", "c.txt", "noext", "x.Sll", "ll", "d.ll"})
        tovrel::testing::WriteFileText(dir / name, "");
    fs::create_directories(dir / "sub.bll");
    auto names = platform::ListFolder(dir.Path(), "*.*ll");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B.BLL", "a.sll", "d.ll", "sub.bll", "x.Sll"}));
    EXPECT_TRUE(platform::ListFolder(dir / "missing", "*").empty());
}

// Patterns over one folder: stars anywhere and several of them, question
// marks, letters of either case, and patterns that match nothing.
struct PatternCase {
    const char* name;
    const char* pattern;
    std::vector<std::string> matches;  // sorted
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.pattern; }

class ListFolderPatterns : public ::testing::TestWithParam<PatternCase> {};

const std::vector<std::string> kListed = {"AB.SLL", "QaZbW", "Sub.sll", "a.sll", "aXbY", "ab", "abab", "abc.sll",
                                          "abxab", "b", "b.a", "readme.txt", "x.sll.bak"};

TEST_P(ListFolderPatterns, MatchExactlyTheNamesThePatternDescribes) {
    TempDir dir;
    for (const std::string& name : kListed)
        if (name != "Sub.sll") tovrel::testing::WriteFileText(dir / name, "");
    fs::create_directories(dir / "Sub.sll");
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
    int error;                          // the last OS error when it does not open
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
    platform::SetLastOSError(0);
    {
        platform::FileHandle file = platform::CreateFile(path, platform::kGenericRead | platform::kGenericWrite, 0,
                                                         c.disposition);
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
        EXPECT_FALSE(tovrel::testing::PathExists(path));
    }
}

using platform::Disposition;

INSTANTIATE_TEST_SUITE_P(
    Dispositions, CreateFileDispositions,
    ::testing::Values(
        DispositionCase{"OpenAlwaysCreatesAMissingFile", Disposition::OpenAlways, false, true, 0, 0, "XY"},
        DispositionCase{"OpenAlwaysKeepsWhatTheFileHolds", Disposition::OpenAlways, true, true, 0, 6, "XYcdef"},
        DispositionCase{"TruncateExistingFailsOnAMissingFile", Disposition::TruncateExisting, false, false, ENOENT, 0,
                        std::nullopt},
        DispositionCase{"TruncateExistingEmptiesTheFile", Disposition::TruncateExisting, true, true, 0, 0, "XY"},
        DispositionCase{"CreateAlwaysCreatesAMissingFile", Disposition::CreateAlways, false, true, 0, 0, "XY"},
        DispositionCase{"CreateAlwaysEmptiesTheFile", Disposition::CreateAlways, true, true, 0, 0, "XY"},
        DispositionCase{"CreateNewCreatesAMissingFile", Disposition::CreateNew, false, true, 0, 0, "XY"},
        DispositionCase{"CreateNewFailsOnAnExistingFile", Disposition::CreateNew, true, false, EEXIST, 0, "abcdef"},
        DispositionCase{"OpenExistingFailsOnAMissingFile", Disposition::OpenExisting, false, false, ENOENT, 0,
                        std::nullopt},
        DispositionCase{"OpenExistingKeepsWhatTheFileHolds", Disposition::OpenExisting, true, true, 0, 6, "XYcdef"}),
    [](const auto& info) { return std::string(info.param.name); });

// Dispositions that open an existing file find it in another letter case,
// and none of them opens a folder.
TEST(CreateFile, ExistingFilesAreFoundInAnyCaseAndFoldersNeverOpen) {
    TempDir dir;
    tovrel::testing::WriteFileText(dir / "Data.bin", "abcdef");
    {
        platform::FileHandle file = platform::CreateFile(dir / "DATA.BIN", platform::kGenericWrite, 0,
                                                         Disposition::TruncateExisting);
        ASSERT_TRUE(file.Valid());
        EXPECT_EQ(file.Length(), 0);
    }
    {
        platform::FileHandle file = platform::CreateFile(
            dir / "data.BIN", platform::kGenericRead | platform::kGenericWrite, 0, Disposition::OpenAlways);
        ASSERT_TRUE(file.Valid());
        EXPECT_EQ(file.Write("k", 1), 1);
    }
    EXPECT_EQ(tovrel::testing::ListTree(dir.Path()), std::vector<std::string>{"Data.bin"});
    EXPECT_EQ(tovrel::testing::ReadFileBytes(dir / "Data.bin"), std::vector<uint8_t>{'k'});

    fs::create_directories(dir / "folder");
    for (Disposition d : {Disposition::OpenAlways, Disposition::TruncateExisting, Disposition::CreateAlways}) {
        platform::SetLastOSError(0);
        EXPECT_FALSE(platform::CreateFile(dir / "Folder", platform::kGenericWrite, 0, d).Valid());
        EXPECT_EQ(platform::LastOSError(), EISDIR);
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(Attributes, ReadOnlyIsTheOwnerWriteBit) {
    TempDir dir;
    const std::string f = dir / "f.txt";
    tovrel::testing::WriteFileText(f, "x");
    EXPECT_EQ(platform::GetFileAttributes(f) & platform::kAttrReadOnly, 0u);
    EXPECT_TRUE(platform::SetFileAttributes(f, platform::kAttrReadOnly));
    EXPECT_NE(platform::GetFileAttributes(f) & platform::kAttrReadOnly, 0u);
    EXPECT_TRUE(platform::SetFileAttributes(f, platform::kAttrNormal));
    EXPECT_EQ(platform::GetFileAttributes(f) & platform::kAttrReadOnly, 0u);
    EXPECT_NE(platform::GetFileAttributes(dir.Path()) & platform::kAttrDirectory, 0u);
    EXPECT_EQ(platform::GetFileAttributes(dir / "none"), platform::kInvalidAttributes);
}

TEST(FileHandle, ReadsWritesSeeksAndMeasures) {
    TempDir dir;
    const std::string f = dir / "h.bin";
    {
        auto out = platform::CreateFile(f, platform::kGenericWrite, 0, platform::Disposition::CreateAlways);
        ASSERT_TRUE(out.Valid());
        EXPECT_EQ(out.Write("abcdef", 6), 6);
    }
    auto in = platform::CreateFile(f, platform::kGenericRead, platform::kFileShareRead, platform::Disposition::OpenExisting);
    ASSERT_TRUE(in.Valid());
    EXPECT_EQ(in.Length(), 6);
    ASSERT_TRUE(in.Seek(4));
    char buf[8] = {};
    EXPECT_EQ(in.Read(buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_FALSE(platform::CreateFile(dir / "none", platform::kGenericRead, 0, platform::Disposition::OpenExisting).Valid());
    EXPECT_FALSE(platform::CreateFile(dir.Path(), platform::kGenericRead, 0, platform::Disposition::OpenExisting).Valid());
    EXPECT_FALSE(platform::CreateFile(f, platform::kGenericWrite, 0, platform::Disposition::CreateNew).Valid());
}

}  // namespace
