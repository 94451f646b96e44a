// Writes BMP and PNG files in the variants paint programs make, for the
// tests of the picture readers: BMP of 1, 4, 8, 24 or 32 bits, bottom-up or
// top-down, RLE8, with the old 12-byte header or the 124-byte one with
// colour masks; PNG of every colour type at 8 and 16 bits, indexed and grey
// at 1 to 8 bits, interlaced or not, any row filter, the image data split
// into several chunks, a tRNS chunk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovrel::writers {

struct BmpOptions {
    int Bits = 8;              // 1, 4, 8 (palette), 24 or 32
    bool TopDown = false;      // a negative height
    bool Rle8 = false;         // 8 bits, bottom-up only
    bool CoreHeader = false;   // the 12-byte header with 3-byte colours
    int PaletteColours = 256;  // colours written (0: all the bits allow, as biClrUsed 0 says)
    bool Masks = false;        // 32 bits: the 124-byte header with its colour masks (BI_BITFIELDS)
};

// pixels: rows from the top; one index a pixel, red, green, blue for 24
// bits, red, green, blue and a fourth byte (alpha) for 32. palette: red, green, blue triplets (at least PaletteColours).
std::vector<uint8_t> WriteBmp(int32_t width, int32_t height, std::span<const uint8_t> pixels,
                              std::span<const uint8_t> palette, const BmpOptions& options = {});

struct PngOptions {
    int ColourType = 3;  // 0 grey, 2 RGB, 3 indexed, 4 grey + alpha, 6 RGBA
    int Depth = 8;       // 1, 2, 4 or 8 for indexed and grey; 8 or 16 otherwise
    int Filter = 0;      // 0 to 4 for every row; 5: each row the next of the five in turn
    int IdatPieces = 1;  // the image data cut into this many IDAT chunks
    std::vector<uint8_t> Trns;  // the tRNS chunk's bytes, when not empty
    bool Interlaced = false;  // Adam7
    // 16 bits: each sample s is written as s * 257 (high byte = low byte),
    // or with this xor-ed into its low byte.
    uint8_t LowByteXor = 0;
};

// samples: rows from the top, one byte a sample (an index, a grey, grey and
// alpha, red green blue, or red green blue alpha). palette: red, green, blue
// triplets, written as PLTE when not empty.
std::vector<uint8_t> WritePng(int32_t width, int32_t height, std::span<const uint8_t> samples,
                              std::span<const uint8_t> palette, const PngOptions& options = {});

}  // namespace tovrel::writers
