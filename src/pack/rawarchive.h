// An existing LOD archive seen as stored bytes: its head, its index, and
// where each entry's stored data lie, so that entries can be listed and
// copied as they stand, without inflating them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/zlibstream.h"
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
    // stored; 0 when empty (the reader takes nothing of it); when compressed,
    // its zlib stream to the stream's end, found by inflating it (the output
    // is counted, not kept), whatever the index's uninterpreted field and
    // the other entries' offsets say. Raises EPackError naming the entry and
    // what to do when its data lie outside the file, run past its end, are
    // damaged or give more than the entry's size. Found once per entry.
    int64_t StoredLength(size_t i);
    // What the index says entry i takes, read from the index alone (for a
    // listing, which inflates nothing): its size when stored; when
    // compressed, the stored-length field when it lies inside the file,
    // else up to the next entry's data or the end of the file. Never more
    // than the file holds from the offset; 0 for data outside the file.
    int64_t ClaimedLength(size_t i) const;
    // The bytes the file holds from entry i's offset to its end (0 when the
    // offset lies outside it): the most a reader of its stream may take.
    int64_t BytesFromOffset(size_t i) const;
    // Reads count stored bytes at offset; raises EPackError when the OS fails
    // or the file holds fewer.
    void ReadStored(int64_t offset, std::span<uint8_t> into);
    // Lets go of the file (before the archive is replaced).
    void Close() { file_.Close(); }

private:
    [[noreturn]] void Refuse(const std::string& why) const;
    // The length of the zlib stream at entry i's offset (its size > 0).
    int64_t StreamLength(size_t i);

    std::string fileName_;
    platform::FileHandle file_;
    std::array<uint8_t, kHeadSize> head_{};
    std::vector<TLodEntry> entries_;
    std::vector<int64_t> dataStarts_;     // every entry's offset, sorted, once each
    std::vector<int64_t> storedLengths_;  // found so far; -1 not yet
    std::optional<ZInflater> inflater_;
    std::vector<uint8_t> input_, sink_;  // a stream's bytes in blocks; its output, dropped
    int64_t length_ = 0;
};

}  // namespace tovrel
