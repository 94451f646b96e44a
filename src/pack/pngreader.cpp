#include "pack/pngreader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/bytereader.h"
#include "common/rawbytes.h"
#include "common/zlibstream.h"

namespace tovrel {
namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Colour types: bit 1 colour, bit 2 alpha, 3 a palette.
constexpr int kGrey = 0;
constexpr int kRgb = 2;
constexpr int kIndexed = 3;
constexpr int kGreyAlpha = 4;
constexpr int kRgba = 6;
// deflate makes at most 1032 bytes of 1 (a run of one value); an image that
// claims more rows than its data could give is refused before its rows are
// allocated.
constexpr int64_t kDeflateMostPerByte = 1032;
constexpr int64_t kDeflateFreeBytes = 1024;

uint32_t Be32(const ByteReader& r, int64_t at) {
    const std::span<const uint8_t> b = r.Bytes(at, 4);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}
uint16_t Be16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

struct Header {
    int64_t width = 0;
    int64_t height = 0;
    int depth = 0;
    int colourType = 0;
    int Samples() const {
        switch (colourType) {
            case kRgb: return 3;
            case kGreyAlpha: return 2;
            case kRgba: return 4;
            default: return 1;
        }
    }
    int64_t RowBytes() const { return (width * Samples() * depth + 7) / 8; }
};

// What the chunks hold.
struct Chunks {
    Header header;
    std::array<uint8_t, 768> palette{};
    int32_t paletteColours = 0;
    std::array<uint8_t, 256> alpha{};       // tRNS of an indexed image
    std::optional<std::array<uint16_t, 3>> key;  // tRNS of grey or RGB: the one transparent colour
    std::vector<std::span<const uint8_t>> data;  // the IDAT chunks in order
    int64_t dataBytes = 0;
};

void ReadHeader(std::span<const uint8_t> d, Header& h) {
    if (d.size() != 13) throw EPictureInvalid("has an IHDR chunk of " + std::to_string(d.size()) + " bytes, not 13");
    const ByteReader r(d, RaisePictureCut);
    h.width = Be32(r, 0);
    h.height = Be32(r, 4);
    h.depth = d[8];
    h.colourType = d[9];
    if (d[10] != 0 || d[11] != 0) throw EPictureInvalid("uses a compression or filter method PNG does not define");
    if (d[12] != 0) throw EPictureInvalid("is interlaced: save it without interlacing");
    RequirePictureSize(h.width, h.height);
    const bool indexedDepth = h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8;
    const bool known = h.colourType == kIndexed ? indexedDepth
                       : h.colourType == kGrey || h.colourType == kRgb || h.colourType == kGreyAlpha ||
                               h.colourType == kRgba
                           ? h.depth == 8 || h.depth == 16
                           : false;
    if (!known)
        throw EPictureInvalid("has colour type " + std::to_string(h.colourType) + " at " + std::to_string(h.depth) +
                              " bits, which PNG does not define");
    if (h.depth == 16) throw EPictureInvalid("has 16 bits a sample: save it with 8");
    if (h.colourType == kGrey && h.depth != 8) throw EPictureInvalid("is grey at fewer than 8 bits: save it with 8");
}

Chunks ReadChunks(std::span<const uint8_t> file) {
    const ByteReader r(file, RaisePictureCut);
    Chunks c;
    c.alpha.fill(255);
    bool headerSeen = false;
    for (int64_t pos = static_cast<int64_t>(kSignature.size());;) {
        const int64_t length = Be32(r, pos);
        if (length > (int64_t{1} << 31) - 1) throw EPictureInvalid("has a chunk longer than PNG allows");
        const std::span<const uint8_t> typed = r.Bytes(pos + 4, 4 + length);  // type and data, which the CRC covers
        const std::string type(typed.begin(), typed.begin() + 4);
        const std::span<const uint8_t> d = typed.subspan(4);
        if (Be32(r, pos + 8 + length) != Crc32(0, typed))
            throw EPictureInvalid("has a damaged " + type + " chunk (its CRC does not match)");
        pos += 12 + length;
        if (!headerSeen && type != "IHDR") throw EPictureInvalid("does not begin with its IHDR chunk");
        if (type == "IHDR") {
            if (headerSeen) throw EPictureInvalid("has two IHDR chunks");
            ReadHeader(d, c.header);
            headerSeen = true;
        } else if (type == "PLTE") {
            if (d.size() % 3 != 0 || d.size() > 768) throw EPictureInvalid("has a PLTE chunk of " + std::to_string(d.size()) + " bytes");
            std::copy(d.begin(), d.end(), c.palette.begin());
            c.paletteColours = static_cast<int32_t>(d.size() / 3);
        } else if (type == "tRNS") {
            if (c.header.colourType == kIndexed) {
                if (d.size() > 256) throw EPictureInvalid("has a tRNS chunk of more than 256 values");
                std::copy(d.begin(), d.end(), c.alpha.begin());
            } else if (c.header.colourType == kGrey && d.size() == 2) {
                c.key = std::array<uint16_t, 3>{Be16(d, 0), Be16(d, 0), Be16(d, 0)};
            } else if (c.header.colourType == kRgb && d.size() == 6) {
                c.key = std::array<uint16_t, 3>{Be16(d, 0), Be16(d, 2), Be16(d, 4)};
            }
        } else if (type == "IDAT") {
            c.data.push_back(d);
            c.dataBytes += length;
        } else if (type == "IEND") {
            break;
        } else if ((typed[0] & 0x20) == 0) {
            throw EPictureInvalid("has a chunk " + type + " that must be understood and is not");
        }
    }
    if (c.data.empty()) throw EPictureInvalid("has no image data (IDAT chunk)");
    if (c.header.colourType == kIndexed && c.paletteColours == 0) throw EPictureInvalid("is indexed but has no palette");
    return c;
}

// The rows as stored: a filter byte, then RowBytes() bytes, row after row.
RawBytes Inflated(const Chunks& c) {
    const Header& h = c.header;
    const int64_t size = (1 + h.RowBytes()) * h.height;
    if (size > kDeflateFreeBytes + kDeflateMostPerByte * c.dataBytes)
        throw EPictureInvalid("claims " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                              " pixels, more than its image data can hold");
    RawBytes rows;
    RaisingOutOfMemory([&] { rows.Resize(static_cast<size_t>(size)); });
    ZInflater inflater;
    size_t filled = 0;
    for (size_t chunk = 0; filled < rows.Size();) {
        if (inflater.InputLeft() == 0) {
            if (chunk == c.data.size()) throw EPictureInvalid("has image data that end too soon");
            inflater.SetInput(c.data[chunk].data(), c.data[chunk].size());
            ++chunk;
        }
        size_t produced = 0;
        const ZInflater::Result result = inflater.Inflate(rows.Data() + filled, rows.Size() - filled, &produced);
        filled += produced;
        if (result == ZInflater::Result::Damaged) throw EPictureInvalid("has damaged image data (zlib)");
        if (result == ZInflater::Result::StreamEnd && filled < rows.Size())
            throw EPictureInvalid("has image data that end too soon");
    }
    return rows;
}

uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes each row's filter in place; rows then hold their samples.
void Unfilter(RawBytes& rows, const Header& h) {
    const int64_t rowBytes = h.RowBytes();
    const int64_t bpp = std::max<int64_t>(1, h.Samples() * h.depth / 8);
    uint8_t* previous = nullptr;
    for (int64_t y = 0; y < h.height; ++y) {
        uint8_t* line = rows.Data() + y * (1 + rowBytes);
        const uint8_t filter = line[0];
        uint8_t* row = line + 1;
        for (int64_t x = 0; x < rowBytes; ++x) {
            const int a = x >= bpp ? row[x - bpp] : 0;
            const int b = previous ? previous[x] : 0;
            const int c = previous && x >= bpp ? previous[x - bpp] : 0;
            switch (filter) {
                case 0: break;
                case 1: row[x] = static_cast<uint8_t>(row[x] + a); break;
                case 2: row[x] = static_cast<uint8_t>(row[x] + b); break;
                case 3: row[x] = static_cast<uint8_t>(row[x] + (a + b) / 2); break;
                case 4: row[x] = static_cast<uint8_t>(row[x] + Paeth(a, b, c)); break;
                default: throw EPictureInvalid("has a row of unknown filter " + std::to_string(filter));
            }
        }
        previous = row;
    }
}

}  // namespace

bool IsPng(std::span<const uint8_t> file) {
    return file.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), file.begin());
}

TPicture ReadPng(std::span<const uint8_t> file) {
    if (!IsPng(file)) throw EPictureInvalid("is no PNG file");
    const Chunks c = ReadChunks(file);
    const Header& h = c.header;
    RawBytes rows = Inflated(c);
    Unfilter(rows, h);

    TPicture picture;
    picture.Width = static_cast<int32_t>(h.width);
    picture.Height = static_cast<int32_t>(h.height);
    const bool alpha = h.colourType == kRgba || h.colourType == kGreyAlpha || c.key;
    picture.Kind = h.colourType == kIndexed ? TPictureKind::Indexed : alpha ? TPictureKind::Rgba : TPictureKind::Rgb;
    picture.Palette = c.palette;
    picture.PaletteColours = c.paletteColours;
    const int64_t out = picture.BytesPerPixel();
    picture.Pixels.resize(static_cast<size_t>(h.width * h.height * out));
    const int64_t rowBytes = h.RowBytes();
    for (int64_t y = 0; y < h.height; ++y) {
        const uint8_t* row = rows.Data() + y * (1 + rowBytes) + 1;
        uint8_t* to = picture.Pixels.data() + y * h.width * out;
        for (int64_t x = 0; x < h.width; ++x, to += out) {
            std::array<uint8_t, 4> rgba{0, 0, 0, 255};
            switch (h.colourType) {
                case kIndexed: {
                    const int perByte = 8 / h.depth;
                    const int shift = 8 - h.depth * (1 + static_cast<int>(x % perByte));
                    to[0] = static_cast<uint8_t>((row[x / perByte] >> shift) & ((1 << h.depth) - 1));
                    continue;
                }
                case kGrey: rgba = {row[x], row[x], row[x], 255}; break;
                case kGreyAlpha: rgba = {row[2 * x], row[2 * x], row[2 * x], row[2 * x + 1]}; break;
                case kRgb: rgba = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 255}; break;
                default: rgba = {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]}; break;
            }
            if (c.key && rgba[0] == (*c.key)[0] && rgba[1] == (*c.key)[1] && rgba[2] == (*c.key)[2]) rgba[3] = 0;
            std::copy(rgba.begin(), rgba.begin() + out, to);
        }
    }
    return picture;
}

}  // namespace tovrel
