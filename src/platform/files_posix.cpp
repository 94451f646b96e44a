// POSIX implementation of the OS services.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace tovrel::platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = FoldCase(c);
    return folded;
}

bool IsDotStep(std::string_view component) { return component == "." || component == ".."; }

// Matches "*" and "?" wildcards, ignoring case.
bool WildcardMatch(const char* pattern, const char* name) {
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starP = pattern++;
            starN = name;
        } else if (*pattern == '?' || (*pattern && FoldCase(*pattern) == FoldCase(*name))) {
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

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

int64_t FileHandle::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd_, out + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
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
    int64_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd_, in + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += n;
    }
    return done;
}

bool FileHandle::Seek(int64_t position) { return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0; }

int64_t FileHandle::Length() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool FileHandle::Close() {
    if (fd_ < 0) return false;
    int saved = errno;
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
    if (ok) errno = saved;
    return ok;
}

int64_t FileHandle::WritePieces(std::span<const WritePiece> pieces) {
    std::vector<iovec> vectors;
    vectors.reserve(pieces.size());
    int64_t total = 0;
    for (const WritePiece& piece : pieces) {
        if (piece.size <= 0) continue;
        vectors.push_back(iovec{const_cast<void*>(piece.data), static_cast<size_t>(piece.size)});
        total += piece.size;
    }
    int64_t done = 0;
    size_t first = 0;
    while (first < vectors.size()) {
        const int count = static_cast<int>(std::min<size_t>(vectors.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd_, vectors.data() + first, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += n;
        // Step over what the OS took; a piece it took in part is shortened.
        size_t left = static_cast<size_t>(n);
        while (first < vectors.size() && left >= vectors[first].iov_len) left -= vectors[first++].iov_len;
        if (left > 0) {
            vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + left;
            vectors[first].iov_len -= left;
        }
    }
    return done == total ? done : -1;
}

// ---- Path resolution ----
//
// Native paths of folders are "" (the current folder) or end in "/". A path
// is resolved folder part first (everything up to its last separator), then
// its last component inside that folder.

namespace {

// What is known of an existing path: a folder, something else, or not yet
// told (a link, or a type the folder listing did not give).
enum class Kind : uint8_t { Folder, Other, Unknown };

// Whether a path exists: Absent only when its folder exists and holds no
// spelling of the name at all, so that the OS would say ENOENT.
enum class Presence : uint8_t { Present, Absent, Unsure };

struct Spelling {
    std::string name;
    Kind kind;
};

// The names of one folder by their case-folded form, each with its
// spellings in byte order.
using Listing = std::unordered_map<std::string, std::vector<Spelling>>;

Kind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return Kind::Folder;
    if (S_ISLNK(mode)) return Kind::Unknown;
    return Kind::Other;
}

Kind KindOfEntry(unsigned char type) {
    switch (type) {
        case DT_DIR: return Kind::Folder;
        case DT_LNK:
        case DT_UNKNOWN: return Kind::Unknown;
        default: return Kind::Other;
    }
}

Listing ReadListing(const std::string& folder) {
    Listing listing;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return listing;
    while (dirent* e = ::readdir(dir)) {
        if (IsDotStep(e->d_name)) continue;
        listing[Folded(e->d_name)].push_back(Spelling{e->d_name, KindOfEntry(e->d_type)});
    }
    ::closedir(dir);
    for (auto& [folded, spellings] : listing)
        std::sort(spellings.begin(), spellings.end(), [](const Spelling& a, const Spelling& b) { return a.name < b.name; });
    return listing;
}

// Settles an Unknown kind with stat (following links); a dangling link counts as Other.
Kind Settle(const std::string& nativePath, Kind& kind) {
    if (kind == Kind::Unknown) {
        struct stat st;
        kind = (::stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? Kind::Folder : Kind::Other;
    }
    return kind;
}

struct Found {
    std::string name;
    Kind kind;
};

// The spelling a listing gives for a name: the exact one when it qualifies,
// otherwise the first in byte order that does (a folder when one is wanted).
std::optional<Found> FromListing(Listing& listing, const std::string& folder, const std::string& name, bool wantFolder) {
    const auto it = listing.find(Folded(name));
    if (it == listing.end()) return std::nullopt;
    auto qualifies = [&](Spelling& s) { return !wantFolder || Settle(folder + s.name, s.kind) == Kind::Folder; };
    for (Spelling& s : it->second)
        if (s.name == name && qualifies(s)) return Found{s.name, s.kind};
    for (Spelling& s : it->second)
        if (s.name != name && qualifies(s)) return Found{s.name, s.kind};
    return std::nullopt;
}

struct Resolved {
    std::string native;
    Presence presence = Presence::Unsure;
    Kind kind = Kind::Unknown;  // when present
    bool cacheable = true;      // no "." or ".." step on the way
};

bool IsFolderPath(const Resolved& r) {
    if (r.presence != Presence::Present) return false;
    Kind kind = r.kind;
    return Settle(r.native, kind) == Kind::Folder;
}

}  // namespace

struct PathCache::State {
    std::unordered_map<std::string, Kind> known;        // native path -> kind, for paths found to exist
    std::unordered_map<std::string, Listing> listings;  // native folder -> its names
    std::unordered_map<std::string, std::string> folders;  // folder part as written -> native, existing folders
    // The path resolved last, until anything is created.
    std::string lastPath;
    Resolved last;
    bool lastValid = false;

    // Finds one component in an existing folder: the exact spelling when it
    // exists (a folder when one is wanted), else the folder's listing decides.
    std::optional<Found> Lookup(const std::string& folder, const std::string& name, bool wantFolder, bool cacheable) {
        const std::string exact = folder + name;
        if (cacheable) {
            if (auto it = listings.find(folder); it != listings.end()) return FromListing(it->second, folder, name, wantFolder);
            if (auto it = known.find(exact); it != known.end() && (!wantFolder || it->second == Kind::Folder))
                return Found{name, it->second};
        }
        struct stat st;
        if (wantFolder ? (::stat(exact.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) : ::lstat(exact.c_str(), &st) == 0) {
            const Kind kind = KindOfMode(st.st_mode);
            if (cacheable) known[exact] = kind;
            return Found{name, kind};
        }
        if (!cacheable) {
            Listing once = ReadListing(folder);
            return FromListing(once, folder, name, wantFolder);
        }
        return FromListing(listings.emplace(folder, ReadListing(folder)).first->second, folder, name, wantFolder);
    }

    // A folder part: "" or a path that ends in separators.
    Resolved Folder(const std::string& part) {
        if (part.empty()) return Resolved{"", Presence::Present, Kind::Folder, true};
        if (auto it = folders.find(part); it != folders.end()) return Resolved{it->second, Presence::Present, Kind::Folder, true};
        size_t end = part.size();
        while (end > 0 && IsSeparator(part[end - 1])) --end;
        if (end == 0) return Resolved{"/", Presence::Present, Kind::Folder, true};
        size_t start = end;
        while (start > 0 && !IsSeparator(part[start - 1])) --start;
        const std::string name = part.substr(start, end - start);
        Resolved parent = Folder(part.substr(0, start));
        Resolved result{parent.native, Presence::Unsure, Kind::Unknown, parent.cacheable};
        if (parent.presence != Presence::Present || IsDotStep(name)) {
            // Dot steps are not looked up, and what follows them is not kept.
            result.native += name + "/";
            if (IsDotStep(name)) {
                result.presence = parent.presence;
                result.cacheable = false;
            }
            return result;
        }
        const std::optional<Found> found = Lookup(parent.native, name, true, parent.cacheable);
        result.native += (found ? found->name : name) + "/";
        if (!found) return result;
        result.presence = Presence::Present;
        result.kind = Kind::Folder;
        if (result.cacheable) folders.emplace(part, result.native);
        return result;
    }

    Resolved Resolve(const std::string& path) {
        if (lastValid && path == lastPath) return last;
        const size_t lastSeparator = path.find_last_of("\\/");
        const std::string part = lastSeparator == std::string::npos ? std::string() : path.substr(0, lastSeparator + 1);
        const std::string name = path.substr(part.size());
        Resolved result;
        if (name.empty()) {
            if (path.empty()) return Resolved{"", Presence::Unsure, Kind::Unknown, true};
            result = Folder(part);
        } else {
            result = Folder(part);
            if (result.presence != Presence::Present || IsDotStep(name)) {
                result.native += name;
                result.presence = Presence::Unsure;
                if (IsDotStep(name)) result.cacheable = false;
            } else if (const std::optional<Found> found = Lookup(result.native, name, false, result.cacheable)) {
                result.native += found->name;
                result.kind = found->kind;
            } else {
                result.native += name;
                result.presence = Presence::Absent;
            }
        }
        lastPath = path;
        last = result;
        lastValid = true;
        return result;
    }

    // Something was created at a native path: the folder that holds it and,
    // for a new folder, the folder itself (empty) are now known.
    void Created(const Resolved& at, Kind kind) {
        lastValid = false;
        if (!at.cacheable) return;
        std::string path = at.native;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        const std::string name = path.substr(folder.size());
        if (auto it = listings.find(folder); it != listings.end()) {
            std::vector<Spelling>& spellings = it->second[Folded(name)];
            const auto place = std::lower_bound(spellings.begin(), spellings.end(), name,
                                                [](const Spelling& s, const std::string& n) { return s.name < n; });
            if (place == spellings.end() || place->name != name) spellings.insert(place, Spelling{name, kind});
        } else {
            known[path] = kind;
        }
        if (kind == Kind::Folder) listings[path + "/"];
    }
};

PathCache::PathCache() : state_(std::make_unique<State>()) {}
PathCache::~PathCache() = default;

std::string PathCache::NativePath(const std::string& path) { return state_->Resolve(path).native; }

FileHandle PathCache::CreateFile(const std::string& path, uint32_t access, uint32_t /*shareMode*/,
                                 Disposition disposition) {
    int flags = 0;
    const bool read = access & kGenericRead;
    const bool write = access & kGenericWrite;
    flags = (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (disposition) {
        case Disposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
        case Disposition::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
        case Disposition::OpenExisting: break;
        case Disposition::OpenAlways: flags |= O_CREAT; break;
        case Disposition::TruncateExisting: flags |= O_TRUNC; break;
    }
    const Resolved target = state_->Resolve(path);
    // A folder cannot be opened as a file; a name known to be free needs no look.
    if (target.presence != Presence::Absent) {
        struct stat st;
        const bool folder = target.presence == Presence::Present && target.kind == Kind::Folder;
        if (folder || (target.kind != Kind::Other && ::stat(target.native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
            errno = EISDIR;
            return FileHandle();
        }
    }
    const int fd = ::open(target.native.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0 && (flags & O_CREAT) && target.presence != Presence::Present) {
        const int saved = errno;
        state_->Created(target, Kind::Other);
        errno = saved;
    }
    return FileHandle(fd);
}

uint32_t PathCache::GetFileAttributes(const std::string& path) {
    const Resolved target = state_->Resolve(path);
    struct stat st;
    if (target.presence == Presence::Absent) {
        errno = ENOENT;
        return kInvalidAttributes;
    }
    if (::stat(target.native.c_str(), &st) != 0) return kInvalidAttributes;
    uint32_t attrs = 0;
    if (S_ISDIR(st.st_mode)) attrs |= kAttrDirectory;
    if (!(st.st_mode & S_IWUSR)) attrs |= kAttrReadOnly;
    if (attrs == 0) attrs = kAttrArchive;
    return attrs;
}

bool PathCache::SetFileAttributes(const std::string& path, uint32_t attributes) {
    const Resolved target = state_->Resolve(path);
    struct stat st;
    if (target.presence == Presence::Absent) {
        errno = ENOENT;
        return false;
    }
    if (::stat(target.native.c_str(), &st) != 0) return false;
    const mode_t mode = st.st_mode;
    const mode_t wanted = (attributes & kAttrReadOnly) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::chmod(target.native.c_str(), wanted & 07777) == 0;
}

bool PathCache::FileExists(const std::string& path) {
    const Resolved target = state_->Resolve(path);
    if (target.presence == Presence::Absent) return false;
    if (target.presence == Presence::Present && target.kind != Kind::Unknown) return target.kind == Kind::Other;
    struct stat st;
    return ::stat(target.native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PathCache::FolderExists(const std::string& path) {
    const Resolved target = state_->Resolve(path);
    if (target.presence == Presence::Absent) return false;
    if (target.presence == Presence::Present && target.kind != Kind::Unknown) return target.kind == Kind::Folder;
    struct stat st;
    return ::stat(target.native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathCache::CreateFolder(const std::string& path) {
    const Resolved target = state_->Resolve(path);
    if (IsFolderPath(target) ||
        (target.presence == Presence::Unsure && [&] {
            struct stat st;
            return ::stat(target.native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }())) {
        errno = EEXIST;
        return false;
    }
    if (::mkdir(target.native.c_str(), 0777) != 0) return false;
    state_->Created(target, Kind::Folder);
    return true;
}

std::string NativePath(const std::string& path) { return PathCache().NativePath(path); }

FileHandle CreateFile(const std::string& path, uint32_t access, uint32_t shareMode, Disposition disposition) {
    return PathCache().CreateFile(path, access, shareMode, disposition);
}

uint32_t GetFileAttributes(const std::string& path) { return PathCache().GetFileAttributes(path); }

bool SetFileAttributes(const std::string& path, uint32_t attributes) {
    return PathCache().SetFileAttributes(path, attributes);
}

bool FileExists(const std::string& path) { return PathCache().FileExists(path); }

bool FolderExists(const std::string& path) { return PathCache().FolderExists(path); }

bool CreateFolder(const std::string& path) { return PathCache().CreateFolder(path); }

std::string FullPath(const std::string& path) {
    std::string absolute;
    if (path.empty() || !IsSeparator(path[0])) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) absolute = std::string(cwd) + "/";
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

std::string OSErrorText(int code) {
    std::string text = std::strerror(code);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.')) text.pop_back();
    return text;
}

}  // namespace tovrel::platform
