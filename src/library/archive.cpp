// The archive face over the listing of tovrel-cli list (pack/inventory) and
// the entry stream of tovrel-cli extract (pack/entrystream).
#include "tovrel/archive.h"

#include <algorithm>

#include "common/cp1252.h"
#include "common/kvsysutils.h"
#include "library/translated.h"
#include "pack/entrystream.h"
#include "pack/inventory.h"
#include "pack/rawarchive.h"

namespace tovrel {

// The listing and the entries run in parallel: one index means the same entry in both, and it is
// also the index given to the entry stream, so neither may be sorted or filtered alone.
struct Archive::State {
    std::string path;
    std::vector<TArchiveListing> listing;
    std::vector<ArchiveEntry> entries;
    std::optional<TRawArchive> raw;  // opened at the first read
};

namespace {

// Bytes asked of the stream at a time, and the most reserved ahead of what
// arrives: an index that claims a huge size costs only what the file holds.
constexpr size_t kReadBlock = size_t{1} << 16;
constexpr int64_t kMaxReservedAhead = int64_t{16} << 20;

}  // namespace

Archive::Archive(const std::string& path) : state_(std::make_unique<State>()) {
    state_->path = path;
    state_->listing = library::Translated<ArchiveError>([&] { return ListArchive(path); });
    state_->entries.reserve(state_->listing.size());
    for (const TArchiveListing& e : state_->listing)
        state_->entries.push_back({e.Name, Cp1252ToUtf8(e.Name), e.Kind, e.Size, e.Stored, e.Compressed});
}

// The destructor and the moves are defaulted here because State is a complete type only in this
// file. An archive that was moved from has no state left, so it may only be destroyed or assigned
// to.
Archive::~Archive() = default;
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;

const std::string& Archive::Path() const { return state_->path; }
const std::vector<ArchiveEntry>& Archive::Entries() const { return state_->entries; }

// FindEntry answers with a negative number when no entry matches; that becomes an empty optional,
// so a caller never gets an index that Read would refuse.
std::optional<size_t> Archive::Find(std::string_view name) const {
    const int64_t found = FindEntry(state_->listing, std::string(name));
    if (found < 0) return std::nullopt;
    return static_cast<size_t>(found);
}

std::vector<uint8_t> Archive::Read(size_t index) {
    if (index >= state_->entries.size())
        throw ArchiveError("archive \"" + PathForMessage(state_->path) + "\" has no entry number " +
                           std::to_string(index) + ": it holds " + std::to_string(state_->entries.size()));
    return library::Translated<ArchiveError>([&] {
        // One opened archive serves each later read until Close drops it.
        if (!state_->raw) state_->raw.emplace(state_->path);
        TEntryStream stream(*state_->raw, index);
        std::vector<uint8_t> bytes;
        const int64_t size = stream.Size();
        // The size comes from the archive, so it is only a hint here: a claimed 100 MiB reserves
        // 16 MiB, and a negative size reserves nothing and skips the loop.
        bytes.reserve(static_cast<size_t>(std::clamp<int64_t>(size, 0, kMaxReservedAhead)));
        // The buffer grows by a block, is filled, then is cut back to what arrived. An entry of
        // 150000 bytes takes blocks of 65536, 65536 and 18928 when each read is full. A read of
        // nothing ends the loop, which would otherwise never finish.
        while (static_cast<int64_t>(bytes.size()) < size) {
            const size_t had = bytes.size();
            bytes.resize(had + static_cast<size_t>(std::min<int64_t>(kReadBlock, size - static_cast<int64_t>(had))));
            const size_t got = stream.Read(std::span<uint8_t>(bytes.data() + had, bytes.size() - had));
            bytes.resize(had + got);
            if (got == 0) break;
        }
        return bytes;
    });
}

std::vector<uint8_t> Archive::Read(std::string_view name) {
    const std::optional<size_t> index = Find(name);
    if (!index)
        throw EntryNotFoundError("archive \"" + PathForMessage(state_->path) + "\" holds no entry \"" +
                                 std::string(name) + "\": tovrel-cli list ARCHIVE names its entries");
    return Read(*index);
}

// Only the opened archive is let go: the listing stays usable, and a later Read opens the file
// again by its path.
void Archive::Close() { state_->raw.reset(); }

std::string Archive::ListingText() const { return tovrel::ListingText(state_->listing); }
std::string Archive::ListingJson() const { return tovrel::ListingJson(state_->path, state_->listing); }

std::string DescribeEntry(const std::string& archive, const std::string& entry, bool json) {
    return library::Translated<ArchiveError>([&] { return EntryInfo(archive, entry, json); });
}

std::string DescribeFile(const std::string& file, bool json) {
    return library::Translated<ArchiveError>([&] { return FileInfo(file, json); });
}

}  // namespace tovrel
