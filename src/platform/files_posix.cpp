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

#include "platform/asciicase.h"
#include "platform/faults.h"

namespace tovrel::platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = FoldAscii(c);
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

}  // namespace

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

bool FileHandle::SetEnd() {
    const off_t at = ::lseek(Descriptor(native_), 0, SEEK_CUR);
    return at >= 0 && ::ftruncate(Descriptor(native_), at) == 0;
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

int64_t FileHandle::WritePieces(std::span<const WritePiece> pieces) {
    if (FaultNow(FaultPoint::Write)) return -1;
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
        const ssize_t n = ::writev(Descriptor(native_), vectors.data() + first, count);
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
// What a PathCache knows is a tree of folders, starting at the current folder
// (relative paths) and at the root: for each folder the names found in it,
// each with its kind and, for a folder looked into, its own node. A folder
// that had to be read is "listed": its names are then all it holds.

namespace {

// What is known of an existing path: a folder, something else, or not yet
// told (a link, or a type the folder listing did not give).
enum class Kind : uint8_t { Folder, Other, Unknown };

// Whether a path exists: Absent only when its folder exists and holds no
// spelling of the name at all, so that the OS would say ENOENT.
enum class Presence : uint8_t { Present, Absent, Unsure };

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

// Settles an Unknown kind with stat (following links); a dangling link counts as Other.
Kind Settle(const std::string& nativePath, Kind& kind) {
    if (kind == Kind::Unknown) {
        struct stat st;
        kind = (::stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? Kind::Folder : Kind::Other;
    }
    return kind;
}

struct FolderNode;

// One spelling of a name in a folder.
struct Name {
    std::string spelling;
    Kind kind = Kind::Unknown;
    std::unique_ptr<FolderNode> inside;  // what is known inside, once looked into
};

struct FolderNode {
    bool listed = false;  // names holds every name the folder holds
    // Names by their case-folded form, each with its spellings in byte order.
    std::unordered_map<std::string, std::vector<Name>> names;

    // The entry of that exact spelling, added when missing.
    Name& Add(const std::string& spelling, Kind kind) {
        std::vector<Name>& spellings = names[Folded(spelling)];
        auto at = std::lower_bound(spellings.begin(), spellings.end(), spelling,
                                   [](const Name& n, const std::string& s) { return n.spelling < s; });
        if (at == spellings.end() || at->spelling != spelling) at = spellings.insert(at, Name{spelling, kind, nullptr});
        if (at->kind == Kind::Unknown) at->kind = kind;
        return *at;
    }

    FolderNode& Inside(Name& name) {
        if (!name.inside) name.inside = std::make_unique<FolderNode>();
        return *name.inside;
    }
};

// Reads a folder's names into a node, keeping what the node already knew.
void ReadListing(const std::string& folder, FolderNode& node) {
    node.listed = true;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir))
        if (!IsDotStep(e->d_name)) node.Add(e->d_name, KindOfEntry(e->d_type));
    ::closedir(dir);
}

// The spelling a listed folder gives for a name: the exact one when it
// qualifies, otherwise the first in byte order that does (a folder when one
// is wanted).
Name* FromListing(FolderNode& node, const std::string& folder, const std::string& name, bool wantFolder) {
    const auto it = node.names.find(Folded(name));
    if (it == node.names.end()) return nullptr;
    auto qualifies = [&](Name& n) { return !wantFolder || Settle(folder + n.spelling, n.kind) == Kind::Folder; };
    for (Name& n : it->second)
        if (n.spelling == name && qualifies(n)) return &n;
    for (Name& n : it->second)
        if (n.spelling != name && qualifies(n)) return &n;
    return nullptr;
}

struct Resolved {
    std::string native;
    Presence presence = Presence::Unsure;
    Kind kind = Kind::Unknown;       // when present
    FolderNode* folder = nullptr;    // the node of the folder that holds it; none after a dot step
};

bool IsFolderPath(const Resolved& r) {
    if (r.presence != Presence::Present) return false;
    Kind kind = r.kind;
    return Settle(r.native, kind) == Kind::Folder;
}

}  // namespace

struct PathCache::State {
    FolderNode current;  // relative paths start here
    FolderNode root;     // absolute ones here
    // The folder part resolved last (its node, or none when it is missing).
    std::string lastPart;
    std::string lastPartNative;
    FolderNode* lastPartNode = nullptr;
    bool lastPartValid = false;
    // The path resolved last, until anything is created.
    std::string lastPath;
    Resolved last;
    bool lastValid = false;

    // Finds one component in an existing folder (node: what is known of it,
    // none after a dot step): the exact spelling when it exists (a folder
    // when one is wanted), else the folder's listing decides.
    std::optional<Name> Lookup(FolderNode* node, const std::string& folder, const std::string& name, bool wantFolder,
                               FolderNode** inside) {
        Name* found = nullptr;
        if (node && node->listed) {
            found = FromListing(*node, folder, name, wantFolder);
        } else {
            if (node) {
                if (auto it = node->names.find(Folded(name)); it != node->names.end())
                    for (Name& n : it->second)
                        if (n.spelling == name && (!wantFolder || n.kind == Kind::Folder)) found = &n;
            }
            if (!found) {
                const std::string exact = folder + name;
                struct stat st;
                if (wantFolder ? (::stat(exact.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                               : ::lstat(exact.c_str(), &st) == 0) {
                    if (!node) return Name{name, KindOfMode(st.st_mode), nullptr};
                    found = &node->Add(name, KindOfMode(st.st_mode));
                } else if (!node) {
                    FolderNode once;
                    ReadListing(folder, once);
                    Name* n = FromListing(once, folder, name, wantFolder);
                    if (!n) return std::nullopt;
                    return Name{n->spelling, n->kind, nullptr};
                } else {
                    ReadListing(folder, *node);
                    found = FromListing(*node, folder, name, wantFolder);
                }
            }
        }
        if (!found) return std::nullopt;
        if (inside) *inside = &node->Inside(*found);
        return Name{found->spelling, found->kind, nullptr};
    }

    // A folder part: "" or a path that ends in a separator. Runs of
    // separators count as one; "." and ".." are kept and not looked up; once
    // a component is missing, the rest stays as written.
    Resolved Folder(const std::string& part) {
        if (lastPartValid && part == lastPart) return Resolved{lastPartNative, Presence::Present, Kind::Folder, lastPartNode};
        Resolved result{"", Presence::Present, Kind::Folder, &current};
        size_t i = 0;
        if (!part.empty() && IsSeparator(part[0])) {
            result.native = "/";
            result.folder = &root;
            while (i < part.size() && IsSeparator(part[i])) ++i;
        }
        while (i < part.size()) {
            size_t end = i;
            while (end < part.size() && !IsSeparator(part[end])) ++end;
            const std::string name = part.substr(i, end - i);
            if (result.presence != Presence::Present || IsDotStep(name)) {
                if (IsDotStep(name)) result.folder = nullptr;
                result.native += name;
            } else {
                FolderNode* inside = nullptr;
                const std::optional<Name> found =
                    Lookup(result.folder, result.native, name, true, result.folder ? &inside : nullptr);
                result.native += found ? found->spelling : name;
                result.folder = inside;
                if (!found) result.presence = Presence::Unsure;
            }
            result.native += '/';
            i = end;
            while (i < part.size() && IsSeparator(part[i])) ++i;
        }
        lastPart = part;
        lastPartNative = result.native;
        lastPartNode = result.folder;
        lastPartValid = result.presence == Presence::Present;
        return result;
    }

    // A path: its folder part, then its last component in that folder (a
    // folder when the path ends in a separator).
    Resolved Resolve(const std::string& path) {
        if (lastValid && path == lastPath) return last;
        size_t end = path.size();
        while (end > 0 && IsSeparator(path[end - 1])) --end;
        const bool trailing = end < path.size();
        size_t start = end;
        while (start > 0 && !IsSeparator(path[start - 1])) --start;
        const std::string name = path.substr(start, end - start);
        Resolved result;
        if (name.empty()) {
            // "" names nothing; separators alone name the root.
            result = trailing ? Resolved{"/", Presence::Present, Kind::Folder, nullptr} : Resolved{};
        } else {
            result = Folder(path.substr(0, start));
            if (result.presence != Presence::Present || IsDotStep(name)) {
                result.native += name;
                result.presence = Presence::Unsure;
                result.kind = Kind::Unknown;
                result.folder = nullptr;
            } else if (const std::optional<Name> found = Lookup(result.folder, result.native, name, trailing, nullptr)) {
                result.native += found->spelling;
                result.kind = found->kind;
            } else {
                result.native += name;
                // Without a folder of that name there may still be a file of it,
                // unless the folder was read and holds no spelling of it at all.
                const bool none = !trailing || (result.folder && result.folder->listed &&
                                                !result.folder->names.contains(Folded(name)));
                result.presence = none ? Presence::Absent : Presence::Unsure;
                result.kind = Kind::Unknown;
            }
            if (trailing) result.native += '/';
        }
        lastPath = path;
        last = result;
        lastValid = true;
        return result;
    }

    // Something was created at a resolved path: its folder now holds it, and
    // a new folder is known to be empty unless another program made it.
    void Created(const Resolved& at, Kind kind, bool madeHere = true) {
        lastValid = false;  // folder parts found before stay as they were found
        if (!at.folder) return;
        std::string native = at.native;
        while (native.size() > 1 && native.back() == '/') native.pop_back();
        const size_t slash = native.find_last_of('/');
        Name& name = at.folder->Add(native.substr(slash == std::string::npos ? 0 : slash + 1), kind);
        if (kind == Kind::Folder && madeHere) at.folder->Inside(name).listed = true;
    }
};

PathCache::PathCache() : state_(std::make_unique<State>()) {}
PathCache::~PathCache() = default;

std::string PathCache::NativePath(const std::string& path) { return state_->Resolve(path).native; }

FileHandle PathCache::CreateFile(const std::string& path, uint32_t access, uint32_t /*shareMode*/,
                                 Disposition disposition) {
    if (FaultNow(FaultPoint::Open)) return FileHandle();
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
    if (fd < 0) return FileHandle();
    if ((flags & O_CREAT) && target.presence != Presence::Present) {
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
    if (FaultNow(FaultPoint::CreateFolder)) return false;
    const Resolved target = state_->Resolve(path);
    if (IsFolderPath(target) ||
        (target.presence == Presence::Unsure && [&] {
            struct stat st;
            return ::stat(target.native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }())) {
        errno = EEXIST;
        return false;
    }
    if (::mkdir(target.native.c_str(), 0777) != 0) {
        // Another program (another run into the same root) may have made it
        // since it was looked for: it is known from now on.
        const int error = errno;
        struct stat st;
        if (error == EEXIST && ::stat(target.native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            state_->Created(target, Kind::Folder, false);
        errno = error;
        return false;
    }
    state_->Created(target, Kind::Folder);
    return true;
}

void PathCache::FileMade(const std::string& path) {
    const Resolved target = state_->Resolve(path);
    if (target.presence != Presence::Present) state_->Created(target, Kind::Other);
}

std::string NativePath(const std::string& path) { return PathCache().NativePath(path); }

bool DeleteFile(const std::string& path) { return ::unlink(NativePath(path).c_str()) == 0; }

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(NativePath(path).c_str()) == 0; }

bool SetCurrentFolder(const std::string& path) { return ::chdir(NativePath(path).c_str()) == 0; }

std::optional<std::string> FileNameAsUtf8(std::string_view name) {
    // Well-formed UTF-8: no stray or overlong sequences, no surrogates, nothing past U+10FFFF.
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const auto* end = p + name.size();
    while (p < end) {
        const unsigned c = *p;
        size_t more = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return std::nullopt;
        }
        if (static_cast<size_t>(end - p) <= more) return std::nullopt;
        if (p[1] < low || p[1] > high) return std::nullopt;
        for (size_t i = 2; i <= more; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return std::nullopt;
        p += more + 1;
    }
    return std::string(name);
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    if (FaultNow(FaultPoint::Rename)) return false;
    return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

std::string DisplayPath(const std::string& path) {
    const std::string full = FullPath(path);
    if (full.empty()) {
        std::string shown = path;
        for (char& c : shown)
            if (c == '\\') c = '/';
        return shown;
    }
    std::string shown = NativePath(full);
    if (full.back() == '/' && (shown.empty() || shown.back() != '/')) shown += '/';
    return shown;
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

bool FolderWritable(const std::string& path) {
    if (FaultNow(FaultPoint::WriteAccess)) return false;
    const std::string native = NativePath(path.empty() ? "." : path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    // Creating an entry takes the right to write the folder and to pass through it.
    return ::access(native.c_str(), W_OK | X_OK) == 0;
}

std::string ProgramFileName() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern, uint32_t attributeMask) {
    std::vector<std::string> names;
    const std::string native = NativePath(folder.empty() ? "." : folder);
    DIR* dir = ::opendir(native.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!WildcardMatch(pattern.c_str(), e->d_name)) continue;
        // POSIX knows no hidden or system files; only folders can be left out.
        if (!(attributeMask & kAttrDirectory)) {
            Kind kind = KindOfEntry(e->d_type);
            if (Settle(native + "/" + e->d_name, kind) == Kind::Folder) continue;
        }
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

int IOErrorCode() { return EIO; }
int DiskFullErrorCode() { return ENOSPC; }

int LastOSError() { return errno; }
void SetLastOSError(int code) { errno = code; }
void SetLastOSErrorFileTooLarge() { errno = EFBIG; }

std::string OSErrorText(int code) {
    std::string text = std::strerror(code);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.')) text.pop_back();
    return text;
}

}  // namespace tovrel::platform
