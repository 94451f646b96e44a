// DEF frames from palette indices: the frame header and the pixels in one
// of the four encodings. Indices 0 to 7, the special colours the game draws
// as background, shadows and selection, are always stored as fill runs in
// encodings 1 to 3, as the game's own sprites store them (encodings 2 and 3
// have fill codes for 0 to 6 only: 7 is stored as a literal there); other
// indices as literal runs, or in encoding 1 as fill runs where that is
// shorter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovrel {

struct TFrameToEncode {
    int32_t Encoding = 1;  // 0 to 3
    int32_t FullWidth = 0;
    int32_t FullHeight = 0;
    int32_t Width = 0;     // the stored rectangle
    int32_t Height = 0;
    int32_t LeftMargin = 0;
    int32_t TopMargin = 0;
    // Encoding 1 only: the 16-byte header, for a rectangle that is the full
    // size at 0, 0.
    bool ShortHeader = false;
    std::span<const uint8_t> Pixels;  // Width x Height indices, rows from the top
};

// The encoded frame, header included; or why the encoding cannot hold it
// (encoding 3: a width that is not a multiple of 32; encodings 2 and 3: data
// past their 16-bit offsets; encoding 1: a rectangle larger than the full
// size both ways, which reads as a short header).
struct TEncodedFrame {
    std::vector<uint8_t> Bytes;
    std::string CannotHold;  // empty when Bytes hold the frame
};

TEncodedFrame EncodeFrame(const TFrameToEncode& frame);

}  // namespace tovrel
