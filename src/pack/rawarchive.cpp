#include "pack/rawarchive.h"

#include <algorithm>
#include <cstring>

#include "common/bytereader.h"
#include "common/kvsysutils.h"
#include "common/rawbytes.h"
#include "pack/packerror.h"

namespace tovrel {
namespace {

constexpr int64_t kEntrySize = 32;

}  // namespace

void TRawArchive::Refuse(const std::string& why) const {
    throw EPackError("archive \"" + PathForMessage(fileName_) + "\" " + why);
}

TRawArchive::TRawArchive(std::string fileName) : fileName_(std::move(fileName)) {
    file_ = platform::CreateFile(fileName_, platform::kGenericRead, platform::kFileShareRead,
                                 platform::Disposition::OpenExisting);
    if (!file_.Valid()) Refuse("cannot be opened (" + LastOSErrorText() + ")");
    length_ = file_.Length();
    if (length_ < 0) Refuse("cannot be read (" + LastOSErrorText() + ")");
    if (length_ < kHeadSize) Refuse("is no LOD archive: it holds " + std::to_string(length_) + " bytes, fewer than its head");
    ReadStored(0, head_);
    const int32_t count = ByteReader(head_, RaiseStreamReadError).I32(8);
    if (count < 0 || kHeadSize + int64_t{count} * kEntrySize > length_)
        Refuse("is no LOD archive: its head counts " + std::to_string(count) + " entries, which the file cannot hold");

    RawBytes index;
    index.Resize(static_cast<size_t>(count * kEntrySize));
    ReadStored(kHeadSize, std::span<uint8_t>(index.Data(), index.Size()));
    const ByteReader reader(std::span<const uint8_t>(index.Data(), index.Size()), RaiseStreamReadError);
    entries_.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        TLodEntry& entry = entries_[static_cast<size_t>(i)];
        const int64_t at = i * kEntrySize;
        std::memcpy(entry.Name.data(), reader.Bytes(at, 16).data(), 16);
        entry.Offset = reader.I32(at + 16);
        entry.Size = reader.I32(at + 20);
        entry.Unused = reader.I32(at + 24);
        entry.Compressed = reader.I32(at + 28);
        dataStarts_.push_back(entry.Offset);
    }
    std::sort(dataStarts_.begin(), dataStarts_.end());
    dataStarts_.erase(std::unique(dataStarts_.begin(), dataStarts_.end()), dataStarts_.end());
}

int64_t TRawArchive::StoredLength(size_t i) const {
    const TLodEntry& entry = entries_.at(i);
    const std::string name = "entry \"" + LodEntryName(entry) + "\" ";
    if (entry.Offset < 0 || entry.Offset > length_ || entry.Size < 0)
        Refuse(name + "lies outside the file (offset " + std::to_string(entry.Offset) + ", size " +
               std::to_string(entry.Size) + "): the archive is damaged; remove that entry");
    if (entry.Compressed == 0) {
        if (entry.Size > length_ - entry.Offset)
            Refuse(name + "runs past the end of the file: the archive is cut short; replace or remove that entry");
        return entry.Size;
    }
    const auto next = std::upper_bound(dataStarts_.begin(), dataStarts_.end(), int64_t{entry.Offset});
    return (next == dataStarts_.end() ? length_ : *next) - entry.Offset;
}

void TRawArchive::ReadStored(int64_t offset, std::span<uint8_t> into) {
    const auto count = static_cast<int64_t>(into.size());
    if (count == 0) return;
    if (!file_.Seek(offset)) Refuse("cannot be read (" + LastOSErrorText() + ")");
    const int64_t got = file_.Read(into.data(), count);
    if (got < 0) Refuse("cannot be read (" + LastOSErrorText() + ")");
    if (got != count) Refuse("ends before byte " + std::to_string(offset + count) + ": it is cut short");
}

}  // namespace tovrel
