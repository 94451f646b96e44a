// What an archive holds, for people and for scripts: every entry with its
// kind and sizes (list), and one entry in detail (info): a sprite's groups,
// frame names, sizes, margins and encodings; an image's size and depth. Text
// of tab-separated lines, or JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrel {

struct TArchiveListing {
    std::string Name;
    std::string Kind;   // "sprite" (named *def or *DEF), "image" (*.pcx in any case) or "other"
    int64_t Size = 0;   // once extracted
    int64_t Stored = 0; // in the archive
    bool Compressed = false;
};

// Every entry in index order. Raises EPackError when the archive cannot be read.
std::vector<TArchiveListing> ListArchive(const std::string& archive);

// One line per entry: NAME, KIND, SIZE, STORED and "compressed" or "stored",
// separated by tabs.
std::string ListingText(const std::vector<TArchiveListing>& listing);
// {"archive": ..., "entries": [{"name", "kind", "size", "stored", "compressed"}]}
std::string ListingJson(const std::string& archive, const std::vector<TArchiveListing>& listing);

// One entry in detail, as text or JSON. Raises EPackError when the archive
// cannot be read or does not hold the entry, and the readers' errors when
// the entry is damaged.
std::string EntryInfo(const std::string& archive, const std::string& entry, bool json);

}  // namespace tovrel
