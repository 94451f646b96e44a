/*
 * Walks a sprite's tables from a forward-only stream, then picks out just the frame headers they
 * point to, so that it can be described without its pixel data being kept. ReadTables must come
 * first: it leaves the tables in prefix and the stream right after them. FrameHeaders goes on from
 * there, and its windows, keyed by offset, answer the lookups of DescribeSprite. An image needs
 * one short read of its head.
 */
#include "pack/entryheaders.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "common/bytearray.h"
#include "common/bytereader.h"
#include "def/defformat.h"
#include "def/kvdef.h"
#include "pack/entrystream.h"
#include "pack/packerror.h"

namespace tovrel {
namespace {

namespace df = defformat;

constexpr size_t kPassBlock = size_t{64} << 10;

// Reads the stream on until prefix holds its first end bytes (fewer when the
// contents end before).
void ReadUpTo(TEntryStream& stream, std::vector<uint8_t>& prefix, int64_t end) {
    // The end comes from counts in the data, so it is cut to the contents before the resize
    // allocates anything.
    end = std::min(end, stream.Size());
    const size_t held = prefix.size();
    if (end <= static_cast<int64_t>(held)) return;
    prefix.resize(static_cast<size_t>(end));
    const size_t got = stream.Read(std::span<uint8_t>(prefix).subspan(held));
    // After a short read prefix holds only bytes that were read, so its size stays equal to the
    // stream position.
    prefix.resize(held + got);
}

void RefuseCount(const std::string& name, int64_t count, const char* what) {
    throw EPackError("sprite \"" + name + "\" claims " + std::to_string(count) + " " + what + ", more than " +
                     std::to_string(kMaxDescribedFrames) + ": it cannot be described");
}

// Reads the header and the group tables into prefix, walking them as the
// sprite reader does; what it finds amiss is left for that reader to refuse.
void ReadTables(TEntryStream& stream, std::vector<uint8_t>& prefix, const std::string& name) {
    ReadUpTo(stream, prefix, df::kHeaderSize);
    if (prefix.size() < static_cast<size_t>(df::kHeaderSize)) return;
    // Each call makes a new reader, because ReadUpTo resizes prefix and may move its bytes.
    const auto reader = [&prefix] { return ByteReader(prefix, RaiseDefInvalid); };
    const int64_t groups = reader().I32(df::kGroupCountOffset);
    if (groups < 0) return;
    if (groups > kMaxDescribedFrames) RefuseCount(name, groups, "groups");
    int64_t position = df::kHeaderSize;
    int64_t frames = 0;
    for (int64_t g = 0; g < groups; ++g) {
        ReadUpTo(stream, prefix, position + df::kGroupRecordSize);
        if (!reader().Holds(position, df::kGroupRecordSize)) return;
        const int64_t n = reader().I32(position + df::kGroupFrameCountOffset);
        if (n < 0) return;
        frames += n;
        // Checked group by group before the names and offsets are read, so a huge count costs no
        // memory and the sum cannot overflow.
        if (frames > kMaxDescribedFrames) RefuseCount(name, frames, "frames");
        position += df::kGroupRecordSize + (df::kFrameNameSize + df::kFrameOffsetSize) * n;
        ReadUpTo(stream, prefix, position);
    }
}

// The bytes at each offset, up to a frame header's length: from the tables
// where they lie there, the rest read on through the stream.
std::map<int64_t, std::vector<uint8_t>> FrameHeaders(TEntryStream& stream, const std::vector<uint8_t>& prefix,
                                                     const std::vector<int64_t>& offsets) {
    std::map<int64_t, std::vector<uint8_t>> windows;
    for (const int64_t offset : offsets) {
        if (offset < 0 || offset >= stream.Size()) continue;
        const int64_t end = std::min(offset + df::kFrameHeaderSize, stream.Size());
        // Frames at the same offset share one window, and the map keeps the windows in ascending
        // order for the pass below.
        std::vector<uint8_t>& window = windows[offset];
        window.assign(static_cast<size_t>(end - offset), 0);
        for (int64_t at = offset; at < std::min<int64_t>(end, static_cast<int64_t>(prefix.size())); ++at)
            window[static_cast<size_t>(at - offset)] = prefix[static_cast<size_t>(at)];
    }
    // The pass stops at the end of the last window; when the tables already cover them all,
    // nothing more is read.
    int64_t reach = 0;
    for (const auto& [offset, window] : windows) reach = std::max(reach, offset + static_cast<int64_t>(window.size()));
    std::vector<uint8_t> block;
    auto first = windows.begin();
    while (stream.Position() < reach) {
        const int64_t start = stream.Position();
        block.resize(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kPassBlock), reach - start)));
        block.resize(stream.Read(block));
        if (block.empty()) break;
        const int64_t end = start + static_cast<int64_t>(block.size());
        while (first != windows.end() && first->first + static_cast<int64_t>(first->second.size()) <= start) ++first;
        // A header may straddle two blocks and is then filled in two parts: with a block covering
        // 100 to 65636, a 32-byte header at 65620 gets 16 bytes from it and 16 from the next.
        for (auto w = first; w != windows.end() && w->first < end; ++w)
            for (int64_t at = std::max(start, w->first); at < std::min<int64_t>(end, w->first + w->second.size()); ++at)
                w->second[static_cast<size_t>(at - w->first)] = block[static_cast<size_t>(at - start)];
    }
    return windows;
}

}  // namespace

TSpriteManifest DescribeSpriteHeaders(TEntryStream& stream, const std::string& name) {
    std::vector<uint8_t> prefix;
    ReadTables(stream, prefix, name);
    TKvDefWrapper sprite{TByteDynArray(prefix)};
    std::vector<int64_t> offsets;
    for (int32_t f = 0; f < sprite.FramesCount(); ++f) offsets.push_back(sprite.FrameOffset(f));
    const std::map<int64_t, std::vector<uint8_t>> windows = FrameHeaders(stream, prefix, offsets);
    return DescribeSprite(sprite, name, [&windows](int64_t offset) {
        // An offset outside the contents has no window, and an empty span is given for it.
        const auto found = windows.find(offset);
        return found == windows.end() ? std::span<const uint8_t>() : std::span<const uint8_t>(found->second);
    });
}

TLodImageShape ReadImageShape(TEntryStream& stream) {
    std::array<uint8_t, 12> head{};
    // Contents shorter than 12 bytes give a shorter span, so the zero fill of head is not taken
    // for data.
    const size_t got = stream.Read(head);
    return LodImageShape(std::span<const uint8_t>(head.data(), got), stream.Size());
}

}  // namespace tovrel
