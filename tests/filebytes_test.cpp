// Encoded bytes written as a file: replacing, empty, and the same error as a
// bitmap's SaveToFile when the file cannot be created.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "common/filebytes.h"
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

}  // namespace
}  // namespace tovrel
