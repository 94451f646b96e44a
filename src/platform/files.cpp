// What both systems' implementations share: moving a file handle, and the
// free path services (each call asks a fresh PathCache, so that it sees the
// disk as it is at that moment).
#include "platform/files.h"

namespace tovrel::platform {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        native_ = other.native_;
        other.native_ = kNoFile;
    }
    return *this;
}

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

}  // namespace tovrel::platform
