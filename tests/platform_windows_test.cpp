// What only Windows has: drives and "\" in paths, the system's error codes
// and texts, the read-only attribute, sharing, the folder search with its
// attribute mask, device names, and paths longer than the plain form allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "common/bytearray.h"
#include "jobs/exportjobs.h"
#include "platform/files.h"
#include "platform/safename.h"
#include "support/game_support.h"
#include "support/jobs_support.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

// After the program's headers, so that its names stay its own; then the
// header's macros for the A and W forms are dropped.
#include <windows.h>
#undef CreateFile
#undef DeleteFile
#undef ReplaceFile
#undef GetFileAttributes
#undef SetFileAttributes

namespace tovrel {
namespace {

namespace fs = std::filesystem;
namespace tt = tovrel::testing;
using platform::Disposition;
using Strings = std::vector<std::string>;

// The scratch folder in Windows' own spelling, ending in "\".
std::string Native(const tt::TempDir& dir) { return fs::path(dir.Path()).make_preferred().string(); }

TEST(WindowsPaths, DrivesAndBackslashes) {
    tt::TempDir dir;
    tt::ScopedCurrentDir inside(dir.Path());
    const std::string here = Native(dir);
    ASSERT_EQ(here[1], ':');  // a drive letter
    EXPECT_EQ(platform::FullPath("a/b\\..\\c.txt"), here + "a\\c.txt");
    EXPECT_EQ(platform::FullPath(""), here);
    EXPECT_EQ(platform::FullPath("C:\\p\\.\\q\\..\\r"), "C:\\p\\r");
    EXPECT_EQ(platform::ProgramFileName().find('/'), std::string::npos);
    // The drive's ":" ends a folder part, as "\" does.
    EXPECT_EQ(FolderPart("C:x.bmp"), "C:");
    EXPECT_EQ(FolderPart("C:\\out\\x.bmp"), "C:\\out\\");
    // A whole path with its drive is made level by level.
    EXPECT_TRUE(ForceFolder(here + "one\\two\\"));
    EXPECT_TRUE(fs::is_directory(dir / "one/two"));
}

TEST(WindowsErrors, CodesAndTextsComeFromTheSystem) {
    tt::TempDir dir;
    EXPECT_FALSE(platform::CreateFile(dir / "none.bin", platform::kGenericRead, platform::kFileShareRead,
                                      Disposition::OpenExisting)
                     .Valid());
    EXPECT_EQ(platform::LastOSError(), ERROR_FILE_NOT_FOUND);
    char text[256];
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     ERROR_ACCESS_DENIED, 0, text, sizeof text, nullptr);
    std::string expected(text, n);
    while (!expected.empty() && (static_cast<unsigned char>(expected.back()) <= 32 || expected.back() == '.'))
        expected.pop_back();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(platform::OSErrorText(ERROR_ACCESS_DENIED), expected);
    platform::SetLastOSError(ERROR_ACCESS_DENIED);
    try {
        RaiseOSError();
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.OSErrorCode, 5);
        EXPECT_EQ(std::string(e.what()), "System Error.  Code: 5.\r\n" + expected);
    }
}

TEST(WindowsAttributes, ReadOnlyRefusesAWriteUntilCleared) {
    tt::TempDir dir;
    const std::string file = dir / "ro.bin";
    tt::WriteFileText(file, "old");
    ASSERT_TRUE(platform::SetFileAttributes(file, platform::kAttrReadOnly));
    if (platform::CreateFile(file, platform::kGenericWrite, 0, Disposition::OpenExisting).Valid())
        GTEST_SKIP() << "this user writes through read-only files (Wine run by root)";
    EXPECT_FALSE(platform::CreateFile(file, platform::kGenericWrite, 0, Disposition::CreateAlways).Valid());
    EXPECT_EQ(platform::LastOSError(), ERROR_ACCESS_DENIED);
    // Writing a buffer clears the attribute first, then replaces the file.
    const std::vector<uint8_t> bytes = {1, 2, 3};
    WriteBytesToFile(file, bytes.data(), 3);
    EXPECT_EQ(tt::ReadFileBytes(file), bytes);
    EXPECT_EQ(platform::GetFileAttributes(file) & platform::kAttrReadOnly, 0u);
}

TEST(WindowsSharing, AFileOpenWithoutWriteSharingCannotBeReplaced) {
    tt::TempDir dir;
    const std::string file = dir / "held.bmp";
    tt::WriteFileText(file, "held");
    const platform::FileHandle held =
        platform::CreateFile(file, platform::kGenericRead, platform::kFileShareRead, Disposition::OpenExisting);
    ASSERT_TRUE(held.Valid());
    const std::vector<uint8_t> bytes = {9};
    try {
        WriteBytesToFile(file, bytes.data(), 1);
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.OSErrorCode, ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(tt::ReadText(file), "held");
}

TEST(WindowsFolderSearch, PatternAttributeMaskAndOrder) {
    tt::TempDir dir;
    for (const char* name : {"b.sll", "A.BLL", "c.txt", "hidden.sll"}) tt::WriteFileText(dir / name, "");
    fs::create_directories(dir / "folder.sll");
    ASSERT_TRUE(platform::SetFileAttributes(dir / "hidden.sll", FILE_ATTRIBUTE_HIDDEN));
    // The order is the one the system's search gives.
    Strings searched;
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA((Native(dir) + "*.*ll").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do searched.push_back(found.cFileName);
    while (::FindNextFileA(search, &found));
    ::FindClose(search);
    EXPECT_EQ(platform::ListFolder(dir.Path(), "*.*ll"), searched);
    EXPECT_EQ(searched.size(), 4u);
    // Without the hidden and folder bits of the mask those entries are left out.
    Strings plain = platform::ListFolder(dir.Path(), "*.*ll", platform::kAnyFileMask & ~0x12u);
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(plain, (Strings{"A.BLL", "b.sll"}));
}

TEST(WindowsNames, DeviceNamesNeverBecomeOutputs) {
    EXPECT_EQ(SafeName("CON"), "_CON");
    EXPECT_EQ(SafeName("nul.bmp"), "_nul.bmp");
    EXPECT_EQ(SafeName("a:b"), "a_b");
    tt::TempDir dir;
    const auto palette = writers::TestPalette();
    const auto image = writers::LodImage8(2, 2, tt::TestPicture(2, 2, 1), palette);
    writers::WriteLod(dir / "game/data/h3bitmap.lod",
                      {{"CON.pcx", image, false}, {"com1.pcx", image, true}, {"sky.pcx", image, false}});
    ProgramState state;
    tt::PointAtInstallation(state, dir.Path());
    tt::RecordingFrontEnd frontEnd;
    EXPECT_EQ(ExportBitmapLod(state, frontEnd, WholeBitmapArchive), JobOutcome::Done);
    EXPECT_EQ(tt::ListTree(dir / "out"), (Strings{"h3bitmap/_CON.bmp", "h3bitmap/_com1.bmp", "h3bitmap/sky.bmp"}));
}

TEST(WindowsPaths, OutputsLongerThanThePlainFormWork) {
    tt::TempDir dir;
    std::string path = dir.Path();
    while (path.size() < 300) path += "long_folder_name\\";
    path += "picture.bmp";
    const std::vector<uint8_t> bytes = {7, 7, 7};
    SaveBufferToFile(path, TByteDynArray(bytes));
    platform::FileHandle file =
        platform::CreateFile(path, platform::kGenericRead, platform::kFileShareRead, Disposition::OpenExisting);
    ASSERT_TRUE(file.Valid());
    std::vector<uint8_t> back(3);
    EXPECT_EQ(file.Read(back.data(), 3), 3);
    EXPECT_EQ(back, bytes);
    file.Close();  // an open file cannot be removed
    EXPECT_TRUE(platform::DeleteFile(path));
}

}  // namespace
}  // namespace tovrel
