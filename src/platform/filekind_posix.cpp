// POSIX: the kind from stat (links followed) and lstat (to tell a link to
// nothing from nothing at all); files opened with O_NONBLOCK, which keeps
// the open of a FIFO from waiting for a writer, and checked with fstat.
#include "platform/filekind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/faults.h"

namespace tovrel::platform {
namespace {

FileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Device;  // character and block devices, and anything else that is no file
}

FileKind KindOfNative(const std::string& native) {
    struct stat st;
    if (::stat(native.c_str(), &st) == 0) return KindOfMode(st.st_mode);
    const int error = errno;
    FileKind kind = FileKind::Unreadable;
    if (error == ELOOP) {
        kind = FileKind::LinkLoop;
    } else if (error == ENOENT || error == ENOTDIR) {
        struct stat link;
        kind = (::lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) ? FileKind::DanglingLink
                                                                             : FileKind::Missing;
    }
    errno = error;
    return kind;
}

}  // namespace

FileKind KindOfPath(const std::string& path) { return KindOfNative(NativePath(path)); }

FileHandle OpenRegularFile(const std::string& path, FileKind& kind) {
    if (FaultNow(FaultPoint::Open)) {
        kind = FileKind::Unreadable;
        return FileHandle();
    }
    const std::string native = NativePath(path);
    kind = KindOfNative(native);
    if (kind != FileKind::Regular) return FileHandle();
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        kind = KindOfNative(native);  // gone or changed since
        if (kind == FileKind::Regular) kind = FileKind::Unreadable;
        errno = error;
        return FileHandle();
    }
    FileHandle file(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        kind = FileKind::Unreadable;
        return FileHandle();
    }
    kind = KindOfMode(st.st_mode);
    if (kind != FileKind::Regular) return FileHandle();
    // A regular file's reads never wait; the flag goes all the same.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

}  // namespace tovrel::platform
