// An existing LOD archive seen as stored bytes: its head, its index, and
// where each entry's stored data lie, so that entries can be listed and
// copied as they stand, without inflating them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lod/lod.h"
#include "platform/files.h"

namespace tovrel {

// An archive opened for reading its stored bytes; the file stays open for
// the life of the object.
class TRawArchive {
public:
    static constexpr int64_t kHeadSize = 92;

    // Reads the head and the index; raises EPackError naming the archive when
    // it cannot be opened or is no LOD archive.
    explicit TRawArchive(std::string fileName);

    const std::string& FileName() const { return fileName_; }
    // The 92 bytes before the index, as stored.
    const std::array<uint8_t, kHeadSize>& Head() const { return head_; }
    const std::vector<TLodEntry>& Entries() const { return entries_; }
    int64_t FileLength() const { return length_; }

    // How many stored bytes entry i takes from its offset: its size when
    // stored; when compressed, everything up to the next entry's data (or the
    // end of the file), which holds its whole stream whatever the index's
    // uninterpreted field says. Raises EPackError when its data lie outside
    // the file.
    int64_t StoredLength(size_t i) const;
    // Reads count stored bytes at offset; raises EPackError when the OS fails
    // or the file holds fewer.
    void ReadStored(int64_t offset, std::span<uint8_t> into);
    // Lets go of the file (before the archive is replaced).
    void Close() { file_.Close(); }

private:
    [[noreturn]] void Refuse(const std::string& why) const;

    std::string fileName_;
    platform::FileHandle file_;
    std::array<uint8_t, kHeadSize> head_{};
    std::vector<TLodEntry> entries_;
    std::vector<int64_t> dataStarts_;  // every entry's offset, sorted, once each
    int64_t length_ = 0;
};

}  // namespace tovrel
