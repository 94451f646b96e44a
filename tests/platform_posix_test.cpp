// The POSIX path services: the case-insensitive lookup that stands in for
// the Windows file system's own, and POSIX's forms of paths and errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <csignal>
#include <pthread.h>

#include "common/kvsysutils.h"
#include "platform/files.h"
#include "platform/interruptcleanup.h"
#include "support/test_support.h"

using namespace tovrel;
using tovrel::testing::TempDir;
using platform::Disposition;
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

// Another run into the same root makes folders and files that the cache
// had read as missing: its own creations there still work, and a folder
// made by the other is found but not taken as made here (nothing to undo).
TEST(PathCache, LearnsWhatAnotherProgramMadeMeanwhile) {
    TempDir dir;
    platform::PathCache paths;
    EXPECT_FALSE(paths.FolderExists(dir / "out"));  // reads dir: nothing there
    fs::create_directories(dir / "out/sub");
    tovrel::testing::WriteFileBytes(dir / "out/sub/a.bmp", {1});
    EXPECT_FALSE(paths.CreateFolder(dir / "out"));
    EXPECT_EQ(platform::LastOSError(), EEXIST);
    EXPECT_TRUE(paths.FolderExists(dir / "OUT"));
    // Not known to be empty: what the other made inside is found.
    EXPECT_EQ(paths.NativePath(dir / "OUT\\SUB\\A.BMP"), dir / "out/sub/a.bmp");
    std::vector<std::string> made;
    EXPECT_TRUE(ForceFolder(dir / "out/sub/deeper/", paths, &made));
    EXPECT_EQ(made, std::vector<std::string>{dir / "out/sub/deeper/"});
    fs::create_directories(dir / "out/other");
    made.clear();
    EXPECT_FALSE(paths.FolderExists(dir / "out/other/"));  // out was read before it was made
    EXPECT_TRUE(ForceFolder(dir / "out/other/", paths, &made));
    EXPECT_TRUE(made.empty());
}

// Threads that never take the interruptions: a signal meant for the program
// reaches only the thread that registers part files.
TEST(ThreadWithoutInterruptions, StartsWithTheSignalsBlocked) {
    bool blocked[3] = {};
    platform::ThreadWithoutInterruptions([&] {
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        blocked[0] = sigismember(&mask, SIGINT);
        blocked[1] = sigismember(&mask, SIGTERM);
        blocked[2] = sigismember(&mask, SIGHUP);
    }).join();
    EXPECT_TRUE(blocked[0] && blocked[1] && blocked[2]);
    sigset_t mine;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mine);
    EXPECT_FALSE(sigismember(&mine, SIGTERM));  // the creator's own mask is as it was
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

}  // namespace
