// POSIX implementation of the services of writing an output file safely.
#include "platform/outputfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/faults.h"
#include "platform/filehandleaccess.h"

namespace tovrel::platform {
namespace {

int Descriptor(const FileHandle& file) { return static_cast<int>(FileHandleAccess::Native(file)); }

FileIdentity IdentityOfStat(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.index = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.links = static_cast<uint32_t>(st.st_nlink);
    id.permissions = static_cast<uint32_t>(st.st_mode & 07777);
    id.folder = S_ISDIR(st.st_mode);
    return id;
}

// Whether the descriptor still holds the file the path names.
bool PathHolds(const std::string& path, int fd) {
    struct stat byPath;
    struct stat byHandle;
    return ::stat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byHandle) == 0 && byPath.st_dev == byHandle.st_dev &&
           byPath.st_ino == byHandle.st_ino;
}

// A file system without flock: nothing to hold, nothing to wait for.
bool LocksUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st;
    if (::stat(NativePath(path).c_str(), &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<FileIdentity> IdentityOf(const FileHandle& file) {
    struct stat st;
    if (!file.Valid()) {
        errno = EBADF;
        return std::nullopt;
    }
    if (::fstat(Descriptor(file), &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<OutputPlace> PlaceOfOutput(const std::string& path) {
    const size_t last = path.find_last_of(kFolderPartEnds);
    const std::string name = last == std::string::npos ? path : path.substr(last + 1);
    OutputPlace place;
    // The folders as every path finds them; the name exactly as given.
    place.path = name.empty() ? NativePath(path) : NativePath(FolderOfPath(path)) + name;
    struct stat st;
    if (::lstat(place.path.c_str(), &st) != 0) {
        if (errno == ENOENT) return place;
        return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        if (!::realpath(place.path.c_str(), target)) return std::nullopt;  // a link to nothing: errno says so
        place.path = target;
        place.throughLink = true;
        if (::stat(place.path.c_str(), &st) != 0) return std::nullopt;
    }
    place.existing = IdentityOfStat(st);
    return place;
}

FileHandle CreatePartFile(const std::string& path, bool privately) {
    if (FaultNow(FaultPoint::Open)) return FileHandle();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privately ? 0600 : 0666);
    if (fd < 0) return FileHandle();
    FileHandle file = FileHandleAccess::Make(fd);
    // Another run that takes it for a leftover locks it before removing it:
    // then the name is given up for another.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && !LocksUnsupported(errno)) {
        file.Close();
        errno = EEXIST;
        return FileHandle();
    }
    if (!PathHolds(path, fd)) {
        file.Close();
        errno = EEXIST;
        return FileHandle();
    }
    return file;
}

FileHandle CreateUnnamedFile(const std::string& folder) {
    if (FaultNow(FaultPoint::Open)) return FileHandle();
#ifdef O_TMPFILE
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return FileHandle();
    return FileHandleAccess::Make(fd);
#else
    (void)folder;
    errno = EOPNOTSUPP;
    return FileHandle();
#endif
}

bool UnnamedFilesUnsupported(int code) { return code == EOPNOTSUPP || code == EISDIR || code == EINVAL; }

bool NameUnnamedFile(const FileHandle& file, const std::string& path) {
    if (FaultNow(FaultPoint::Rename)) return false;
    // By the descriptor itself where the user may (a privilege), else through /proc.
    if (::linkat(Descriptor(file), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != EPERM && errno != ENOENT) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(Descriptor(file));
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool NameTakenError(int code) { return code == EEXIST; }

bool SetPermissions(FileHandle& file, uint32_t permissions) {
    return ::fchmod(Descriptor(file), static_cast<mode_t>(permissions & 07777)) == 0;
}

LeftoverStatus RemoveLeftover(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? LeftoverStatus::Removed : LeftoverStatus::Failed;
    FileHandle file = FileHandleAccess::Make(fd);
    // A run still writing it holds its lock; without locks no run can be told from a leftover.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return LeftoverStatus::InUse;
    if (!PathHolds(path, fd)) return LeftoverStatus::Removed;  // gone or replaced meanwhile
    if (::unlink(path.c_str()) != 0) {
        const int error = errno;
        file.Close();
        errno = error;
        return LeftoverStatus::Failed;
    }
    return LeftoverStatus::Removed;
}

ClaimStatus ClaimFile(const std::string& path, FileHandle& claim) {
    // Another run may move a new file over the path between the open and the
    // lock: then the lock is on a file the path no longer names, and the
    // claim is made again on the new one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (FaultNow(FaultPoint::Open)) return ClaimStatus::Failed;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return ClaimStatus::Failed;
        FileHandle file = FileHandleAccess::Make(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return ClaimStatus::Busy;
            if (!LocksUnsupported(errno)) return ClaimStatus::Failed;
        }
        if (PathHolds(path, fd)) {
            claim = std::move(file);
            return ClaimStatus::Claimed;
        }
    }
    errno = EBUSY;
    return ClaimStatus::Failed;
}

bool ReplaceFileExactly(const std::string& from, const std::string& to) {
    if (FaultNow(FaultPoint::Rename)) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool MayReplace(const std::string& path) { return ::access(path.c_str(), W_OK) == 0 || errno == ENOENT; }

bool DeleteFileExactly(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace tovrel::platform
