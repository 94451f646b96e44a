// Writes LOD archives: a 92-byte head, a sorted index of 32-byte entries and
// the entries' contents, each stored or zlib-compressed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrel::writers {

struct LodWriterEntry {
    std::string name;  // at most 16 bytes; 16 leave no terminating zero in the field
    std::vector<uint8_t> contents;
    bool compress = false;
};

// The archive's bytes, the index sorted by the LOD name order (ASCII letters
// folded to lower case, other bytes by value).
std::vector<uint8_t> BuildLod(std::vector<LodWriterEntry> entries);

// Writes the archive to a file, creating its folders.
void WriteLod(const std::string& path, std::vector<LodWriterEntry> entries);

// Byte offset of index entry i in an archive built here.
inline constexpr size_t LodIndexEntryOffset(size_t i) { return 92 + 32 * i; }

}  // namespace tovrel::writers
