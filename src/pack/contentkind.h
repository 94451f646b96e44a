// What a loose file is, told by its contents: a LOD archive (its head begins
// "LOD" and a zero), a DEF sprite (its header, group tables and frame headers
// read as the sprite reader reads them, with a group at least), a LOD image
// (its head accounts for its length exactly), a BMP or a PNG picture. And a
// loose file read from the start as a stored entry is (info FILE).
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace tovrel {

class TEntryStream;

enum class TFileKind { Archive, Sprite, Image, Bmp, Png, Unknown };

// Unknown also for a file that cannot be opened (opening it again says why).
TFileKind KindOfFile(const std::string& path);

// A file opened for reading as a stored entry; raises EPackError, naming it,
// when it cannot be opened.
class TLooseFile {
public:
    explicit TLooseFile(std::string path);
    int64_t Length() const { return length_; }
    // Its bytes from the start; what names the file in messages. The stream
    // reads through this object, which must outlive it.
    TEntryStream Stream(const std::string& what);

private:
    std::string path_;
    platform::FileHandle file_;
    int64_t length_ = 0;
};

}  // namespace tovrel
