#include "lod/lod.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/bytereader.h"
#include "common/exceptions.h"
#include "common/kvsysutils.h"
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
platform::FileHandle OpenArchive(const std::string& fileName) {
    platform::FileHandle file = platform::CreateFile(
        fileName, platform::kGenericRead, platform::kFileShareRead | platform::kFileShareWrite,
        platform::Disposition::OpenExisting);
    if (!file.Valid()) {
        const int code = platform::LastOSError();
        throw EFOpenError(PathForMessage(fileName), platform::OSErrorText(code));
    }
    return file;
}

// Reads Size stored bytes; data cut short by the end of the file leave zeros,
// a read the OS fails is an error.
void ReadStored(platform::FileHandle& file, std::vector<uint8_t>& out) {
    if (!out.empty() && file.Read(out.data(), static_cast<int64_t>(out.size())) < 0) RaiseStreamReadError();
}

// Inflates from the file into out until it is full, the stream ends or the
// file runs out; a damaged stream raises with what came out so far kept.
void Inflate(platform::FileHandle& file, std::vector<uint8_t>& out) {
    ZInflater inflater;
    std::vector<uint8_t> block(static_cast<size_t>(kInflateBlock));
    size_t filled = 0;
    while (filled < out.size()) {
        if (inflater.InputLeft() == 0) {
            const int64_t got = file.Read(block.data(), kInflateBlock);
            if (got < 0) RaiseStreamReadError();
            if (got == 0) return;  // the file ended first: the rest stays zero
            inflater.SetInput(block.data(), static_cast<size_t>(got));
        }
        size_t produced = 0;
        const auto result = inflater.Inflate(out.data() + filled, out.size() - filled, &produced);
        filled += produced;
        switch (result) {
            case ZInflater::Result::Progress: break;
            case ZInflater::Result::StreamEnd: return;  // the stream ended early: the rest stays zero
            case ZInflater::Result::NeedInput:
                if (inflater.InputLeft() != 0) throw ECompressionError();
                break;
            case ZInflater::Result::Damaged: throw ECompressionError();
        }
    }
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
    std::vector<uint8_t> raw(static_cast<size_t>(indexBytes));
    if (indexBytes != 0 && file.Read(raw.data(), indexBytes) != indexBytes) RaiseStreamReadError();

    const ByteReader index(raw, RaiseStreamReadError);
    std::vector<TLodEntry> entries(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = i * TLOD::kEntrySize;
        TLodEntry& entry = entries[static_cast<size_t>(i)];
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

void TLOD::ExtractFile(int64_t i, const std::string& saveName) {
    if (i < 0 || i >= Count()) throw ELodException("List index out of bounds (" + std::to_string(i) + ")");
    const TLodEntry& entry = entries_[static_cast<size_t>(i)];
    platform::FileHandle file = OpenArchive(FileName);

    Buffer = TByteDynArray();  // let go of the old buffer before the new one is made
    if (entry.Size < 0) throw ERangeError();
    if (entry.Size > kMaxEntrySize) throw EOutOfMemory();
    std::vector<uint8_t> contents;
    RaisingOutOfMemory([&] { contents.resize(static_cast<size_t>(entry.Size)); });

    // An offset the file cannot seek to yields no data: the buffer stays zero.
    const bool positioned = entry.Offset >= 0 && file.Seek(entry.Offset);
    try {
        if (positioned) {
            if (entry.Compressed != 0)
                Inflate(file, contents);
            else
                ReadStored(file, contents);
        }
    } catch (...) {
        Buffer = TByteDynArray(std::move(contents));  // what was inflated before the damage stays
        throw;
    }
    Buffer = TByteDynArray(std::move(contents));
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
