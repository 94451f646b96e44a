// For the implementations of the OS services only: the OS's own handle that
// a FileHandle holds, and a FileHandle made from one.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace tovrel::platform {

struct FileHandleAccess {
    static std::intptr_t Native(const FileHandle& file) { return file.native_; }
    static FileHandle Make(std::intptr_t native) { return FileHandle(native); }
};

}  // namespace tovrel::platform
