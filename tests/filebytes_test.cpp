// Encoded bytes written as a file: replacing, empty, and the same error as a
// bitmap's SaveToFile when the file cannot be created.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "common/filebytes.h"
#include "common/partfilename.h"
#include "platform/faults.h"
#include "platform/outputfile.h"
#include "support/test_support.h"
#include "support/os_errors.h"

namespace tovrel {
namespace {

TEST(SaveBytesToFile, WritesTheBytesAndReplaces) {
    testing::TempDir dir;
    const std::string path = dir / "out.png";
    testing::WriteFileBytes(path, std::vector<uint8_t>(5000, 0xEE));  // longer than the new file
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>{}}) {
        SaveBytesToFile(path, bytes);
        EXPECT_EQ(testing::ReadFileBytes(path), bytes);
    }
}

TEST(SaveBytesToFile, FailureNamesTheFullPathAndTheReason) {
    testing::TempDir dir;
    testing::ScopedCurrentDir inside(dir.Path());
    const std::string full = std::filesystem::current_path().string();
    struct Case {
        std::string path;
        std::string message;
    };
    std::filesystem::create_directory(dir / "folder");
    const Case cases[] = {
        {"missing\\out.png", "Cannot create file \"" + testing::OsPath(full + "/missing/out.png") + "\". " +
                                testing::ErrorText(testing::kNoSuchFolder)},
        {"folder", "Cannot create file \"" + testing::OsPath(full + "/folder") + "\". " +
                       testing::ErrorText(testing::kIsAFolder)},
    };
    for (const Case& c : cases) {
        try {
            SaveBytesToFile(c.path, std::vector<uint8_t>{1});
            FAIL() << c.path;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_FALSE(testing::PathExists(dir / "missing"));
}

// The file appears under its name only when whole: what an interrupted run
// left under the part name is removed by the next write of the same file, a
// part file another run is writing is left to it, and a failed write leaves
// the old file as it was and no part file.
TEST(SaveBytesToFile, OnlyWholeFilesUnderTheirNames) {
    testing::TempDir dir;
    const std::string path = dir / "out.png";
    const std::vector<uint8_t> old(300, 0x11), bytes(700, 0x22);
    const std::vector<std::string> onlyTheFile{"out.png"};

    testing::WriteFileBytes(path, old);
    testing::WriteFileBytes(FixedPartName(path), std::vector<uint8_t>(9, 0));  // a killed run's
    SaveBytesToFile(path, bytes);
    EXPECT_EQ(testing::ReadFileBytes(path), bytes);
    EXPECT_EQ(testing::ListTree(dir.Path()), onlyTheFile);

    {
        platform::FileHandle other = platform::CreatePartFile(FixedPartName(path), false);  // another run's, open
        ASSERT_TRUE(other.Valid());
        SaveBytesToFile(path, old);
        EXPECT_EQ(testing::ReadFileBytes(path), old);
        EXPECT_EQ(testing::ListTree(dir.Path()), (std::vector<std::string>{"out.png", "out.png.tovrel-export.part"}));
        other.Close();
        platform::DeleteFileExactly(FixedPartName(path));
    }

    for (const platform::FaultPoint point :
         {platform::FaultPoint::Write, platform::FaultPoint::Close, platform::FaultPoint::Rename}) {
        {
            platform::ScopedFault fault({point, 0, 1, platform::DiskFullErrorCode()});
            EXPECT_THROW(SaveBytesToFile(path, bytes), EFCreateError);
        }
        EXPECT_EQ(testing::ReadFileBytes(path), old);
        EXPECT_EQ(testing::ListTree(dir.Path()), onlyTheFile);
    }
}

}  // namespace
}  // namespace tovrel
