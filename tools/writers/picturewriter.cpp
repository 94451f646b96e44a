/*
 * Encodes raw samples as complete BMP or PNG files in memory, with options that select the
 * variant. Input rows run from the top with one byte per sample, whatever depth the file stores.
 * The BMP path builds its pixel data first, because the headers state its size, and then puts
 * headers and palette in front. The PNG path packs and filters the rows of each pass into one
 * stream, compresses that and wraps it in chunks.
 */
#include "writers/picturewriter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/zlibstream.h"

namespace tovrel::writers {
namespace {

void Le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

void Be32(std::vector<uint8_t>& out, uint32_t value) {
    for (int k = 3; k >= 0; --k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

// One row of 8-bit indices as RLE8: runs of two or more as pairs, other
// stretches of three or more as absolute runs (padded to an even length),
// single pixels as runs of one; the row ends with (0, 0).
void AppendRle8Row(std::vector<uint8_t>& out, const uint8_t* row, int32_t width) {
    // For example, the row 5 5 5 7 8 9 9 becomes (3, 5), (1, 7), (1, 8), (2, 9), (0, 0).
    int32_t x = 0;
    while (x < width) {
        int32_t run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
        if (run >= 2) {
            out.insert(out.end(), {static_cast<uint8_t>(run), row[x]});
            x += run;
            continue;
        }
        int32_t literal = 1;
        // The stretch stops before a pixel that equals its right neighbour, so the next turn can
        // store that pair as a run.
        while (x + literal < width && literal < 255 &&
               !(x + literal + 1 < width && row[x + literal] == row[x + literal + 1]))
            ++literal;
        // After a zero byte, RLE8 reads 0, 1 and 2 as end of row, end of bitmap and a position
        // jump, so an absolute run needs at least three pixels.
        if (literal < 3) {
            for (int32_t k = 0; k < literal; ++k) out.insert(out.end(), {1, row[x + k]});
        } else {
            out.insert(out.end(), {0, static_cast<uint8_t>(literal)});
            out.insert(out.end(), row + x, row + x + literal);
            if (literal & 1) out.push_back(0);
        }
        x += literal;
    }
    out.insert(out.end(), {0, 0});
}

// The length counts the data alone, while the checksum covers the type and the data; hence the
// joined copy.
void Chunk(std::vector<uint8_t>& out, const char* type, std::span<const uint8_t> data) {
    Be32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Be32(out, Crc32(0, typed));
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 10, b = 20, c =
// 12 the estimate is 18, the distances are 8, 2 and 6, and the result is 20.
uint8_t PaethOf(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

std::vector<uint8_t> WriteBmp(int32_t width, int32_t height, std::span<const uint8_t> pixels,
                              std::span<const uint8_t> palette, const BmpOptions& o) {
    if (o.Rle8 && (o.Bits != 8 || o.TopDown)) throw std::invalid_argument("RLE8 is 8 bits, bottom-up");
    const bool indexed = o.Bits <= 8;
    const int channels = o.Bits == 32 ? 4 : 3;
    // Zero asks for the full palette of the depth, such as 16 colours at 4 bits. Above 8 bits
    // there is none.
    const int colours = indexed ? (o.PaletteColours == 0 ? 1 << o.Bits : o.PaletteColours) : 0;
    const int colourBytes = o.CoreHeader ? 3 : 4;
    // The core header wins over the masks, here and in the fields written below.
    const uint32_t headerSize = o.CoreHeader ? 12 : o.Masks ? 124 : 40;
    const uint32_t pixelsAt = 14 + headerSize + static_cast<uint32_t>(colours * colourBytes);
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits take 15 bytes and are stored in
    // 16.
    const int64_t stride = (int64_t{width} * o.Bits + 31) / 32 * 4;

    std::vector<uint8_t> data;
    for (int32_t k = 0; k < height; ++k) {
        const int32_t y = o.TopDown ? k : height - 1 - k;  // the row stored k-th
        const uint8_t* row = pixels.data() + int64_t{y} * width * (indexed ? 1 : channels);
        if (o.Rle8) {
            AppendRle8Row(data, row, width);
            continue;
        }
        // The zeros serve as row padding and as the start value for the bits combined by |= below.
        std::vector<uint8_t> stored(static_cast<size_t>(stride), 0);
        for (int32_t x = 0; x < width; ++x) {
            if (!indexed) {
                // blue, green, red (and the fourth byte)
                for (int c = 0; c < 3; ++c) stored[static_cast<size_t>(channels * x + c)] = row[channels * x + 2 - c];
                if (channels == 4) stored[static_cast<size_t>(4 * x + 3)] = row[4 * x + 3];
            } else {
                const int perByte = 8 / o.Bits;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0. An index must fit in the depth, or it spills into its left neighbour.
                const int shift = 8 - o.Bits * (1 + x % perByte);
                stored[static_cast<size_t>(x / perByte)] |= static_cast<uint8_t>(row[x] << shift);
            }
        }
        data.insert(data.end(), stored.begin(), stored.end());
    }
    // End of bitmap, after the last row's own end mark.
    if (o.Rle8) data.insert(data.end(), {0, 1});

    std::vector<uint8_t> out = {'B', 'M'};
    Le(out, pixelsAt + static_cast<uint32_t>(data.size()), 4);
    Le(out, 0, 4);
    Le(out, pixelsAt, 4);
    Le(out, headerSize, 4);
    if (o.CoreHeader) {
        Le(out, static_cast<uint32_t>(width), 2);
        Le(out, static_cast<uint32_t>(height), 2);
        Le(out, 1, 2);
        Le(out, static_cast<uint32_t>(o.Bits), 2);
    } else {
        Le(out, static_cast<uint32_t>(width), 4);
        // A negative height tells readers that the rows start from the top.
        Le(out, static_cast<uint32_t>(o.TopDown ? -height : height), 4);
        Le(out, 1, 2);
        Le(out, static_cast<uint32_t>(o.Bits), 2);
        // Compression field: 1 is RLE8, 3 announces channel masks, 0 is plain pixels.
        Le(out, o.Rle8 ? 1 : o.Masks ? 3 : 0, 4);
        Le(out, static_cast<uint32_t>(data.size()), 4);
        Le(out, 2835, 4);
        Le(out, 2835, 4);
        Le(out, static_cast<uint32_t>(o.PaletteColours == 0 ? 0 : colours), 4);
        Le(out, 0, 4);
        if (o.Masks) {
            for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Le(out, mask, 4);
            Le(out, 0x73524742, 4);  // "sRGB"
            // The 40 header bytes, four masks and colour space word make 60, which leaves 64 to
            // reach 124.
            out.resize(out.size() + 124 - 60, 0);  // the end points, gammas, intent and profile: none
        }
    }
    for (int i = 0; i < colours; ++i) {
        out.insert(out.end(), {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i]});
        if (!o.CoreHeader) out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> WritePng(int32_t width, int32_t height, std::span<const uint8_t> samples,
                              std::span<const uint8_t> palette, const PngOptions& o) {
    const int channels = o.ColourType == 2 ? 3 : o.ColourType == 4 ? 2 : o.ColourType == 6 ? 4 : 1;
    // The distance in bytes to the same sample of the pixel on the left, for the filters. It is 6
    // for 16-bit RGB, and at least 1 where several pixels share a byte.
    const int64_t bpp = std::max<int64_t>(1, channels * o.Depth / 8);
    // The passes: the whole picture, or Adam7's seven (x0, y0, dx, dy).
    std::vector<std::array<int32_t, 4>> passes = {{0, 0, 1, 1}};
    if (o.Interlaced)
        passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<uint8_t> raw;
    int32_t stored = 0;  // rows written, for the filter of each
    for (const auto& [x0, y0, dx, dy] : passes) {
        // Rounds up, so a partly covered step still gives a pixel: in the second Adam7 pass a
        // width of 5 yields one column and a width of 4 none.
        const int32_t pw = width > x0 ? (width - x0 + dx - 1) / dx : 0;
        const int32_t ph = height > y0 ? (height - y0 + dy - 1) / dy : 0;
        // An empty pass must add nothing to the stream, not even filter bytes.
        if (o.Interlaced && (pw == 0 || ph == 0)) continue;
        const int64_t rowBytes = (int64_t{pw} * channels * o.Depth + 7) / 8;
        // Each pass is filtered as a picture of its own, so its first row sees zeros above it.
        std::vector<uint8_t> previous(static_cast<size_t>(rowBytes), 0);
        for (int32_t r = 0; r < ph; ++r, ++stored) {
            std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
            const int32_t y = y0 + r * dy;
            for (int32_t i = 0; i < pw; ++i) {
                const uint8_t* in = samples.data() + (int64_t{y} * width + x0 + int64_t{i} * dx) * channels;
                for (int c = 0; c < channels; ++c) {
                    const int64_t s = int64_t{i} * channels + c;
                    if (o.Depth == 16) {
                        // The sample becomes the high byte; the low byte repeats it, changed by
                        // the XOR option.
                        row[static_cast<size_t>(2 * s)] = in[c];
                        row[static_cast<size_t>(2 * s + 1)] = static_cast<uint8_t>(in[c] ^ o.LowByteXor);
                    } else if (o.Depth == 8) {
                        row[static_cast<size_t>(s)] = in[c];
                    } else {
                        const int perByte = 8 / o.Depth;
                        row[static_cast<size_t>(s / perByte)] |=
                            static_cast<uint8_t>(in[c] << (8 - o.Depth * (1 + s % perByte)));
                    }
                }
            }
            // Filter 5 is no PNG filter type; it cycles through types 0 to 4 by row, and the count
            // carries on across passes.
            const int filter = o.Filter == 5 ? stored % 5 : o.Filter;
            raw.push_back(static_cast<uint8_t>(filter));
            for (int64_t x = 0; x < rowBytes; ++x) {
                const int a = x >= bpp ? row[static_cast<size_t>(x - bpp)] : 0;
                const int b = previous[static_cast<size_t>(x)];
                const int c = x >= bpp ? previous[static_cast<size_t>(x - bpp)] : 0;
                const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? PaethOf(a, b, c) : 0;
                // The difference wraps modulo 256, as PNG filters require: 3 - 5 is stored as 254.
                raw.push_back(static_cast<uint8_t>(row[static_cast<size_t>(x)] - predicted));
            }
            // Prediction works on unfiltered bytes, so the packed row is kept rather than what
            // went into the stream.
            previous = row;
        }
    }
    const std::vector<uint8_t> packed = ZlibCompress(raw);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    Be32(header, static_cast<uint32_t>(width));
    Be32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {static_cast<uint8_t>(o.Depth), static_cast<uint8_t>(o.ColourType), 0, 0,
                                 static_cast<uint8_t>(o.Interlaced ? 1 : 0)});
    Chunk(out, "IHDR", header);
    // PNG requires the palette before the transparency chunk, and both before the image data.
    if (!palette.empty()) Chunk(out, "PLTE", palette);
    if (!o.Trns.empty()) Chunk(out, "tRNS", o.Trns);
    const size_t pieces = static_cast<size_t>(std::max(1, o.IdatPieces));
    for (size_t k = 0; k < pieces; ++k) {
        // Cuts the one compressed stream into adjoining ranges: 10 bytes in 3 pieces give 0-3, 3-6
        // and 6-10. With more pieces than bytes, some chunks are empty.
        const size_t from = packed.size() * k / pieces;
        const size_t to = packed.size() * (k + 1) / pieces;
        Chunk(out, "IDAT", std::span<const uint8_t>(packed.data() + from, to - from));
    }
    Chunk(out, "IEND", {});
    return out;
}

}  // namespace tovrel::writers
