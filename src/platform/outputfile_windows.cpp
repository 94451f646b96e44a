// Windows implementation of the services of writing an output file safely.
// The file system matches letter case itself: a name in another case is the
// same file, as every Windows program sees it.
#include "platform/outputfile.h"

#include <windows.h>

#include <algorithm>

#include "platform/faults.h"
#include "platform/filehandleaccess.h"
#include "platform/widetext_windows.h"

namespace tovrel::platform {
namespace {

HANDLE NativeHandle(const FileHandle& file) { return reinterpret_cast<HANDLE>(FileHandleAccess::Native(file)); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The byte the claims lock: far past the end of any archive, so that locking
// it stops no one from reading the file.
constexpr DWORD kClaimOffsetLow = 0xFFFFFFFEu;
constexpr DWORD kClaimOffsetHigh = 0x7FFFFFFFu;

using windowstext::Narrowed;
using windowstext::Widened;
using windowstext::WithBackslashes;

// A path in the wide form the calls take; a long one in its "\\?\" form.
std::wstring WidePath(const std::string& path) {
    const std::wstring wide = Widened(WithBackslashes(path));
    if (wide.empty()) return wide;
    if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
    std::wstring full(32768, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return wide;
    full.resize(length);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    FileIdentity id;
    id.device = info.dwVolumeSerialNumber;
    id.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    id.size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    id.modified = static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                       info.ftLastWriteTime.dwLowDateTime);
    id.links = info.nNumberOfLinks;
    id.permissions = info.dwFileAttributes;
    id.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return id;
}

// Opens a file or folder for its attributes only, links followed; this
// conflicts with no other program's sharing.
HANDLE OpenForAttributes(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    const HANDLE handle = OpenForAttributes(WidePath(path));
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> id = IdentityOfHandle(handle);
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    ::SetLastError(error);
    return id;
}

std::optional<FileIdentity> IdentityOf(const FileHandle& file) {
    if (!file.Valid()) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    return IdentityOfHandle(NativeHandle(file));
}

std::optional<OutputPlace> PlaceOfOutput(const std::string& path) {
    OutputPlace place;
    place.path = WithBackslashes(path);
    const std::wstring wide = WidePath(place.path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return place;
        return std::nullopt;
    }
    const HANDLE handle = OpenForAttributes(wide);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;  // a link to nothing: the last error says so
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The file the link leads to, replaced in its own folder.
        std::wstring target(32768, L'\0');
        const DWORD n = ::GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0 || n >= target.size()) {
            const DWORD error = ::GetLastError();
            ::CloseHandle(handle);
            ::SetLastError(error);
            return std::nullopt;
        }
        target.resize(n);
        if (target.size() < MAX_PATH - 12 && target.starts_with(L"\\\\?\\UNC\\")) target = L"\\\\" + target.substr(8);
        else if (target.size() < MAX_PATH - 12 && target.starts_with(L"\\\\?\\")) target = target.substr(4);
        place.path = Narrowed(target);
        place.throughLink = true;
    }
    place.existing = IdentityOfHandle(handle);
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (!place.existing) {
        ::SetLastError(error);
        return std::nullopt;
    }
    return place;
}

FileHandle CreatePartFile(const std::string& path, bool /*privately*/) {
    if (FaultNow(FaultPoint::Open)) return FileHandle();
    // No sharing: no other program opens it, nor takes it for a leftover,
    // while it is written. DELETE lets an interruption remove it through the handle.
    const HANDLE handle =
        ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileHandle();
    return FileHandleAccess::Make(reinterpret_cast<std::intptr_t>(handle));
}

// Windows has no unnamed files: a part file serves.
FileHandle CreateUnnamedFile(const std::string& /*folder*/) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return FileHandle();
}

bool UnnamedFilesUnsupported(int code) { return code == ERROR_NOT_SUPPORTED; }

bool NameUnnamedFile(const FileHandle& /*file*/, const std::string& /*path*/) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

bool NameTakenError(int code) {
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS || code == ERROR_SHARING_VIOLATION ||
           code == ERROR_ACCESS_DENIED;  // a file being removed (a part file moved away) is refused so
}

bool SetPermissions(FileHandle& file, uint32_t permissions) {
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO info{};  // times of 0 stay as they are
    info.FileAttributes = permissions & kKept;
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(NativeHandle(file), FileBasicInfo, &info, sizeof info) != 0;
}

LeftoverStatus RemoveLeftover(const std::string& path) {
    if (::DeleteFileW(WidePath(path).c_str())) return LeftoverStatus::Removed;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return LeftoverStatus::Removed;
    if (error == ERROR_SHARING_VIOLATION) return LeftoverStatus::InUse;  // a run still writes it
    return LeftoverStatus::Failed;
}

ClaimStatus ClaimFile(const std::string& path, FileHandle& claim) {
    if (FaultNow(FaultPoint::Open)) return ClaimStatus::Failed;
    const std::wstring wide = WidePath(path);
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return ClaimStatus::Failed;
    FileHandle file = FileHandleAccess::Make(reinterpret_cast<std::intptr_t>(handle));
    OVERLAPPED at{};
    at.Offset = kClaimOffsetLow;
    at.OffsetHigh = kClaimOffsetHigh;
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return ::GetLastError() == ERROR_LOCK_VIOLATION ? ClaimStatus::Busy : ClaimStatus::Failed;
    claim = std::move(file);
    return ClaimStatus::Claimed;
}

bool ReplaceFileExactly(const std::string& from, const std::string& to) {
    if (FaultNow(FaultPoint::Rename)) return false;
    return ::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool MayReplace(const std::string& /*path*/) { return true; }

bool DeleteFileExactly(const std::string& path) { return ::DeleteFileW(WidePath(path).c_str()) != 0; }

}  // namespace tovrel::platform
