#include "pack/bmpreader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "common/bytereader.h"

namespace tovrel {
namespace {

constexpr int64_t kFileHeaderSize = 14;
constexpr int64_t kCoreHeaderSize = 12;   // the oldest header: 16-bit sizes, 3-byte colours
constexpr int64_t kInfoHeaderSize = 40;   // and every later one, which begins with it
constexpr int64_t kMasksInHeader = 52;    // headers this long hold the red, green and blue masks
constexpr int64_t kAlphaInHeader = 56;    // and this long the alpha mask too
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

uint32_t U32(const ByteReader& r, int64_t at) { return static_cast<uint32_t>(r.I32(at)); }

// One colour channel of a 16- or 32-bit pixel: its bits, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(uint32_t m = 0) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
    uint8_t Of(uint32_t pixel) const {
        if (bits == 0) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
        return static_cast<uint8_t>(v * 255 / ((uint32_t{1} << bits) - 1));
    }
};

struct BmpLayout {
    int64_t width = 0;
    int64_t height = 0;   // rows, always positive
    bool topDown = false;
    int bits = 0;
    uint32_t compression = kBiRgb;
    int64_t paletteAt = 0;
    int64_t colourBytes = 4;  // 3 in a core header's palette
    int64_t colours = 0;
    int64_t pixelsAt = 0;
    std::array<Channel, 4> channels;  // red, green, blue, alpha of 16 and 32 bits
    int64_t Stride() const { return (width * bits + 31) / 32 * 4; }
};

// The masks of 16 and 32 bits: the file's own, or the defaults (5 bits each
// at 16, a byte each at 32 with the fourth byte as alpha).
void ReadMasks(const ByteReader& r, int64_t headerSize, BmpLayout& l) {
    std::array<uint32_t, 4> masks = l.bits == 16 ? std::array<uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                                                 : std::array<uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    if (l.compression == kBiBitfields || l.compression == kBiAlphaBitfields) {
        const int64_t at = kFileHeaderSize + kInfoHeaderSize;  // in the header, or just after a 40-byte one
        for (int c = 0; c < 3; ++c) masks[static_cast<size_t>(c)] = U32(r, at + 4 * c);
        const bool alpha = headerSize >= kAlphaInHeader || l.compression == kBiAlphaBitfields;
        masks[3] = alpha ? U32(r, at + 12) : 0;
        if (headerSize < kMasksInHeader) l.paletteAt += l.compression == kBiAlphaBitfields ? 16 : 12;
    }
    for (size_t c = 0; c < 4; ++c) l.channels[c] = Channel(masks[c]);
}

BmpLayout ReadLayout(const ByteReader& r) {
    if (r.Size() < 2 || r.U8(0) != 'B' || r.U8(1) != 'M') throw EPictureInvalid("is no BMP file");
    BmpLayout l;
    l.pixelsAt = U32(r, 10);
    const int64_t headerSize = U32(r, kFileHeaderSize);
    if (headerSize == kCoreHeaderSize) {
        l.width = r.U16(18);
        l.height = r.U16(20);
        l.bits = r.U16(24);
        l.colourBytes = 3;
    } else if (headerSize >= kInfoHeaderSize && headerSize <= r.Size()) {
        l.width = r.I32(18);
        const int64_t height = r.I32(22);
        l.topDown = height < 0;
        l.height = height < 0 ? -height : height;
        l.bits = r.U16(28);
        l.compression = U32(r, 30);
        l.colours = U32(r, 46);
    } else {
        throw EPictureInvalid("has an information header of " + std::to_string(headerSize) +
                              " bytes, which no BMP file has");
    }
    l.paletteAt = kFileHeaderSize + headerSize;
    if (l.width < 0) throw EPictureInvalid("is " + std::to_string(l.width) + " pixels wide");
    RequirePictureSize(l.width, l.height, r.Size());
    const bool indexed = l.bits == 1 || l.bits == 4 || l.bits == 8;
    if (!indexed && l.bits != 16 && l.bits != 24 && l.bits != 32)
        throw EPictureInvalid("has " + std::to_string(l.bits) +
                              " bits a pixel: save it with 8 bits (a palette), 24 or 32 bits (colours)");
    const bool masked = l.compression == kBiBitfields || l.compression == kBiAlphaBitfields;
    const bool known = l.compression == kBiRle8  ? l.bits == 8 && !l.topDown
                       : masked                 ? l.bits == 16 || l.bits == 32
                                                : l.compression == kBiRgb;
    if (!known)
        throw EPictureInvalid("is compressed in a way that is not read here (compression " +
                              std::to_string(l.compression) + ", " + std::to_string(l.bits) +
                              " bits): save it uncompressed or with RLE8 at 8 bits");
    if (indexed && (l.colours == 0 || l.colours > (int64_t{1} << l.bits))) l.colours = int64_t{1} << l.bits;
    if (!indexed) l.colours = 0;
    if (l.bits == 16 || l.bits == 32) ReadMasks(r, headerSize, l);
    return l;
}

// RLE8: pairs (count, index) are runs; (0, 0) ends a row, (0, 1) the picture,
// (0, 2, dx, dy) moves, (0, n) is n indices as they stand, padded to an even
// length. Pixels no run reaches stay 0; runs are cut at the row's end. One
// row is held at a time and handed on when the data leave it.
void DecodeRle8(const ByteReader& r, const BmpLayout& l, TPictureSink& sink) {
    std::vector<uint8_t> line(static_cast<size_t>(l.width), 0);
    int64_t pos = l.pixelsAt;
    int64_t x = 0;
    int64_t row = 0;  // counted from the bottom, as the file stores them
    auto leave = [&](int64_t rows) {  // hands on the row and the next rows-1 ones (empty)
        for (int64_t k = 0; k < rows && row < l.height; ++k, ++row) {
            sink.Pixels(static_cast<int32_t>(l.height - 1 - row), 0, 1, line);
            std::fill(line.begin(), line.end(), 0);
        }
        row = std::min(row, l.height);
    };
    auto put = [&](uint8_t value) {
        if (x < l.width) line[static_cast<size_t>(x)] = value;
        ++x;
    };
    while (row < l.height) {
        const uint8_t count = r.U8(pos);
        const uint8_t value = r.U8(pos + 1);
        pos += 2;
        if (count > 0) {
            for (int k = 0; k < count && x < l.width; ++k) put(value);
        } else if (value == 0) {
            x = 0;
            leave(1);
        } else if (value == 1) {
            leave(l.height - row);
        } else if (value == 2) {
            x += r.U8(pos);
            leave(r.U8(pos + 1));
            pos += 2;
        } else {
            const std::span<const uint8_t> literal = r.Bytes(pos, value);
            for (uint8_t index : literal) put(index);
            pos += value + (value & 1);
        }
    }
}

// Rows of 16 or 32 bits: colours by the masks; alpha only when some pixel
// has a value in its mask.
void DecodeMasked(const ByteReader& r, const BmpLayout& l, TPictureHead& head, TPictureSink& sink) {
    const int64_t stride = l.Stride();
    const int bytes = l.bits / 8;
    auto pixel = [&](std::span<const uint8_t> row, int64_t x) {
        const uint8_t* p = row.data() + x * bytes;
        return bytes == 2 ? uint32_t{p[0]} | (uint32_t{p[1]} << 8)
                          : uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    };
    bool alpha = false;
    if (l.channels[3].mask != 0)
        for (int64_t y = 0; y < l.height && !alpha; ++y) {
            const std::span<const uint8_t> row = r.Bytes(l.pixelsAt + y * stride, stride);
            for (int64_t x = 0; x < l.width && !alpha; ++x) alpha = (pixel(row, x) & l.channels[3].mask) != 0;
        }
    head.Kind = alpha ? TPictureKind::Rgba : TPictureKind::Rgb;
    sink.Begin(head);
    std::vector<uint8_t> rgba(static_cast<size_t>(4 * l.width));
    for (int64_t y = 0; y < l.height; ++y) {
        const int64_t stored = l.topDown ? y : l.height - 1 - y;
        const std::span<const uint8_t> row = r.Bytes(l.pixelsAt + stored * stride, stride);
        for (int64_t x = 0; x < l.width; ++x) {
            const uint32_t p = pixel(row, x);
            uint8_t* to = rgba.data() + 4 * x;
            for (size_t c = 0; c < 3; ++c) to[c] = l.channels[c].Of(p);
            to[3] = alpha ? l.channels[3].Of(p) : 255;
        }
        sink.Pixels(static_cast<int32_t>(y), 0, 1, rgba);
    }
}

}  // namespace

void ReadBmp(std::span<const uint8_t> file, TPictureSink& sink) {
    const ByteReader r(file, RaisePictureCut);
    const BmpLayout l = ReadLayout(r);
    TPictureHead head;
    head.Width = static_cast<int32_t>(l.width);
    head.Height = static_cast<int32_t>(l.height);
    head.Kind = l.colours > 0 ? TPictureKind::Indexed : TPictureKind::Rgb;
    head.PaletteColours = static_cast<int32_t>(std::min<int64_t>(l.colours, 256));
    for (int64_t i = 0; i < head.PaletteColours; ++i) {
        const std::span<const uint8_t> bgr = r.Bytes(l.paletteAt + i * l.colourBytes, 3);
        for (int c = 0; c < 3; ++c) head.Palette[static_cast<size_t>(3 * i + c)] = bgr[static_cast<size_t>(2 - c)];
    }

    if (l.compression == kBiRle8) {
        sink.Begin(head);
        DecodeRle8(r, l, sink);
        return;
    }
    const int64_t stride = l.Stride();
    // The whole block is in the file before anything is taken for it.
    if (!r.Holds(l.pixelsAt, stride * l.height)) RaisePictureCut();
    if (l.bits == 16 || l.bits == 32) return DecodeMasked(r, l, head, sink);
    sink.Begin(head);
    std::vector<uint8_t> out(static_cast<size_t>(l.width * (l.bits == 24 ? 4 : 1)));
    for (int64_t y = 0; y < l.height; ++y) {
        const int64_t stored = l.topDown ? y : l.height - 1 - y;
        const std::span<const uint8_t> row = r.Bytes(l.pixelsAt + stored * stride, stride);
        if (l.bits == 24) {
            for (int64_t x = 0; x < l.width; ++x) {
                for (int c = 0; c < 3; ++c)
                    out[static_cast<size_t>(4 * x + c)] = row[static_cast<size_t>(3 * x + 2 - c)];
                out[static_cast<size_t>(4 * x + 3)] = 255;
            }
        } else {
            // Indices of fewer than 8 bits: the leftmost pixel in the highest bits.
            const int perByte = 8 / l.bits;
            const int mask = (1 << l.bits) - 1;
            for (int64_t x = 0; x < l.width; ++x) {
                const uint8_t byte = row[static_cast<size_t>(x / perByte)];
                const int shift = 8 - l.bits * (1 + static_cast<int>(x % perByte));
                out[static_cast<size_t>(x)] = static_cast<uint8_t>((byte >> shift) & mask);
            }
        }
        sink.Pixels(static_cast<int32_t>(y), 0, 1, out);
    }
}

}  // namespace tovrel
