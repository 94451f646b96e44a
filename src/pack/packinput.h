// The files the packers read (an archive's files, a sprite's pictures and
// manifest): regular files only, read whole. A FIFO, device or socket is
// refused by name and never read; a symbolic link is followed, and one to
// nothing or a loop of them is refused by name. A file's size is what its
// reads give, up to a limit; the length the OS reports only refuses a file
// already too large before anything is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/filekind.h"

namespace tovrel {

// How a refusal reads: "the NOUN "path" ..." and, after it, what is left as it
// was (or nothing).
struct TInputWords {
    std::string Noun;      // "file", "picture", "manifest"
    std::string TooLarge;  // after "is larger than N bytes"
    std::string After;     // after every refusal
};

// Why what path names is not read, as the end of a sentence that begins with
// the file's name ("is a FIFO, not a regular file: ..."); empty for a
// regular file.
std::string NotAFileText(platform::FileKind kind);

// The bytes of the regular file at path, at most maxBytes of them. Raises
// EPackError naming the file and why: no regular file, missing, unreadable
// (the OS's words) or larger than maxBytes.
std::vector<uint8_t> ReadPackInput(const std::string& path, int64_t maxBytes, const TInputWords& words);

}  // namespace tovrel
