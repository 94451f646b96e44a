// TLOD: reads the index of a LOD archive, finds entries by name and extracts
// one entry at a time into its current buffer. The archive file is opened
// anew for every operation and closed before it returns.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bytearray.h"

namespace tovrel {

// One 32-byte index entry, as stored.
struct TLodEntry {
    std::array<char, 16> Name{};  // NUL-terminated name, at most 15 characters by rule
    int32_t Offset = 0;           // start of the stored data in the file
    int32_t Size = 0;             // length of the contents once extracted
    int32_t Unused = 0;
    int32_t Compressed = 0;       // 0: stored; otherwise a zlib stream
};

// The entry's name: the bytes before the first zero (all 16 when there is none).
std::string LodEntryName(const TLodEntry& entry);

class TLOD {
public:
    static constexpr int64_t kIndexOffset = 92;
    static constexpr int64_t kEntrySize = 32;

    std::string FileName;
    TByteDynArray Buffer;

    // The header as read by the last Open (zero before).
    const std::array<uint8_t, 12>& Header() const { return header_; }
    // Number of usable entries: the header's count after a successful Open, 0 otherwise.
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // The i-th index entry; an i outside 0..Count() - 1 raises ERangeError.
    const TLodEntry& Entry(int64_t i) const;

    // Reads the header and the index; false when that fails (the error is consumed).
    bool Open();
    // What Open runs; raises on failure, leaving no entries.
    void ReadIndex();

    // The entry number of a name (without regard to ASCII case), or the
    // complement of its insertion point.
    int32_t FindFile(const std::string& name) const;

    // Loads entry i into a new Buffer (inflated when compressed) and, when
    // saveName is not empty, writes it to that file.
    void ExtractFile(int64_t i, const std::string& saveName = std::string());
    void ExtractFileByName(const std::string& name, const std::string& saveName = std::string());

    // What the archive did not hold of the last entry extracted: its data
    // ran past the end of the file, or its compressed stream ended early.
    // Those bytes of Buffer are zero.
    struct Shortfall {
        int64_t Missing = 0;       // bytes of the entry that got no data
        bool StreamEnded = false;  // the compressed stream ended before the entry's size
    };
    const Shortfall& LastShortfall() const { return shortfall_; }

    // The LOD name order: folded entry byte minus folded key byte at the first
    // difference; an empty key sorts after every entry (-1).
    static int32_t CompareLodName(const std::array<char, 16>& entryName, const std::string& key);

private:
    // What extraction reuses from one entry to the next: the inflater, the
    // block of compressed input and the bytes of the last entry when nobody
    // holds them any more. A copied reader starts with none of it.
    class Scratch;
    class ScratchSlot {
    public:
        ScratchSlot() = default;
        ScratchSlot(const ScratchSlot&) {}
        ScratchSlot& operator=(const ScratchSlot&) { return *this; }
        ScratchSlot(ScratchSlot&&) noexcept = default;
        ScratchSlot& operator=(ScratchSlot&&) noexcept = default;
        Scratch& Get();

    private:
        std::shared_ptr<Scratch> scratch_;
    };

    std::array<uint8_t, 12> header_{};
    std::vector<TLodEntry> entries_;  // the index, exactly Count() entries
    Shortfall shortfall_;
    ScratchSlot scratch_;
};

}  // namespace tovrel
