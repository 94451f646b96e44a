// What an archive holds, for people and for scripts: every entry with its
// kind and sizes (list), and one entry in detail (info): a sprite's groups,
// frame names, sizes, margins and encodings; an image's size and depth. Text
// of tab-separated lines, or JSON. Each reads only what its answer needs:
// list the index; info the index and, for a sprite or an image, its headers.
//
// Names are bytes in Windows-1252: JSON gives their characters under "name"
// and, for a name that is not plain ASCII, its exact bytes in hex under
// "nameBytes"; text gives the characters in UTF-8 with every control byte
// written \xNN (tabs and line breaks included, so one line is one entry).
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

// The kind the jobs give an entry of this name.
std::string EntryKind(const std::string& name);

// Every entry in index order. Raises EPackError when the archive cannot be
// read, or is no archive (saying what it is when it is a sprite, an image or
// a picture).
std::vector<TArchiveListing> ListArchive(const std::string& archive);

// One line per entry: NAME, KIND, SIZE, STORED and "compressed" or "stored",
// separated by tabs.
std::string ListingText(const std::vector<TArchiveListing>& listing);
// {"archive": ..., "entries": [{"name", ["nameBytes",] "kind", "size", "stored", "compressed"}]}
std::string ListingJson(const std::string& archive, const std::vector<TArchiveListing>& listing);

// The index of the entry named name (bytes, or the UTF-8 characters of its
// Windows-1252 bytes), without regard to ASCII case, as the jobs find
// entries; the first such entry. -1 when there is none.
int64_t FindEntry(const std::vector<TArchiveListing>& listing, const std::string& name);

// One entry in detail, as text or JSON. Raises EPackError when the archive
// cannot be read or does not hold the entry, and when the entry is damaged.
std::string EntryInfo(const std::string& archive, const std::string& entry, bool json);

// A loose file, a DEF sprite or a LOD image (told apart by their contents),
// described as EntryInfo describes such an entry, its name the file's.
// Raises EPackError for any other file.
std::string FileInfo(const std::string& file, bool json);

}  // namespace tovrel
