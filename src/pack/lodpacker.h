// Packing files into LOD archives: a new archive of every file in a folder,
// or an existing archive with entries added, replaced and removed. The
// archive is never changed in place: the new one is written beside it and
// moved over it only when whole, so every failure leaves the old archive as
// it was and says why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrel {

struct TLodPackOptions {
    // Every entry stored as it is; otherwise each is compressed with zlib
    // when that makes it smaller.
    bool Store = false;
    int Level = 6;  // zlib's level
};

// What changes in an existing archive. Files are named after their file
// name (without folder); entries by name, in any ASCII letter case.
struct TLodUpdate {
    std::vector<std::string> Add;      // files whose name the archive does not hold yet
    std::vector<std::string> Replace;  // files whose name the archive holds
    std::vector<std::string> Remove;   // names of entries to leave out
};

struct TLodPackResult {
    int64_t Entries = 0;     // in the new archive
    int64_t Compressed = 0;  // entries packed from files and compressed
    int64_t Stored = 0;      // entries packed from files and stored
    int64_t Copied = 0;      // entries of the old archive copied as they stood
    int64_t Removed = 0;
    int64_t Bytes = 0;       // length of the new archive
};

// An entry's name holds at most this many bytes (its 16-byte field ends in a zero).
inline constexpr size_t kMaxLodEntryName = 15;

// Makes `archive` from every file directly in `folder` (sub-folders are not
// entries), replacing a file of that name when whole. Raises EPackError.
TLodPackResult PackLodFolder(const std::string& folder, const std::string& archive, const TLodPackOptions& options);

// Rewrites `archive` with the changes; entries left as they are copied as
// stored, without inflating them. Raises EPackError.
TLodPackResult UpdateLod(const std::string& archive, const TLodUpdate& update, const TLodPackOptions& options);

// Whether a and b are one name in the LOD name order (ASCII letters folded).
bool SameLodName(const std::string& a, const std::string& b);

}  // namespace tovrel
