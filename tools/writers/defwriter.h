// Writes DEF sprites: header with palette, groups with frame names and offset
// tables, and frames in any of the four encodings, run-length encoded from a
// picture of palette indices. Used by the tests, the demo and the benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovrel::writers {

// One frame: a picture of Width x Height palette indices (rows from the top)
// drawn at the margins of a FullWidth x FullHeight bitmap.
struct DefFrame {
    std::string Name;             // at most 13 bytes; 13 are stored without a terminator
    int32_t Encoding = 1;         // 0 to 3
    int32_t FullWidth = 0;
    int32_t FullHeight = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t LeftMargin = 0;
    int32_t TopMargin = 0;
    std::vector<uint8_t> Pixels;  // Width x Height indices
    // Encoding 1 only: the 16-byte header, which states only the full size; the
    // picture is then the full size (Width = FullWidth, Height = FullHeight) at 0, 0.
    bool ShortHeader = false;
    // When not empty, these bytes are stored as the frame instead of encoding
    // the fields above (hand-made or damaged frames for tests).
    std::vector<uint8_t> RawBytes;
    // When 0 or more, the frame stores no data of its own: its offset is that
    // of the earlier frame with this flat number (animations that repeat a
    // picture share it).
    int32_t SharesDataOf = -1;
};

struct DefGroup {
    int32_t Type = 0;             // the word before the frame count (not read by the reader)
    std::vector<DefFrame> Frames;
};

struct DefSprite {
    int32_t Type = 0x43;          // the three leading words, not read by the reader
    int32_t Width = 0;
    int32_t Height = 0;
    std::array<uint8_t, 768> Palette{};  // 256 red, green, blue triplets
    std::vector<DefGroup> Groups;
};

// A frame of encoding `encoding` whose width x height picture (rows from the
// top) lies at left, top of a fullWidth x fullHeight bitmap.
inline DefFrame PlacedFrame(std::string name, int32_t encoding, int32_t fullWidth, int32_t fullHeight, int32_t width,
                            int32_t height, int32_t left, int32_t top, std::vector<uint8_t> pixels) {
    DefFrame f;
    f.Name = std::move(name);
    f.Encoding = encoding;
    f.FullWidth = fullWidth;
    f.FullHeight = fullHeight;
    f.Width = width;
    f.Height = height;
    f.LeftMargin = left;
    f.TopMargin = top;
    f.Pixels = std::move(pixels);
    return f;
}

// The whole DEF file: groups in order, every frame's data after the last table.
// Raises std::invalid_argument for a frame that cannot be written as asked
// (see EncodeDefFrame).
std::vector<uint8_t> WriteDef(const DefSprite& sprite);

// The bytes of one frame, header included. Raises std::invalid_argument for
// an unknown encoding, a pixel count that is not Width x Height, a negative
// size, a short header outside encoding 1, an encoding 3 width that is not a
// multiple of 32, or 16-bit row/block offsets that overflow (encodings 2, 3).
std::vector<uint8_t> EncodeDefFrame(const DefFrame& frame);

// A palette whose entry i is (i, 255 - i, i * 7 mod 256): every entry distinct.
std::array<uint8_t, 768> TestPalette();

}  // namespace tovrel::writers
