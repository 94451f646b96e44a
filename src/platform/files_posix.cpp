// POSIX implementation of the OS services.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/asciicase.h"
#include "platform/faults.h"

namespace tovrel::platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Exists(const std::string& nativePath) {
    struct stat st;
    return ::lstat(nativePath.c_str(), &st) == 0;
}

bool IsFolder(const std::string& nativePath) {
    struct stat st;
    return ::stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first entry of a folder whose name equals name without regard to case;
// a folder is wanted for every component but the last.
bool FindIgnoringCase(const std::string& folder, const std::string& name, bool wantFolder, std::string& found) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool ok = false;
    while (dirent* e = ::readdir(dir)) {
        if (SameIgnoringCase(e->d_name, name) && (!wantFolder || IsFolder(folder + e->d_name))) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

// Matches "*" and "?" wildcards, ignoring case.
bool WildcardMatch(const char* pattern, const char* name) {
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starP = pattern++;
            starN = name;
        } else if (*pattern == '?' || (*pattern && FoldAscii(*pattern) == FoldAscii(*name))) {
            ++pattern;
            ++name;
        } else if (starP) {
            pattern = starP + 1;
            name = ++starN;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

int StatMode(const std::string& path, mode_t& mode) {
    struct stat st;
    if (::stat(NativePath(path).c_str(), &st) != 0) return -1;
    mode = st.st_mode;
    return 0;
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        native_ = other.native_;
        other.native_ = kNoFile;
    }
    return *this;
}

namespace {

int Descriptor(std::intptr_t native) { return static_cast<int>(native); }

}  // namespace

int64_t FileHandle::Read(void* buffer, int64_t count) {
    if (FaultNow(FaultPoint::Read)) return -1;
    const int fd = Descriptor(native_);
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd, out + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t FileHandle::Write(const void* buffer, int64_t count) {
    if (FaultNow(FaultPoint::Write)) return -1;
    const int fd = Descriptor(native_);
    int64_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd, in + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += n;
    }
    return done;
}

bool FileHandle::Seek(int64_t position) {
    return ::lseek(Descriptor(native_), static_cast<off_t>(position), SEEK_SET) >= 0;
}

int64_t FileHandle::Length() const {
    struct stat st;
    if (::fstat(Descriptor(native_), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool FileHandle::Close() {
    if (native_ == kNoFile) return false;
    int saved = errno;
    bool ok = ::close(Descriptor(native_)) == 0;
    native_ = kNoFile;
    if (ok && FaultNow(FaultPoint::Close)) return false;
    if (ok) errno = saved;
    return ok;
}

std::string NativePath(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    size_t i = 0;
    if (!path.empty() && IsSeparator(path[0])) {
        out.push_back('/');
        while (i < path.size() && IsSeparator(path[i])) ++i;
    }
    bool missing = false;  // once a component is missing, the rest is kept as written
    while (i < path.size()) {
        size_t end = i;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        std::string component = path.substr(i, end - i);
        std::string folder = out;
        if (!missing && component != "." && component != "..") {
            std::string exact = folder + component;
            const bool last = end >= path.size();
            if (last ? !Exists(exact) : !IsFolder(exact)) {
                std::string found;
                if (FindIgnoringCase(folder, component, !last, found))
                    component = found;
                else
                    missing = true;
            }
        }
        out += component;
        if (end < path.size()) out += '/';
        i = end;
        while (i < path.size() && IsSeparator(path[i])) ++i;
    }
    return out;
}

FileHandle CreateFile(const std::string& path, uint32_t access, uint32_t /*shareMode*/, Disposition disposition) {
    int flags = 0;
    bool read = access & kGenericRead;
    bool write = access & kGenericWrite;
    flags = (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (disposition) {
        case Disposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
        case Disposition::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
        case Disposition::OpenExisting: break;
        case Disposition::OpenAlways: flags |= O_CREAT; break;
        case Disposition::TruncateExisting: flags |= O_TRUNC; break;
    }
    std::string native = NativePath(path);
    struct stat st;
    if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return FileHandle();
    }
    const int fd = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
    return fd < 0 ? FileHandle() : FileHandle(fd);
}

uint32_t GetFileAttributes(const std::string& path) {
    mode_t mode;
    if (StatMode(path, mode) != 0) return kInvalidAttributes;
    uint32_t attrs = 0;
    if (S_ISDIR(mode)) attrs |= kAttrDirectory;
    if (!(mode & S_IWUSR)) attrs |= kAttrReadOnly;
    if (attrs == 0) attrs = kAttrArchive;
    return attrs;
}

bool SetFileAttributes(const std::string& path, uint32_t attributes) {
    mode_t mode;
    if (StatMode(path, mode) != 0) return false;
    mode_t wanted = (attributes & kAttrReadOnly) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::chmod(NativePath(path).c_str(), wanted & 07777) == 0;
}

bool FileExists(const std::string& path) {
    mode_t mode;
    return StatMode(path, mode) == 0 && !S_ISDIR(mode);
}

bool FolderExists(const std::string& path) {
    mode_t mode;
    return StatMode(path, mode) == 0 && S_ISDIR(mode);
}

bool DeleteFile(const std::string& path) { return ::unlink(NativePath(path).c_str()) == 0; }

bool CreateFolder(const std::string& path) {
    if (FaultNow(FaultPoint::CreateFolder)) return false;
    std::string native = NativePath(path);
    if (FolderExists(path)) {
        errno = EEXIST;
        return false;
    }
    return ::mkdir(native.c_str(), 0777) == 0;
}

std::string FullPath(const std::string& path) {
    std::string absolute;
    if (path.empty() || !IsSeparator(path[0])) {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return std::string();  // errno says why
        absolute = std::string(cwd) + "/";
    }
    absolute += path;
    bool trailing = !absolute.empty() && IsSeparator(absolute.back());
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < absolute.size()) {
        while (i < absolute.size() && IsSeparator(absolute[i])) ++i;
        size_t end = i;
        while (end < absolute.size() && !IsSeparator(absolute[end])) ++end;
        if (end > i) {
            std::string component = absolute.substr(i, end - i);
            if (component == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (component != ".") {
                parts.push_back(component);
            }
        }
        i = end;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    if (out.empty()) return "/";
    if (trailing) out += "/";
    return out;
}

std::string ProgramFileName() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(NativePath(folder.empty() ? "." : folder).c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (WildcardMatch(pattern.c_str(), e->d_name)) names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

int LastOSError() { return errno; }
void SetLastOSError(int code) { errno = code; }
void SetLastOSErrorFileTooLarge() { errno = EFBIG; }

std::string OSErrorText(int code) {
    std::string text = std::strerror(code);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.')) text.pop_back();
    return text;
}

}  // namespace tovrel::platform
