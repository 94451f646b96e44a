#include "def/framedecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/bytereader.h"
#include "common/exceptions.h"
#include "def/defformat.h"

namespace tovrel {

namespace df = defformat;

namespace {

// Where the runs of one row or block go. In plain mode image and mask are the
// same buffer; in mask mode they are the two halves of the decoding buffer.
struct RunTargets {
    uint8_t* image;
    uint8_t* mask;
    bool separate;
};

// Encoding 1: two-byte segments (code, count - 1) from pos until `width`
// pixels are covered. A run that passes the end of the row is cut there.
void DecodeWideSegments(const ByteReader& reader, int64_t pos, const RunTargets& at, int32_t width) {
    int32_t done = 0;
    while (done < width) {
        const std::span<const uint8_t> segment = reader.Bytes(pos, 2);
        const uint8_t code = segment[0];
        const int32_t count = segment[1] + 1;
        pos += 2;
        const int32_t written = std::min(count, width - done);
        if (code == df::kLiteralCode) {
            std::memcpy(at.image + done, reader.Bytes(pos, written).data(), static_cast<size_t>(written));
            pos += count;
        } else {
            std::memset(at.mask + done, code, static_cast<size_t>(written));
        }
        done += written;
    }
}

// Encodings 2 and 3: one-byte segments, code in the top 3 bits and count - 1
// in the low 5. In mask mode a fill of value 5 also lands in the image.
void DecodeSmallSegments(const ByteReader& reader, int64_t pos, const RunTargets& at, int32_t width) {
    constexpr uint8_t kImageFillValue = 5;
    int32_t done = 0;
    while (done < width) {
        const uint8_t segment = reader.U8(pos++);
        const uint8_t code = static_cast<uint8_t>(segment >> 5);
        const int32_t count = (segment & 0x1F) + 1;
        const int32_t written = std::min(count, width - done);
        if (code == df::kSmallLiteralCode) {
            std::memcpy(at.image + done, reader.Bytes(pos, written).data(), static_cast<size_t>(written));
            pos += count;
        } else {
            std::memset(at.mask + done, code, static_cast<size_t>(written));
            if (at.separate && code == kImageFillValue)
                std::memset(at.image + done, code, static_cast<size_t>(written));
        }
        done += written;
    }
}

RunTargets Advance(const RunTargets& at, int64_t pixels) {
    return RunTargets{at.image + pixels, at.mask + pixels, at.separate};
}

void DecodeEncoding1(const ByteReader& reader, int64_t base, const RunTargets& at, int32_t w, int32_t h) {
    for (int32_t row = 0; row < h; ++row) {
        const int64_t rowStart = base + reader.I32(base + int64_t{4} * row);
        DecodeWideSegments(reader, rowStart, Advance(at, int64_t{w} * row), w);
    }
}

void DecodeEncoding2(const ByteReader& reader, int64_t base, const RunTargets& at, int32_t w, int32_t h) {
    for (int32_t row = 0; row < h; ++row) {
        const int64_t rowStart = base + reader.U16(base + int64_t{2} * row);
        DecodeSmallSegments(reader, rowStart, Advance(at, int64_t{w} * row), w);
    }
}

// The blocks of 32 pixels cover the frame's pixels in order; with a width that
// is not a multiple of 32 the pixels beyond (w div 32) x h blocks stay as they are.
void DecodeEncoding3(const ByteReader& reader, int64_t base, const RunTargets& at, int32_t w, int32_t h) {
    const int64_t blocks = int64_t{w / df::kBlockWidth} * h;
    for (int64_t block = 0; block < blocks; ++block) {
        const int64_t blockStart = base + reader.U16(base + 2 * block);
        DecodeSmallSegments(reader, blockStart, Advance(at, block * df::kBlockWidth), df::kBlockWidth);
    }
}

// Width and height each within 0..kMaxFrameSide and their product within
// kMaxFramePixels; anything else cannot be a real frame.
void RequireSaneSize(int32_t width, int32_t height) {
    if (width < 0 || height < 0 || width > kMaxFrameSide || height > kMaxFrameSide) RaiseDefInvalid();
    if (int64_t{width} * height > kMaxFramePixels) RaiseDefInvalid();
}

// Reads the header and applies the short-header rule; returns the pixel base.
int64_t ReadFrameHeader(const ByteReader& reader, int64_t frame, TDefFrameHeader& header) {
    if (!reader.Holds(frame, df::kShortFrameHeaderSize)) RaiseDefInvalid();
    header.Unused = reader.I32(frame);
    header.Encoding = reader.I32(frame + df::kFrameEncodingOffset);
    if (header.Encoding < 0 || header.Encoding > 3) throw EAssertionFailed("kvdef", 436);
    header.FullWidth = reader.I32(frame + df::kFrameFullWidthOffset);
    header.FullHeight = reader.I32(frame + df::kFrameFullHeightOffset);
    header.FrameWidth = reader.I32(frame + df::kFrameWidthOffset);
    header.FrameHeight = reader.I32(frame + df::kFrameHeightOffset);
    // Encoding 1 with a frame larger than the full size both ways has only the
    // first 16 bytes of header: what stands in the size fields is its row table.
    if (header.Encoding == 1 && header.FrameWidth > header.FullWidth && header.FrameHeight > header.FullHeight) {
        header.FrameWidth = header.FullWidth;
        header.FrameHeight = header.FullHeight;
        header.LeftMargin = 0;
        header.TopMargin = 0;
        return frame + df::kShortFrameHeaderSize;
    }
    header.LeftMargin = reader.I32(frame + df::kFrameLeftMarginOffset);
    header.TopMargin = reader.I32(frame + df::kFrameTopMarginOffset);
    return frame + df::kFrameHeaderSize;
}

// Sizes the decoding buffer; its bytes are left as they are.
void SizeBuffer(RawBytes& buffer, int64_t size) {
    RaisingOutOfMemory([&] { buffer.Resize(static_cast<size_t>(size)); });
}

}  // namespace

TDefFrameHeader ReadDefFrameHeader(std::span<const uint8_t> data, int64_t frameOffset) {
    TDefFrameHeader header;
    ReadFrameHeader(ByteReader(data, RaiseDefInvalid), frameOffset, header);
    RequireSaneSize(header.FullWidth, header.FullHeight);
    RequireSaneSize(header.FrameWidth, header.FrameHeight);
    return header;
}

std::optional<TFullSize> PeekFullSize(std::span<const uint8_t> data, int64_t frameOffset) {
    try {
        TDefFrameHeader header;
        ReadFrameHeader(ByteReader(data, RaiseDefInvalid), frameOffset, header);
        RequireSaneSize(header.FullWidth, header.FullHeight);
        return TFullSize{header.FullWidth, header.FullHeight};
    } catch (const Exception&) {
        return std::nullopt;
    }
}

std::span<const uint8_t> TDecodedFrame::Pixels() const {
    if (!encoded_) return stored_;
    return std::span<const uint8_t>(buffer_.Data(), static_cast<size_t>(pixelCount_));
}

std::span<const uint8_t> TDecodedFrame::Mask() const {
    if (!encoded_) return {};
    return std::span<const uint8_t>(buffer_.Data() + (separateMask_ ? pixelCount_ : 0),
                                    static_cast<size_t>(pixelCount_));
}

TDecodedFrame DecodeFrame(std::span<const uint8_t> data, int64_t frameOffset, TDefFrameHeader& header,
                          bool MaskWanted) {
    TDecodedFrame frame;
    DecodeFrame(data, frameOffset, header, MaskWanted, frame);
    return frame;
}

void DecodeFrame(std::span<const uint8_t> data, int64_t frameOffset, TDefFrameHeader& header, bool MaskWanted,
                 TDecodedFrame& frame) {
    const ByteReader reader(data, RaiseDefInvalid);
    const int64_t base = ReadFrameHeader(reader, frameOffset, header);
    RequireSaneSize(header.FullWidth, header.FullHeight);
    RequireSaneSize(header.FrameWidth, header.FrameHeight);

    const int32_t w = header.FrameWidth;
    const int32_t h = header.FrameHeight;
    frame.pixelCount_ = int64_t{w} * h;
    frame.stored_ = {};
    frame.encoded_ = false;
    frame.separateMask_ = false;
    if (header.Encoding == 0) {
        frame.stored_ = reader.Bytes(base, frame.pixelCount_);
        return;
    }

    frame.encoded_ = true;
    frame.separateMask_ = MaskWanted;
    // One buffer per frame, reused from the frame before: the image, and in
    // mask mode the mask after it.
    SizeBuffer(frame.buffer_, MaskWanted ? 2 * frame.pixelCount_ : frame.pixelCount_);
    uint8_t* image = frame.buffer_.Data();
    uint8_t* mask = MaskWanted ? image + frame.pixelCount_ : image;
    if (frame.pixelCount_ == 0) return;  // nothing to decode, nothing is read
    if (MaskWanted) {
        std::memset(image, 0, static_cast<size_t>(frame.pixelCount_));
        std::memset(mask, 255, static_cast<size_t>(frame.pixelCount_));
    }

    const RunTargets at{image, mask, MaskWanted};
    switch (header.Encoding) {
        case 1: DecodeEncoding1(reader, base, at, w, h); break;
        case 2: DecodeEncoding2(reader, base, at, w, h); break;
        default: {
            DecodeEncoding3(reader, base, at, w, h);
            // Rows and blocks cover every pixel but, with a width that is not a
            // multiple of 32, the ones after the last whole block: they are 0.
            const int64_t covered = int64_t{w / df::kBlockWidth} * h * df::kBlockWidth;
            if (!MaskWanted && covered < frame.pixelCount_)
                std::memset(image + covered, 0, static_cast<size_t>(frame.pixelCount_ - covered));
            break;
        }
    }
}

}  // namespace tovrel
