/*
 * Exercises the raising of OS errors and the folder and file helpers against the real file system.
 * The error tests set the last OS error right before the call under test, because that shared
 * state supplies both the code and the message. The file tests each work in a temporary folder of
 * their own, mostly passing backslash paths to the helpers and checking the outcome through
 * forward-slash paths. ForceFolder reports failure by its result, while the writing helpers raise
 * EOSError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "platform/files.h"
#include "support/test_support.h"

using namespace tovrel;
using tovrel::testing::ReadFileBytes;
using tovrel::testing::TempDir;
namespace fs = std::filesystem;

namespace {

TEST(RaiseOSError, BuildsTheMessageFromTheLastError) {
    // Code 0 means that no error is recorded, so the message falls back to a fixed sentence
    // instead of quoting a system text.
    platform::SetLastOSError(0);
    try {
        RaiseOSError();
        // A non-fatal failure, so the second half of the test still runs.
        ADD_FAILURE() << "nothing raised";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), "A call to an OS function failed");
        EXPECT_EQ(e.OSErrorCode, 0);
    }
    platform::SetLastOSError(EACCES);
    try {
        RaiseOSError();
        ADD_FAILURE() << "nothing raised";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.OSErrorCode, EACCES);
        EXPECT_EQ(e.Message(), "System Error.  Code: " + std::to_string(EACCES) + ".\r\n" + platform::OSErrorText(EACCES));
        const std::string text = platform::OSErrorText(EACCES);
        // Fatal on purpose, since back() on an empty string is undefined.
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.back(), '.');
        // Together with the check above, this expects the system text to come without its closing
        // full stop, blanks or line break. The cast keeps bytes above 127 from comparing as
        // negative.
        EXPECT_GT(static_cast<unsigned char>(text.back()), 32);
    }
}

TEST(CheckOSResult, PassesSetHandlesAndRaisesOnNull) {
    int value = 7;
    EXPECT_EQ(CheckOSResult(&value), &value);
    platform::SetLastOSError(ENOENT);
    try {
        CheckOSResult(static_cast<int*>(nullptr));
        ADD_FAILURE();
    } catch (const EOSError& e) {
        EXPECT_EQ(e.OSErrorCode, ENOENT);
    }
}

// The separator stays with the folder, so folder plus file name gives the original path again. A
// bare name has an empty folder part, which ForceFolder accepts as nothing to do.
TEST(FolderPart, KeepsThePathUpToItsLastSeparator) {
    EXPECT_EQ(FolderPart("data\\img\\a.bmp"), "data\\img\\");
    EXPECT_EQ(FolderPart("data/img/a.bmp"), "data/img/");
    EXPECT_EQ(FolderPart("a.bmp"), "");
    EXPECT_EQ(FolderPart("x\\"), "x\\");
}

TEST(ForceFolder, CreatesEveryMissingLevel) {
    TempDir dir;
    EXPECT_TRUE(ForceFolder(""));
    EXPECT_TRUE(ForceFolder(dir.Path()));
    EXPECT_TRUE(ForceFolder(dir / "a\\b\\c\\"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    {
        // The inner block confines the changed current folder to the one call that uses a relative
        // path.
        tovrel::testing::ScopedCurrentDir cwd(dir.Path());
        EXPECT_TRUE(ForceFolder("rel\\one/two"));
    }
    EXPECT_TRUE(fs::is_directory(dir / "rel/one/two"));
    // An existing folder under another case is used, not doubled.
    EXPECT_TRUE(ForceFolder(dir / "A\\B\\new"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/new"));
    // Listing the top level proves that no second folder "A" appeared beside "a". The names are
    // sorted because directory_iterator returns them in no fixed order.
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(dir.Path())) top.push_back(entry.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"a", "rel"}));
}

TEST(ForceFolder, FailsBelowAFileAndCreatesNothing) {
    TempDir dir;
    // A plain file stands where a folder is needed, so no level below it can be made.
    tovrel::testing::WriteFileText(dir / "taken", "x");
    EXPECT_FALSE(ForceFolder(dir / "taken\\sub\\deeper"));
    EXPECT_FALSE(fs::exists(dir / "taken/sub"));
}

TEST(CreateFileForcingFolder, ForcesOnlyForCreatingDispositions) {
    TempDir dir;
    // OpenExisting cannot create the file, so making its folder would only leave an empty one
    // behind; CreateAlways below does need the folder.
    auto missing = CreateFileForcingFolder(dir / "m1\\f.bin", platform::kGenericRead, 0, platform::Disposition::OpenExisting);
    EXPECT_FALSE(missing.Valid());
    EXPECT_FALSE(fs::exists(dir / "m1"));
    auto created = CreateFileForcingFolder(dir / "m2\\f.bin", platform::kGenericWrite, 0, platform::Disposition::CreateAlways);
    EXPECT_TRUE(created.Valid());
    EXPECT_TRUE(fs::is_regular_file(dir / "m2/f.bin"));
}

TEST(WriteBytesToFile, ReplacesFilesReadOnlyOnesIncluded) {
    TempDir dir;
    const std::string path = dir / "out\\deep\\file.bin";
    const std::vector<uint8_t> first = {1, 2, 3, 4, 5};
    WriteBytesToFile(path, first.data(), 5);
    EXPECT_EQ(ReadFileBytes(dir / "out/deep/file.bin"), first);

    // Without the attribute in place the overwrite would prove nothing, hence the fatal check. The
    // second content is shorter than the first, so a file that was not truncated would read 9, 2,
    // 3, 4, 5 instead of 9.
    ASSERT_TRUE(platform::SetFileAttributes(path, platform::kAttrReadOnly));
    const std::vector<uint8_t> second = {9};
    SaveBufferToFile(path, TByteDynArray(second));
    EXPECT_EQ(ReadFileBytes(dir / "out/deep/file.bin"), second);
    EXPECT_EQ(platform::GetFileAttributes(path) & platform::kAttrReadOnly, 0u);

    SaveBufferToFile(path, TByteDynArray());  // an empty buffer empties the file
    EXPECT_TRUE(ReadFileBytes(dir / "out/deep/file.bin").empty());
}

TEST(WriteBytesToFile, RaisesWithTheCodeOfTheFailure) {
    TempDir dir;
    tovrel::testing::WriteFileText(dir / "taken", "x");
    try {
        SaveBufferToFile(dir / "taken\\sub\\f.bin", TByteDynArray({1}));
        ADD_FAILURE();
    } catch (const EOSError& e) {
        EXPECT_NE(e.OSErrorCode, 0);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(e.Message().rfind("System Error.  Code: ", 0), 0u);
    }
    // Here the parent folder exists and the target itself is a folder, so the failure comes from
    // the file rather than from forcing its path.
    fs::create_directories(dir / "folder.bin");
    EXPECT_THROW(SaveBufferToFile(dir / "folder.bin", TByteDynArray({1})), EOSError);
}

TEST(WriteBytesToFile, BareNamesGoToTheCurrentFolder) {
    TempDir dir;
    tovrel::testing::ScopedCurrentDir cwd(dir.Path());
    SaveBufferToFile("bare.bin", TByteDynArray({7, 8}));
    EXPECT_EQ(ReadFileBytes(dir / "bare.bin"), (std::vector<uint8_t>{7, 8}));
}

}  // namespace
