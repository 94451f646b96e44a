// Windows implementation of the OS services: the ANSI file calls, the
// thread's last error and the system's message table. The file system finds
// names without regard to letter case by itself, so paths go to it as given,
// "/" turned into "\"; a path too long for the ANSI calls goes to their wide
// twins in the "\\?\" form.
#include "platform/files.h"

#include <windows.h>
// The names of our services, not the header's macros for the A and W forms.
#undef CreateFile
#undef DeleteFile
#undef ReplaceFile
#undef GetFileAttributes
#undef SetFileAttributes

#include <algorithm>
#include <climits>

#include "platform/faults.h"
#include "platform/widetext_windows.h"

namespace tovrel::platform {
namespace {

// Past this length a path goes to the wide call in its "\\?\" form (a
// folder to be created must leave room for an 8.3 name, hence less than
// MAX_PATH): the ANSI calls stop at MAX_PATH characters.
constexpr size_t kLongPathFrom = MAX_PATH - 12;

HANDLE NativeHandle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

using windowstext::Narrowed;
using windowstext::Widened;
using windowstext::WithBackslashes;

// GetFullPathNameW, sized by its own answer; empty on failure.
std::wstring FullPathNameW(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return std::wstring();
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n + 1);
    }
}

// What GetFullPathNameA gives, sized by its own answer; a path too long for
// it goes through the wide call. Empty on failure, the last error set.
std::string FullPathName(const std::string& path) {
    std::string full(MAX_PATH, '\0');
    const DWORD n = ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n > 0 && n < full.size()) {
        full.resize(n);
        return full;
    }
    if (n == 0 && path.size() < MAX_PATH) return std::string();
    const std::wstring wide = FullPathNameW(Widened(path));
    return wide.empty() ? std::string() : Narrowed(wide);
}

// A path as the calls take it: short ones as ANSI text for the ANSI calls,
// long ones in the wide "\\?\" form (the file system does no "." or ".."
// steps there, so the full path is made first).
struct OsPath {
    std::string ansi;
    std::wstring wide;  // set for a long path only
    bool Long() const { return !wide.empty(); }
};

OsPath ToOsPath(const std::string& path) {
    OsPath os{WithBackslashes(path), {}};
    if (os.ansi.size() < kLongPathFrom) return os;
    std::wstring full = FullPathNameW(Widened(os.ansi));
    if (full.empty()) return os;
    if (full.starts_with(L"\\\\?\\")) os.wide = full;
    else if (full.starts_with(L"\\\\")) os.wide = L"\\\\?\\UNC\\" + full.substr(2);  // a share: \\server\share
    else os.wide = L"\\\\?\\" + full;
    return os;
}

}  // namespace

int64_t FileHandle::Read(void* buffer, int64_t count) {
    if (FaultNow(FaultPoint::Read)) return -1;
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(count - done, 1 << 30));
        if (!::ReadFile(NativeHandle(native_), out + done, chunk, &n, nullptr)) return -1;
        if (n == 0) break;  // the end of the file
        done += n;
    }
    return done;
}

int64_t FileHandle::Write(const void* buffer, int64_t count) {
    if (FaultNow(FaultPoint::Write)) return -1;
    int64_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(count - done, 1 << 30));
        if (!::WriteFile(NativeHandle(native_), in + done, chunk, &n, nullptr)) return -1;
        if (n == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return -1;
        }
        done += n;
    }
    return done;
}

// WriteFileGather needs unbuffered, overlapped files: the pieces are written
// one after the other instead (a BMP is two: its header and its pixels).
int64_t FileHandle::WritePieces(std::span<const WritePiece> pieces) {
    if (FaultNow(FaultPoint::Write)) return -1;
    int64_t done = 0;
    for (const WritePiece& piece : pieces) {
        if (piece.size <= 0) continue;
        const auto* in = static_cast<const char*>(piece.data);
        int64_t written = 0;
        while (written < piece.size) {
            DWORD n = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(piece.size - written, 1 << 30));
            if (!::WriteFile(NativeHandle(native_), in + written, chunk, &n, nullptr)) return -1;
            if (n == 0) {
                ::SetLastError(ERROR_WRITE_FAULT);
                return -1;
            }
            written += n;
        }
        done += written;
    }
    return done;
}

bool FileHandle::Seek(int64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = position;
    return ::SetFilePointerEx(NativeHandle(native_), to, nullptr, FILE_BEGIN) != 0;
}

int64_t FileHandle::Length() const {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(NativeHandle(native_), &size)) return -1;
    return static_cast<int64_t>(size.QuadPart);
}

bool FileHandle::SetEnd() { return ::SetEndOfFile(NativeHandle(native_)) != 0; }

bool FileHandle::Close() {
    if (native_ == kNoFile) return false;
    const DWORD saved = ::GetLastError();
    const bool ok = ::CloseHandle(NativeHandle(native_)) != 0;
    native_ = kNoFile;
    if (ok && FaultNow(FaultPoint::Close)) return false;
    if (ok) ::SetLastError(saved);
    return ok;
}

// Nothing to remember: the file system matches letter case itself.
struct PathCache::State {};

PathCache::PathCache() : state_(std::make_unique<State>()) {}
PathCache::~PathCache() = default;

std::string PathCache::NativePath(const std::string& path) { return platform::NativePath(path); }

FileHandle PathCache::CreateFile(const std::string& path, uint32_t access, uint32_t shareMode,
                                 Disposition disposition) {
    if (FaultNow(FaultPoint::Open)) return FileHandle();
    const OsPath os = ToOsPath(path);
    const DWORD how = static_cast<DWORD>(disposition);
    const HANDLE handle =
        os.Long() ? ::CreateFileW(os.wide.c_str(), access, shareMode, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr)
                  : ::CreateFileA(os.ansi.c_str(), access, shareMode, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileHandle();
    return FileHandle(reinterpret_cast<std::intptr_t>(handle));
}

uint32_t PathCache::GetFileAttributes(const std::string& path) {
    const OsPath os = ToOsPath(path);
    return os.Long() ? ::GetFileAttributesW(os.wide.c_str()) : ::GetFileAttributesA(os.ansi.c_str());
}

bool PathCache::SetFileAttributes(const std::string& path, uint32_t attributes) {
    const OsPath os = ToOsPath(path);
    return (os.Long() ? ::SetFileAttributesW(os.wide.c_str(), attributes)
                      : ::SetFileAttributesA(os.ansi.c_str(), attributes)) != 0;
}

bool PathCache::FileExists(const std::string& path) {
    const uint32_t attributes = GetFileAttributes(path);
    return attributes != kInvalidAttributes && !(attributes & kAttrDirectory);
}

bool PathCache::FolderExists(const std::string& path) {
    const uint32_t attributes = GetFileAttributes(path);
    return attributes != kInvalidAttributes && (attributes & kAttrDirectory);
}

void PathCache::FileMade(const std::string& /*path*/) {}  // nothing is remembered

bool PathCache::CreateFolder(const std::string& path) {
    if (FaultNow(FaultPoint::CreateFolder)) return false;
    const OsPath os = ToOsPath(path);
    return (os.Long() ? ::CreateDirectoryW(os.wide.c_str(), nullptr) : ::CreateDirectoryA(os.ansi.c_str(), nullptr)) != 0;
}

bool FolderWritable(const std::string& path) {
    if (FaultNow(FaultPoint::WriteAccess)) return false;
    const OsPath os = ToOsPath(path.empty() ? std::string(".\\") : path);
    const DWORD attributes = os.Long() ? ::GetFileAttributesW(os.wide.c_str()) : ::GetFileAttributesA(os.ansi.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::SetLastError(ERROR_DIRECTORY);
        return false;
    }
    // The folder opened for adding a file: the system checks the user's
    // rights on it (the read-only attribute of a folder means nothing here).
    // Backup semantics is what lets a folder be opened at all.
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE folder =
        os.Long() ? ::CreateFileW(os.wide.c_str(), FILE_ADD_FILE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                  : ::CreateFileA(os.ansi.c_str(), FILE_ADD_FILE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(folder);
    return true;
}

std::string NativePath(const std::string& path) {
    const OsPath os = ToOsPath(path);
    return os.Long() ? Narrowed(os.wide) : os.ansi;
}

bool DeleteFile(const std::string& path) {
    const OsPath os = ToOsPath(path);
    return (os.Long() ? ::DeleteFileW(os.wide.c_str()) : ::DeleteFileA(os.ansi.c_str())) != 0;
}

bool RemoveEmptyFolder(const std::string& path) {
    const OsPath os = ToOsPath(path);
    return (os.Long() ? ::RemoveDirectoryW(os.wide.c_str()) : ::RemoveDirectoryA(os.ansi.c_str())) != 0;
}

bool SetCurrentFolder(const std::string& path) {
    const OsPath os = ToOsPath(path);
    return (os.Long() ? ::SetCurrentDirectoryW(os.wide.c_str()) : ::SetCurrentDirectoryA(os.ansi.c_str())) != 0;
}

std::optional<std::string> FileNameAsUtf8(std::string_view name) {
    if (name.empty()) return std::string();
    const std::wstring wide = Widened(std::string(name));
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    if (FaultNow(FaultPoint::Rename)) return false;
    const OsPath source = ToOsPath(from);
    const OsPath target = ToOsPath(to);
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (source.Long() || target.Long()) {
        const std::wstring wideSource = source.Long() ? source.wide : Widened(source.ansi);
        const std::wstring wideTarget = target.Long() ? target.wide : Widened(target.ansi);
        return ::MoveFileExW(wideSource.c_str(), wideTarget.c_str(), kFlags) != 0;
    }
    return ::MoveFileExA(source.ansi.c_str(), target.ansi.c_str(), kFlags) != 0;
}

std::string DisplayPath(const std::string& path) {
    const std::string full = FullPath(path);
    return full.empty() ? WithBackslashes(path) : full;
}

std::string FullPath(const std::string& path) {
    // GetFullPathNameA makes nothing of the empty path; the current folder is what it means.
    return FullPathName(path.empty() ? std::string(".\\") : WithBackslashes(path));
}

std::string ProgramFileName() {
    std::string name(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return std::string();
        if (n < name.size()) {
            name.resize(n);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern, uint32_t attributeMask) {
    std::vector<std::string> names;
    // A folder search leaves out what is hidden, a system file or a folder
    // unless the mask asks for it.
    const DWORD excluded = ~attributeMask & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA(WithBackslashes(folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & excluded) continue;
        names.push_back(name);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return names;
}

int IOErrorCode() { return ERROR_IO_DEVICE; }
int DiskFullErrorCode() { return ERROR_DISK_FULL; }

int LastOSError() { return static_cast<int>(::GetLastError()); }
void SetLastOSError(int code) { ::SetLastError(static_cast<DWORD>(code)); }
void SetLastOSErrorFileTooLarge() { ::SetLastError(ERROR_FILE_TOO_LARGE); }

std::string OSErrorText(int code) {
    char buffer[256];
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, n);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.')) text.pop_back();
    return text;
}

}  // namespace tovrel::platform
