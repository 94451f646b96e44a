/*
 * Loads a LOD archive's head and index once, in the constructor, and then works out how many
 * stored bytes an entry takes. ClaimedLength answers from the loaded index alone, while
 * StoredLength checks the entry against the file length and, for a compressed one, has
 * StreamLength inflate it to find where it ends. File contents are read through ReadStored, which
 * seeks before it reads, so calls need no particular order. Inflater, buffers and found lengths
 * are shared members without a lock, so one object serves one thread at a time.
 */
#include "pack/rawarchive.h"

#include <algorithm>
#include <cstring>

#include "common/bytereader.h"
#include "common/kvsysutils.h"
#include "common/rawbytes.h"
#include "pack/packerror.h"

namespace tovrel {
namespace {

// 16 bytes of name and four 32-bit fields: 16 + 4 * 4.
constexpr int64_t kEntrySize = 32;
// A compressed entry is read in blocks of this size while its stream's end
// is sought, and inflated into a sink of this size.
constexpr size_t kStreamBlock = size_t{1} << 16;

}  // namespace

// Callers put LastOSErrorText() into the argument, so the OS error is taken before anything here
// can change it.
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
    // Worked out in 64 bits, where even the largest count cannot overflow. Three entries need 92 +
    // 3 * 32 = 188 bytes. Passing this test also bounds the allocations below by the file's
    // length.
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
    }
    // Runs parallel to entries_. The mark is -1 because 0 is a real answer, that of an empty
    // entry.
    storedLengths_.assign(entries_.size(), -1);
    for (const TLodEntry& entry : entries_) dataStarts_.push_back(entry.Offset);
    // Sorted for the binary search in ClaimedLength, which needs this order.
    std::sort(dataStarts_.begin(), dataStarts_.end());
    dataStarts_.erase(std::unique(dataStarts_.begin(), dataStarts_.end()), dataStarts_.end());
}

int64_t TRawArchive::StoredLength(size_t i) {
    const TLodEntry& entry = entries_.at(i);
    if (storedLengths_[i] >= 0) return storedLengths_[i];
    const std::string name = "entry \"" + LodEntryName(entry) + "\" ";
    int64_t stored = 0;
    // Tested before the offset, so an empty entry with a wild offset is accepted and not refused
    // as lying outside the file.
    if (entry.Size == 0) {
        stored = 0;  // the reader takes nothing, wherever the offset points
    } else if (entry.Offset < 0 || entry.Offset > length_ || entry.Size < 0) {
        Refuse(name + "lies outside the file (offset " + std::to_string(entry.Offset) + ", size " +
               std::to_string(entry.Size) + "): the archive is damaged; remove that entry (--remove)");
    } else if (entry.Compressed == 0) {
        // The offset is known to be within 0..length_ here, so the difference is not negative.
        // With 1000 bytes in the file and an offset of 900, a size of 100 passes and 101 is
        // refused.
        if (entry.Size > length_ - entry.Offset)
            Refuse(name + "runs past the end of the file: the archive is cut short; replace or remove that entry "
                          "(--replace, --remove)");
        stored = entry.Size;
    } else {
        stored = StreamLength(i);
    }
    // Reached only on success: a refused entry stays at -1 and is examined again on the next call.
    storedLengths_[i] = stored;
    return stored;
}

int64_t TRawArchive::BytesFromOffset(size_t i) const {
    const TLodEntry& entry = entries_.at(i);
    if (entry.Offset < 0 || entry.Offset > length_) return 0;
    return length_ - entry.Offset;
}

int64_t TRawArchive::ClaimedLength(size_t i) const {
    const TLodEntry& entry = entries_.at(i);
    const int64_t held = BytesFromOffset(i);
    if (entry.Size <= 0 || held == 0) return 0;
    if (entry.Compressed == 0) return std::min<int64_t>(entry.Size, held);
    if (entry.Unused > 0 && entry.Unused <= held) return entry.Unused;
    // upper_bound looks for a start strictly greater, so entries sharing an offset do not get a
    // length of 0. With starts 100 and 300, an entry at 100 claims 200 bytes. The last one runs to
    // the file's end, and a next start beyond that end is cut back to it.
    const auto next = std::upper_bound(dataStarts_.begin(), dataStarts_.end(), int64_t{entry.Offset});
    return std::min<int64_t>(next == dataStarts_.end() ? length_ : *next, length_) - entry.Offset;
}

int64_t TRawArchive::StreamLength(size_t i) {
    const TLodEntry& entry = entries_[i];
    const std::string name = "entry \"" + LodEntryName(entry) + "\" ";
    if (!inflater_) inflater_.emplace();
    // The inflater is kept from entry to entry, so the state of the stream before must go first.
    inflater_->Reset();
    input_.resize(kStreamBlock);
    sink_.resize(kStreamBlock);
    const int64_t size = entry.Size;
    int64_t read = 0;  // bytes of the stream handed to the inflater
    int64_t out = 0;   // bytes it gave
    for (;;) {
        if (inflater_->InputLeft() == 0) {
            // Limited by the file's end, not by the index's stored-length field. With 100000 bytes
            // after the offset the pieces are 65536, then 34464, then 0, which means the file ran
            // out before the stream did.
            const int64_t piece = std::min<int64_t>(static_cast<int64_t>(kStreamBlock), length_ - entry.Offset - read);
            if (piece == 0)
                Refuse(name + "has a compressed stream that runs past the end of the file: the archive is cut short; "
                              "replace or remove that entry (--replace, --remove)");
            ReadStored(entry.Offset + read, std::span<uint8_t>(input_.data(), static_cast<size_t>(piece)));
            inflater_->SetInput(input_.data(), static_cast<size_t>(piece));
            read += piece;
        }
        // Room for one byte past the size: a stream that gives it is refused.
        const auto room = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kStreamBlock), size + 1 - out));
        size_t produced = 0;
        const ZInflater::Result result = inflater_->Inflate(sink_.data(), room, &produced);
        out += static_cast<int64_t>(produced);
        if (out > size)
            Refuse(name + "has compressed data that give more than its size of " + std::to_string(size) +
                   " bytes: the archive is damaged; replace or remove that entry (--replace, --remove)");
        switch (result) {
            // The last block usually reaches past the stream, so what the inflater left untouched
            // is taken off: 65536 bytes read with 1000 left over make a stream of 64536.
            case ZInflater::Result::StreamEnd:
                // A stream that ends short of the size is copied whole: it reads back as it did.
                return read - static_cast<int64_t>(inflater_->InputLeft());
            case ZInflater::Result::Progress: break;
            case ZInflater::Result::NeedInput:
                // With the input used up, the next turn of the loop fetches more. Asking for input
                // while some is left cannot be satisfied, so that counts as damage.
                if (inflater_->InputLeft() == 0) break;
                [[fallthrough]];
            case ZInflater::Result::Damaged:
                Refuse(name + "has damaged compressed data: its end cannot be found; replace or remove that "
                              "entry (--replace, --remove)");
        }
    }
}

void TRawArchive::ReadStored(int64_t offset, std::span<uint8_t> into) {
    const auto count = static_cast<int64_t>(into.size());
    // An archive of no entries asks for an empty index, which needs neither seek nor read.
    if (count == 0) return;
    if (!file_.Seek(offset)) Refuse("cannot be read (" + LastOSErrorText() + ")");
    const int64_t got = file_.Read(into.data(), count);
    if (got < 0) Refuse("cannot be read (" + LastOSErrorText() + ")");
    // A short read is an error, so callers can rely on the whole span being filled.
    if (got != count) Refuse("ends before byte " + std::to_string(offset + count) + ": it is cut short");
}

}  // namespace tovrel
