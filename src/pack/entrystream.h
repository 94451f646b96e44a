// One archive entry's contents (or a loose file's), read from the start piece
// by piece, inflated when compressed, never held whole: what list, info,
// extract and unpack-lod read of an entry, in memory of a block or two.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/zlibstream.h"

namespace tovrel {

class TRawArchive;

class TEntryStream {
public:
    // Reads count stored bytes at an offset of the file; raises when it cannot.
    using TReadStored = std::function<void(int64_t offset, std::span<uint8_t> into)>;

    // Entry index of the archive (which must outlive the stream). Raises
    // EPackError, naming the entry, when its data lie outside the file.
    TEntryStream(TRawArchive& archive, size_t index);
    // storedLength bytes at offset, holding size bytes once inflated
    // (compressed) or as they are; what names them in messages.
    TEntryStream(std::string what, TReadStored read, int64_t offset, int64_t storedLength, int64_t size,
                 bool compressed);
    ~TEntryStream();
    TEntryStream(const TEntryStream&) = delete;
    TEntryStream& operator=(const TEntryStream&) = delete;

    // The size once extracted, and how much of it was read so far.
    int64_t Size() const { return size_; }
    int64_t Position() const { return position_; }

    // Fills into with the next bytes; returns how many: fewer than asked only
    // at the end of the contents. Raises EPackError, naming the entry, when
    // its stream is damaged or ends before its size.
    size_t Read(std::span<uint8_t> into);

private:
    [[noreturn]] void Damaged(const std::string& why) const;

    std::string what_;
    TReadStored read_;
    int64_t offset_ = 0;
    int64_t storedLength_ = 0;
    int64_t size_ = 0;
    bool compressed_ = false;
    int64_t position_ = 0;  // bytes of the contents given so far
    int64_t consumed_ = 0;  // stored bytes handed to the inflater so far
    std::unique_ptr<ZInflater> inflater_;
    std::vector<uint8_t> block_;  // compressed input not yet used up
};

}  // namespace tovrel
