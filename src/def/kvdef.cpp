// The container: header, group records and their tables, flat frame numbering.
#include "def/kvdef.h"

#include <algorithm>
#include <limits>

#include "common/bytereader.h"
#include "common/exceptions.h"
#include "def/defformat.h"
#include "def/framedecoder.h"

namespace tovrel {
namespace {

// The headers and palette of an 8-bit BMP file.
constexpr int64_t kBmp8Overhead = 14 + 40 + 4 * 256;

}  // namespace

namespace df = defformat;

// The groups follow the header one after the other, each a 16-byte record and
// then n names and n offsets. Every record and table must lie inside the data;
// counts are taken as signed and a negative one is invalid, so no position can
// run backwards or overflow (64-bit positions, bounded by the data's length).
// Of data whose end the archive did not hold (zeros in its place), the tables
// may reach only kMaxUnheldTableBytes into those zeros: each group and frame
// claimed costs at least its record or table entries, so a count that needs
// more is refused before anything is allocated or walked.
TKvDefWrapper::TKvDefWrapper(const TByteDynArray& data, int64_t heldBytes) : data_(data) {
    const ByteReader reader(data_.Span(), RaiseDefInvalid);
    const int64_t length = reader.Size();
    if (length < df::kHeaderSize) RaiseDefInvalid();
    const int64_t held = heldBytes >= 0 ? std::min(heldBytes, length) : length;
    const int64_t tablesEnd = std::min(length, held + kMaxUnheldTableBytes);
    const int64_t groupCount = reader.I32(df::kGroupCountOffset);
    // Each group needs at least its record: a count beyond that cannot fit and
    // is refused before the group tables are allocated.
    if (groupCount < 0 || groupCount > (tablesEnd - df::kHeaderSize) / df::kGroupRecordSize) RaiseDefInvalid();
    groups_.reserve(static_cast<size_t>(groupCount));
    groupNames_.reserve(static_cast<size_t>(groupCount));
    groupOffsets_.reserve(static_cast<size_t>(groupCount));

    int64_t position = df::kHeaderSize;
    int64_t frames = 0;
    for (int64_t g = 0; g < groupCount; ++g) {
        groups_.push_back(position);
        position += df::kGroupRecordSize;
        if (position > tablesEnd) RaiseDefInvalid();
        const int64_t n = reader.I32(groups_.back() + df::kGroupFrameCountOffset);
        if (n < 0) RaiseDefInvalid();
        groupNames_.push_back(position);
        position += df::kFrameNameSize * n;
        groupOffsets_.push_back(position);
        position += df::kFrameOffsetSize * n;
        // Positions only grow, so checking each group's tables at once refuses
        // exactly the files that a later record or the end would refuse.
        if (position > tablesEnd) RaiseDefInvalid();
        frames += n;
    }
    if (frames > std::numeric_limits<int32_t>::max()) RaiseDefInvalid();
    framesCount_ = static_cast<int32_t>(frames);
}

TKvDefWrapper::~TKvDefWrapper() = default;

void TKvDefWrapper::BuildFrameOffsets() {
    if (!frameOffsets_.empty()) return;
    const ByteReader reader(data_.Span(), RaiseDefInvalid);
    frameOffsets_.reserve(static_cast<size_t>(framesCount_));
    frameGroups_.reserve(static_cast<size_t>(framesCount_));
    for (size_t g = 0; g < groups_.size(); ++g) {
        const int32_t n = reader.I32(groups_[g] + df::kGroupFrameCountOffset);
        for (int32_t k = 0; k < n; ++k) {
            frameOffsets_.push_back(reader.I32(groupOffsets_[g] + df::kFrameOffsetSize * k));
            frameGroups_.push_back(static_cast<int32_t>(g));
        }
    }
}

void TKvDefWrapper::BuildFrameNames() {
    if (!frameNames_.empty()) return;
    const ByteReader reader(data_.Span(), RaiseDefInvalid);
    frameNames_.reserve(static_cast<size_t>(framesCount_));
    for (size_t g = 0; g < groups_.size(); ++g) {
        const int32_t n = reader.I32(groups_[g] + df::kGroupFrameCountOffset);
        for (int32_t k = 0; k < n; ++k) frameNames_.push_back(groupNames_[g] + df::kFrameNameSize * k);
    }
}

int32_t TKvDefWrapper::GroupFramesCount(int32_t group) const {
    if (group < 0 || group >= GroupsCount()) throw ERangeError();
    return ByteReader(data_.Span(), RaiseDefInvalid).I32(groups_[static_cast<size_t>(group)] + df::kGroupFrameCountOffset);
}

int32_t TKvDefWrapper::GroupNumber(int32_t group) const {
    if (group < 0 || group >= GroupsCount()) throw ERangeError();
    return ByteReader(data_.Span(), RaiseDefInvalid).I32(groups_[static_cast<size_t>(group)]);
}

std::array<int32_t, 4> TKvDefWrapper::GroupRecord(int32_t group) const {
    if (group < 0 || group >= GroupsCount()) throw ERangeError();
    const ByteReader reader(data_.Span(), RaiseDefInvalid);
    const int64_t at = groups_[static_cast<size_t>(group)];
    return {reader.I32(at), reader.I32(at + 4), reader.I32(at + 8), reader.I32(at + 12)};
}

int32_t TKvDefWrapper::GroupOfFrame(int32_t index) {
    CheckIndex(index);
    BuildFrameOffsets();
    return frameGroups_[static_cast<size_t>(index)];
}

TDefFrameHeader TKvDefWrapper::FrameHeader(int32_t index) {
    return ReadDefFrameHeader(data_.Span(), FrameOffset(index));
}

int64_t TKvDefWrapper::FrameOffset(int32_t index) {
    CheckIndex(index);
    BuildFrameOffsets();
    return frameOffsets_[static_cast<size_t>(index)];
}

void TKvDefWrapper::RequireBoundedOutput(int64_t heldBytes) {
    // An 8-bit BMP file: file and information headers, 256 colours, rows of whole words.
    RequireBoundedOutput(heldBytes, [](int64_t w, int64_t h) { return kBmp8Overhead + (w + 3) / 4 * 4 * h; }, 0);
}

void TKvDefWrapper::RequireBoundedOutput(int64_t heldBytes, const std::function<int64_t(int64_t, int64_t)>& frameBytes,
                                         int64_t moreBytes) {
    const int64_t held = heldBytes >= 0 ? std::min(heldBytes, static_cast<int64_t>(data_.Size()))
                                        : static_cast<int64_t>(data_.Size());
    const int64_t limit = std::max(kMaxSpriteOutputBytes, kMaxSpriteOutputPerByte * held);
    // Every frame's file costs at least its headers: a count past the limit
    // is refused before any table of the frames is built.
    if (moreBytes > limit || int64_t{framesCount_} * std::min(kBmp8Overhead, frameBytes(0, 0)) > limit)
        RaiseDefInvalid();
    int64_t total = moreBytes;
    for (int32_t f = 0; f < framesCount_; ++f) {
        const std::optional<TFullSize> size = PeekFullSize(data_.Span(), FrameOffset(f));
        if (!size) continue;
        total += frameBytes(size->Width, size->Height);  // each term below 2^33
        if (total > limit) RaiseDefInvalid();
    }
}

void TKvDefWrapper::CheckIndex(int32_t index) const {
    if (index < 0 || index >= framesCount_) throw ERangeError();
}

std::string TKvDefWrapper::GetFrameName(int32_t index) {
    CheckIndex(index);
    BuildFrameNames();
    const ByteReader reader(data_.Span(), RaiseDefInvalid);
    const std::span<const uint8_t> name = reader.Bytes(frameNames_[static_cast<size_t>(index)], df::kFrameNameSize);
    size_t length = 0;
    while (length < name.size() && name[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(name.data()), length);
}

}  // namespace tovrel
