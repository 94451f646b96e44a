/*
 * Hands out an entry's contents strictly forward, cut to the declared size, through one Read for
 * stored and compressed data alike. Stored bytes are fetched straight into the caller's buffer;
 * compressed ones pass through block_ and the inflater, whose state carries over from one call to
 * the next. position_ counts contents given out and consumed_ counts file bytes taken in, so for
 * compressed data the two advance separately.
 */
#include "pack/entrystream.h"

#include <algorithm>

#include "common/kvsysutils.h"
#include "pack/packerror.h"
#include "pack/rawarchive.h"

namespace tovrel {
namespace {

constexpr int64_t kInputBlock = int64_t{64} << 10;

// How far a reader of the entry may go: a stored entry's size (checked
// against the file); a compressed entry's stream ends by itself, so the rest
// of the file bounds it (measuring the stream first would inflate it twice).
int64_t StreamBound(TRawArchive& archive, size_t index) {
    if (archive.Entries().at(index).Compressed == 0) return archive.StoredLength(index);
    return archive.BytesFromOffset(index);
}

}  // namespace

TEntryStream::TEntryStream(TRawArchive& archive, size_t index)
    : TEntryStream("archive \"" + PathForMessage(archive.FileName()) + "\" entry \"" +
                       LodEntryName(archive.Entries().at(index)) + "\"",
                   [&archive](int64_t offset, std::span<uint8_t> into) { archive.ReadStored(offset, into); },
                   archive.Entries().at(index).Offset, StreamBound(archive, index), archive.Entries().at(index).Size,
                   archive.Entries().at(index).Compressed != 0) {}

// A negative size becomes 0, so that Read returns 0 at once and does not call read.
TEntryStream::TEntryStream(std::string what, TReadStored read, int64_t offset, int64_t storedLength, int64_t size,
                           bool compressed)
    : what_(std::move(what)),
      read_(std::move(read)),
      offset_(offset),
      storedLength_(storedLength),
      size_(std::max<int64_t>(size, 0)),
      compressed_(compressed) {
    if (compressed_) inflater_ = std::make_unique<ZInflater>();
}

TEntryStream::~TEntryStream() = default;

void TEntryStream::Damaged(const std::string& why) const {
    throw EPackError(what_ + " " + why + ": the archive is damaged; replace or remove that entry");
}

size_t TEntryStream::Read(std::span<uint8_t> into) {
    // The declared size caps the output even when the compressed stream would yield more: with 30
    // bytes left, a request for 100 gets 30.
    const auto wanted = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(into.size()), size_ - position_));
    if (wanted == 0) return 0;
    if (!compressed_) {
        // Checked before reading, so a stored entry cut short raises without giving part of the
        // request.
        if (position_ + static_cast<int64_t>(wanted) > storedLength_)
            Damaged("runs past the end of the file after " + std::to_string(storedLength_) + " of its " +
                    std::to_string(size_) + " bytes");
        read_(offset_ + position_, into.first(wanted));
        position_ += static_cast<int64_t>(wanted);
        return wanted;
    }
    size_t filled = 0;
    while (filled < wanted) {
        // A new block is fetched only when the last one is used up, since refilling block_
        // overwrites it.
        if (inflater_->InputLeft() == 0) {
            const int64_t next = std::min(kInputBlock, storedLength_ - consumed_);
            if (next <= 0)
                Damaged("ends after " + std::to_string(position_ + static_cast<int64_t>(filled)) + " of its " +
                        std::to_string(size_) + " bytes");
            block_.resize(static_cast<size_t>(next));
            read_(offset_ + consumed_, block_);
            consumed_ += next;
            inflater_->SetInput(block_.data(), block_.size());
        }
        size_t produced = 0;
        const ZInflater::Result result = inflater_->Inflate(into.data() + filled, wanted - filled, &produced);
        filled += produced;
        // Asking for input while some is left means the inflater is stuck; without this test the
        // loop could repeat the same call forever.
        if (result == ZInflater::Result::Damaged ||
            (result == ZInflater::Result::NeedInput && inflater_->InputLeft() > 0))
            Damaged("holds a damaged compressed stream");
        // The end of the stream is accepted only when it completes the request.
        if (result == ZInflater::Result::StreamEnd && filled < wanted)
            Damaged("ends after " + std::to_string(position_ + static_cast<int64_t>(filled)) + " of its " +
                    std::to_string(size_) + " bytes");
    }
    position_ += static_cast<int64_t>(filled);
    return filled;
}

}  // namespace tovrel
