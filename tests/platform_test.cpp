#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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
