// A LOD archive opened for listing, finding and reading its entries, as
// tovrel-cli's list and extract see it: the index read once on opening,
// every entry read whole, inflated when compressed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel {

struct ArchiveEntry {
    std::string Name;      // the bytes of the name as stored (Windows-1252)
    std::string NameText;  // the same name in UTF-8, each byte the character it stands for
    std::string Kind;      // "sprite", "image" or "other", as the jobs take the name
    int64_t Size = 0;      // once extracted
    int64_t Stored = 0;    // in the archive, as its index says
    bool Compressed = false;
};

class Archive {
public:
    // Reads the head and the index. Raises ArchiveError (FileError when the
    // file cannot be opened) with the command line's explanation.
    explicit Archive(const std::string& path);
    ~Archive();
    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;

    const std::string& Path() const;
    // Every entry in index order.
    const std::vector<ArchiveEntry>& Entries() const;
    // The first entry of this name, without regard to ASCII letter case, as
    // the jobs find entries; the name may also be the UTF-8 text of its bytes.
    std::optional<size_t> Find(std::string_view name) const;

    // The contents of entry index (0 to Entries().size() - 1), inflated when
    // compressed. Memory follows what the archive really holds, never what
    // its index claims. Raises ArchiveError naming the entry when its data
    // lie outside the file or its stream is damaged or short.
    std::vector<uint8_t> Read(size_t index);
    // The same by name; raises EntryNotFoundError when there is none.
    std::vector<uint8_t> Read(std::string_view name);

    // Lets go of the file; the entries stay, a later Read opens it again.
    void Close();

    // The listing as tovrel-cli list prints it: text lines or JSON.
    std::string ListingText() const;
    std::string ListingJson() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// tovrel-cli info ARCHIVE ENTRY and info FILE: one entry, or a loose sprite
// or image, described as text or JSON. Raise ArchiveError, SpriteError or
// ImageError with the command line's explanation.
std::string DescribeEntry(const std::string& archive, const std::string& entry, bool json);
std::string DescribeFile(const std::string& file, bool json);

}  // namespace tovrel
