#include "lod/lod.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <span>

#include "common/bytereader.h"
#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "common/rawbytes.h"
#include "common/zlibstream.h"
#include "platform/asciicase.h"
#include "platform/files.h"

namespace tovrel {
namespace {

// Compressed data are read in blocks of this size.
constexpr int64_t kInflateBlock = 8192;
// Entries larger than this are refused before allocating.
constexpr int64_t kMaxEntrySize = int64_t{1} << 30;

// Opens the archive for reading, letting others read and write it meanwhile.
// With a path cache, the path is looked up as it was the time before; when
// that fails, it is looked up afresh (the archive may have moved meanwhile).
platform::FileHandle OpenArchive(const std::string& fileName, std::optional<platform::PathCache>* paths = nullptr) {
    auto open = [&fileName](platform::PathCache& cache) {
        return cache.CreateFile(fileName, platform::kGenericRead, platform::kFileShareRead | platform::kFileShareWrite,
                                platform::Disposition::OpenExisting);
    };
    platform::FileHandle file;
    if (paths && *paths) file = open(**paths);
    if (!file.Valid()) {
        platform::PathCache fresh;
        platform::PathCache& cache = paths ? paths->emplace() : fresh;
        file = open(cache);
    }
    if (!file.Valid()) {
        const int code = platform::LastOSError();
        throw EFOpenError(PathForMessage(fileName), platform::OSErrorText(code));
    }
    return file;
}

// The bytes of extracted entries, lent to Buffer. Memory that was never
// written is zero (it comes from calloc, and the OS hands out large blocks
// as zero pages only when they are first touched), so an entry that claims
// far more than the archive holds costs only what was really read; the
// bytes written for an earlier, longer entry are zeroed again where the
// next entry ends early.
class EntryStore {
public:
    explicit EntryStore(size_t capacity)
        : bytes_(static_cast<uint8_t*>(std::calloc(capacity == 0 ? 1 : capacity, 1))), capacity_(capacity) {
        if (!bytes_) throw std::bad_alloc();
    }

    uint8_t* Data() { return bytes_.get(); }
    size_t Capacity() const { return capacity_; }

    // An entry of `size` bytes got its first `written` bytes: the rest of it
    // becomes zero, and only what earlier entries wrote needs clearing.
    void ZeroTail(size_t written, size_t size) {
        if (dirty_ > written) std::memset(bytes_.get() + written, 0, std::min(dirty_, size) - written);
        dirty_ = dirty_ > size ? dirty_ : written;
    }
    // Bytes up to `end` may have been written by a read that failed.
    void MayHaveWritten(size_t end) { dirty_ = std::max(dirty_, end); }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> bytes_;
    size_t capacity_;
    size_t dirty_ = 0;  // every byte from here on is zero
};

// Reads up to size stored bytes; returns how many came. Data cut short by the
// end of the file leave the rest to be zero; a read the OS fails is an error.
size_t ReadStored(platform::FileHandle& file, EntryStore& store, size_t size, int64_t offset) {
    if (size == 0) return 0;
    const int64_t got = file.Read(store.Data(), static_cast<int64_t>(size));
    if (got >= 0) return static_cast<size_t>(got);
    // A read cannot have written more than the file holds after the offset.
    const int64_t available = file.Length() - offset;
    store.MayHaveWritten(static_cast<size_t>(std::clamp<int64_t>(available, 0, static_cast<int64_t>(size))));
    RaiseStreamReadError();
}

// Inflates from the file into out until size bytes came, the stream ends or
// the file runs out; `filled` counts what came out, also when a damaged
// stream raises. True when the stream itself ended before size bytes.
bool Inflate(platform::FileHandle& file, ZInflater& inflater, std::span<uint8_t> block, uint8_t* out, size_t size,
             size_t& filled) {
    inflater.Reset();
    filled = 0;
    while (filled < size) {
        if (inflater.InputLeft() == 0) {
            const int64_t got = file.Read(block.data(), static_cast<int64_t>(block.size()));
            if (got < 0) RaiseStreamReadError();
            if (got == 0) return false;  // the file ended first: the rest stays zero
            inflater.SetInput(block.data(), static_cast<size_t>(got));
        }
        size_t produced = 0;
        const auto result = inflater.Inflate(out + filled, size - filled, &produced);
        filled += produced;
        switch (result) {
            case ZInflater::Result::Progress: break;
            case ZInflater::Result::StreamEnd: return filled < size;  // ended early: the rest stays zero
            case ZInflater::Result::NeedInput:
                if (inflater.InputLeft() != 0) throw ECompressionError();
                break;
            case ZInflater::Result::Damaged: throw ECompressionError();
        }
    }
    return false;
}

// The header and the index: a count the file cannot hold is refused before
// anything is allocated for it.
std::vector<TLodEntry> ReadEntries(platform::FileHandle& file, std::array<uint8_t, 12>& header) {
    if (file.Read(header.data(), static_cast<int64_t>(header.size())) != static_cast<int64_t>(header.size()))
        RaiseStreamReadError();
    const int32_t count = ByteReader(header, RaiseStreamReadError).I32(8);
    const int64_t length = file.Length();
    if (count < 0 || length < 0 || TLOD::kIndexOffset + int64_t{count} * TLOD::kEntrySize > length)
        RaiseStreamReadError();
    if (!file.Seek(TLOD::kIndexOffset)) RaiseStreamReadError();

    const int64_t indexBytes = int64_t{count} * TLOD::kEntrySize;
    RawBytes raw;  // read whole, so not cleared first
    raw.Resize(static_cast<size_t>(indexBytes));
    if (indexBytes != 0 && file.Read(raw.Data(), indexBytes) != indexBytes) RaiseStreamReadError();

    const ByteReader index(std::span<const uint8_t>(raw.Data(), raw.Size()), RaiseStreamReadError);
    std::vector<TLodEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = i * TLOD::kEntrySize;
        TLodEntry& entry = entries.emplace_back();
        const auto name = index.Bytes(at, 16);
        std::memcpy(entry.Name.data(), name.data(), 16);
        entry.Offset = index.I32(at + 16);
        entry.Size = index.I32(at + 20);
        entry.Unused = index.I32(at + 24);
        entry.Compressed = index.I32(at + 28);
    }
    return entries;
}

}  // namespace

std::string LodEntryName(const TLodEntry& entry) {
    const auto end = std::find(entry.Name.begin(), entry.Name.end(), '\0');
    return std::string(entry.Name.begin(), end);
}

bool TLOD::Open() {
    try {
        ReadIndex();
        return true;
    } catch (...) {
        return false;
    }
}

void TLOD::ReadIndex() {
    entries_.clear();
    platform::FileHandle file = OpenArchive(FileName);
    RaisingOutOfMemory([&] { entries_ = ReadEntries(file, header_); });
}

const TLodEntry& TLOD::Entry(int64_t i) const {
    if (i < 0 || i >= Count()) throw ERangeError();
    return entries_[static_cast<size_t>(i)];
}

int32_t TLOD::CompareLodName(const std::array<char, 16>& entryName, const std::string& key) {
    if (key.empty() || key[0] == '\0') return -1;
    for (size_t i = 0;; ++i) {
        const uint8_t a = i < entryName.size() ? FoldAscii(static_cast<uint8_t>(entryName[i])) : 0;
        const uint8_t b = i < key.size() ? FoldAscii(static_cast<uint8_t>(key[i])) : 0;
        if (a != b) return int32_t{a} - int32_t{b};
        if (a == 0) return 0;
    }
}

int32_t TLOD::FindFile(const std::string& name) const {
    int64_t lo = 0;
    int64_t hi = int64_t{Count()} - 1;
    bool found = false;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        const int32_t c = CompareLodName(entries_[static_cast<size_t>(mid)].Name, name);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                lo = mid;
            }
        }
    }
    return found ? static_cast<int32_t>(lo) : static_cast<int32_t>(~lo);
}

class TLOD::Scratch {
public:
    ZInflater& Inflater() {
        if (!inflater_) inflater_.emplace();
        return *inflater_;
    }
    std::span<uint8_t> Block() { return block_; }
    std::optional<platform::PathCache>& Paths() { return paths_; }

    // A store for an entry of `size` bytes: the last one again when nobody
    // else holds it and it is large enough, otherwise a new one (growing by
    // at least half, so that entries of rising sizes reallocate seldom).
    const std::shared_ptr<EntryStore>& Store(size_t size) {
        const bool mine = store_ && store_.use_count() == 1;
        if (!mine || store_->Capacity() < size) {
            const size_t grown = mine ? std::min(store_->Capacity() / 2 * 3, static_cast<size_t>(kMaxEntrySize)) : 0;
            store_.reset();
            store_ = std::make_shared<EntryStore>(std::max(size, grown));
        }
        return store_;
    }

private:
    std::optional<ZInflater> inflater_;
    std::array<uint8_t, kInflateBlock> block_;
    std::shared_ptr<EntryStore> store_;
    std::optional<platform::PathCache> paths_;  // how the archive's name was found
};

TLOD::Scratch& TLOD::ScratchSlot::Get() {
    if (!scratch_) scratch_ = std::make_shared<Scratch>();
    return *scratch_;
}

void TLOD::ExtractFile(int64_t i, const std::string& saveName) {
    if (i < 0 || i >= Count()) throw ELodException("List index out of bounds (" + std::to_string(i) + ")");
    const TLodEntry& entry = entries_[static_cast<size_t>(i)];
    Scratch& scratch = scratch_.Get();
    platform::FileHandle file = OpenArchive(FileName, &scratch.Paths());

    Buffer = TByteDynArray();  // let go of the old buffer before the new one is made
    shortfall_ = Shortfall{};
    if (entry.Size < 0) throw ERangeError();
    if (entry.Size > kMaxEntrySize) throw EOutOfMemory();
    const auto size = static_cast<size_t>(entry.Size);
    const std::shared_ptr<EntryStore> store = RaisingOutOfMemory([&] { return scratch.Store(size); });

    // An offset the file cannot seek to yields no data: the buffer stays zero.
    const bool positioned = entry.Offset >= 0 && file.Seek(entry.Offset);
    size_t filled = 0;
    bool streamEnded = false;
    auto publish = [&] {
        store->ZeroTail(filled, size);
        Buffer = TByteDynArray(store, std::span<const uint8_t>(store->Data(), size));
    };
    try {
        if (positioned) {
            if (entry.Compressed != 0)
                streamEnded = Inflate(file, scratch.Inflater(), scratch.Block(), store->Data(), size, filled);
            else
                filled = ReadStored(file, *store, size, entry.Offset);
        }
    } catch (...) {
        publish();  // what was inflated before the damage stays
        throw;
    }
    publish();
    shortfall_ = Shortfall{static_cast<int64_t>(size - filled), streamEnded};
    file.Close();
    if (!saveName.empty()) SaveBufferToFile(saveName, Buffer);
}

void TLOD::ExtractFileByName(const std::string& name, const std::string& saveName) {
    const int32_t found = FindFile(name);
    if (found < 0) {
        // The reader reports a missing name as the entry number 65535 - p (p the insertion point).
        const int64_t insertion = ~int64_t{found};
        throw ELodException("List index out of bounds (" + std::to_string(65535 - insertion) + ")");
    }
    ExtractFile(found, saveName);
}

}  // namespace tovrel
