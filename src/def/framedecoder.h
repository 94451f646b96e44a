// DecodeFrame: reads one DEF frame's header and turns its run-length encoded
// pixels into buffers of palette indices (image and, on request, mask).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/rawbytes.h"

namespace tovrel {

// The frame header as the caller keeps it; DecodeFrame applies the short-header
// rule to it, so FrameWidth, FrameHeight and the margins are the ones to use.
struct TDefFrameHeader {
    int32_t Unused = 0;
    int32_t Encoding = 0;
    int32_t FullWidth = 0;    // width of the bitmap the frame is drawn on
    int32_t FullHeight = 0;
    int32_t FrameWidth = 0;   // the stored pixel rectangle
    int32_t FrameHeight = 0;
    int32_t LeftMargin = 0;   // where the rectangle lies in the full bitmap
    int32_t TopMargin = 0;
};

// Sizes beyond these are refused as invalid data before anything is allocated:
// no sprite of the game comes near them (full frames are a few hundred pixels
// each way), and they keep every buffer below 64 MiB.
inline constexpr int32_t kMaxFrameSide = 1 << 15;
inline constexpr int64_t kMaxFramePixels = int64_t{1} << 26;

// What one sprite may make a run write: its frames' BMP files together stay
// within the larger of these two, 64 MiB or 1024 bytes for each byte of the
// sprite. Honest sprites stay far inside (a 40-frame animation of 640 x 480
// writes 12 MiB); a small file whose frame headers claim huge full sizes
// (8192 x 8192 from a 17-byte record) is refused before anything is written.
inline constexpr int64_t kMaxSpriteOutputBytes = int64_t{64} << 20;
inline constexpr int64_t kMaxSpriteOutputPerByte = 1024;

// The full size a frame is drawn at, as its header gives it (short-header
// rule applied), or nothing when the header cannot be read, names an unknown
// encoding or a size beyond the limits above: decoding then says why.
struct TFullSize {
    int32_t Width = 0;
    int32_t Height = 0;
};
std::optional<TFullSize> PeekFullSize(std::span<const uint8_t> data, int64_t frameOffset);

// The header of the frame at frameOffset as DecodeFrame reads it (short-header
// rule applied, sizes checked), without decoding its pixels; raises as
// DecodeFrame would.
TDefFrameHeader ReadDefFrameHeader(std::span<const uint8_t> data, int64_t frameOffset);

// The decoded pixels of one frame, FrameWidth x FrameHeight, row after row from
// the top without padding.
class TDecodedFrame {
public:
    // The image pixels, PixelCount() of them: the decoding buffer, or the
    // stored pixels for encoding 0.
    std::span<const uint8_t> Pixels() const;
    // The mask pixels, PixelCount() of them: the image buffer itself in plain
    // mode, the separate mask in mask mode; empty for encoding 0 (which has no
    // decoding buffer).
    std::span<const uint8_t> Mask() const;
    int64_t PixelCount() const { return pixelCount_; }

private:
    friend void DecodeFrame(std::span<const uint8_t>, int64_t, TDefFrameHeader&, bool, TDecodedFrame&);

    RawBytes buffer_;                    // image, followed by the mask in mask mode
    std::span<const uint8_t> stored_;    // encoding 0: the frame's own bytes
    int64_t pixelCount_ = 0;
    bool encoded_ = false;               // encodings 1 to 3
    bool separateMask_ = false;
};

// Decodes the frame that starts at frameOffset in data. MaskWanted selects mask
// mode: literal runs go to the image (initially 0), fill runs to the mask
// (initially 255), and in encodings 2 and 3 a fill of value 5 to both. In plain
// mode both runs go to one buffer, whose unreached pixels stay 0.
// Raises EAssertionFailed("kvdef", 436) for an unknown encoding, EDefInvalid for
// a frame that reads outside the data or has a negative or oversized size, and
// EOutOfMemory when the buffer cannot be had.
TDecodedFrame DecodeFrame(std::span<const uint8_t> data, int64_t frameOffset, TDefFrameHeader& header,
                          bool MaskWanted);
// The same into `into`, whose buffer is reused: a caller that decodes frame
// after frame allocates only when a frame is larger than all before it.
void DecodeFrame(std::span<const uint8_t> data, int64_t frameOffset, TDefFrameHeader& header, bool MaskWanted,
                 TDecodedFrame& into);

}  // namespace tovrel
