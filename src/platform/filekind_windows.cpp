// Windows: the attributes tell a folder; opening the path (which follows
// links) tells a link to nothing or a loop of links, and the handle's file
// type tells a disk file from a device or a pipe. Opening a pipe or a device
// by name does not wait.
#include "platform/filekind.h"

#include <windows.h>
#undef CreateFile
#undef GetFileAttributes

namespace tovrel::platform {
namespace {

FileKind KindOfFailedOpen(bool linkThere) {
    const DWORD error = ::GetLastError();
    FileKind kind = FileKind::Unreadable;
    if (error == ERROR_CANT_RESOLVE_FILENAME) kind = FileKind::LinkLoop;
    else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        kind = linkThere ? FileKind::DanglingLink : FileKind::Missing;
    ::SetLastError(error);
    return kind;
}

FileKind KindOfType(DWORD type) {
    switch (type) {
        case FILE_TYPE_DISK: return FileKind::Regular;
        case FILE_TYPE_PIPE: return FileKind::Fifo;
        default: return FileKind::Device;
    }
}

}  // namespace

FileHandle OpenRegularFile(const std::string& path, FileKind& kind) {
    const uint32_t attributes = GetFileAttributes(path);
    if (attributes == kInvalidAttributes) {
        kind = KindOfFailedOpen(false);
        return FileHandle();
    }
    if (attributes & kAttrDirectory) {
        kind = FileKind::Folder;
        return FileHandle();
    }
    FileHandle file = CreateFile(path, kGenericRead, kFileShareRead, Disposition::OpenExisting);
    if (!file.Valid()) {
        kind = KindOfFailedOpen(true);
        return FileHandle();
    }
    kind = KindOfType(::GetFileType(reinterpret_cast<HANDLE>(file.native_)));
    if (kind != FileKind::Regular) return FileHandle();
    return file;
}

FileKind KindOfPath(const std::string& path) {
    FileKind kind = FileKind::Missing;
    OpenRegularFile(path, kind);
    return kind;
}

}  // namespace tovrel::platform
