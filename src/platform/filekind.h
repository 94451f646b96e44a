// What a path names, as the packers must know before they read a file the
// user gave or placed in a folder: a regular file, a folder, or something
// that is no file to read (a FIFO, device or socket, which might never end or
// keep a read waiting; a symbolic link to nothing; a loop of links).
// Symbolic links to files and folders are followed.
#pragma once

#include <string>

#include "platform/files.h"

namespace tovrel::platform {

enum class FileKind {
    Missing,       // nothing of that name (the last OS error says so)
    Regular,
    Folder,
    Fifo,          // a FIFO (named pipe)
    Device,        // a character or block device
    Socket,
    DanglingLink,  // a symbolic link whose target does not exist
    LinkLoop,      // symbolic links that lead back to themselves
    Unreadable,    // the OS would not say (the last OS error says why)
};

// The kind of what path names, links followed.
FileKind KindOfPath(const std::string& path);

// Opens path for reading only when it names a regular file; otherwise the
// handle is invalid and kind says what the path names (Missing and
// Unreadable with the last OS error set). What is no regular file is never
// opened for a read that could wait: the kind is looked at first, and the
// file is opened without waiting and looked at again through its handle, so
// that a FIFO put in its place meanwhile is still refused.
FileHandle OpenRegularFile(const std::string& path, FileKind& kind);

}  // namespace tovrel::platform
