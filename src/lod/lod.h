// TLOD: reads the index of a LOD archive, finds entries by name and extracts
// one entry at a time into its current buffer. The archive file is opened
// anew for every operation and closed before it returns.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/bytearray.h"

namespace tovrel {

class TBitmap;
namespace platform {
class PathCache;
}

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
    std::vector<TLodEntry> Entries;
    std::array<uint8_t, 12> Header{};
    TByteDynArray Buffer;

    // Number of usable entries: the header's count after a successful Open.
    int32_t Count() const { return count_; }

    // Reads the header and the index; false when that fails (the error is consumed).
    bool Open();
    // What Open runs; raises on failure.
    void ReadIndex();

    // The entry number of a name (without regard to ASCII case), or the
    // complement of its insertion point.
    int32_t FindFile(const std::string& name) const;

    // The i-th index entry; callers keep 0 <= i < Count().
    TLodEntry& Entry(int32_t i) { return Entries[static_cast<size_t>(i)]; }
    const TLodEntry& Entry(int32_t i) const { return Entries[static_cast<size_t>(i)]; }

    // Loads entry i into a new Buffer (inflated when compressed) and, when
    // saveName is not empty, writes it to that file.
    void ExtractFile(int64_t i, const std::string& saveName = std::string());
    void ExtractFileByName(const std::string& name, const std::string& saveName = std::string());

    // The LOD name order: folded entry byte minus folded key byte at the first
    // difference; an empty key sorts after every entry (-1).
    static int32_t CompareLodName(const std::array<char, 16>& entryName, const std::string& key);

    // Converts LOD image bytes into the given bitmap.
    static void ImageToBitmap(const TByteDynArray& image, TBitmap& bitmap);
    // Converts LOD image bytes into a new bitmap that the caller owns.
    static std::unique_ptr<TBitmap> ImageToBitmap(const TByteDynArray& image);
    // Converts Buffer and writes it as a BMP file, forcing its folder.
    void SaveBufferAsBitmap(const std::string& fileName) const;
    // The same for a run: converts into the run's bitmap (reused image after
    // image) and finds the file through the run's path cache.
    void SaveBufferAsBitmap(const std::string& fileName, TBitmap& bitmap, platform::PathCache& paths) const;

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

    static void SaveBitmap(const TBitmap& bitmap, const std::string& fileName, platform::PathCache& paths);

    int32_t count_ = 0;
    ScratchSlot scratch_;
};

}  // namespace tovrel
