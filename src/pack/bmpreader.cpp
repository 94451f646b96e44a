#include "pack/bmpreader.h"

#include <algorithm>

#include "common/bytereader.h"

namespace tovrel {
namespace {

constexpr int64_t kFileHeaderSize = 14;
constexpr int64_t kCoreHeaderSize = 12;   // the oldest header: 16-bit sizes, 3-byte colours
constexpr int64_t kInfoHeaderSize = 40;   // and every later one, which begins with it
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
// RLE8 ends a row of background in two bytes, so an honest file of n bytes
// holds at most about 16384 pixels a byte (rows of 32768); a file that
// claims more is refused before its pixels are allocated.
constexpr int64_t kRle8PixelsPerByte = 16384;
constexpr int64_t kRle8FreePixels = 65536;

uint32_t U32(const ByteReader& r, int64_t at) { return static_cast<uint32_t>(r.I32(at)); }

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
};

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
    RequirePictureSize(l.width, l.height);
    const bool indexed = l.bits == 1 || l.bits == 4 || l.bits == 8;
    if (!indexed && l.bits != 24)
        throw EPictureInvalid("has " + std::to_string(l.bits) +
                              " bits a pixel: save it with 8 bits (a palette) or 24 bits (colours)");
    if (l.compression == kBiRle8 ? l.bits != 8 || l.topDown : l.compression != kBiRgb)
        throw EPictureInvalid("is compressed in a way that is not read here (compression " +
                              std::to_string(l.compression) + ", " + std::to_string(l.bits) +
                              " bits): save it uncompressed or with RLE8 at 8 bits");
    if (indexed && (l.colours == 0 || l.colours > (int64_t{1} << l.bits))) l.colours = int64_t{1} << l.bits;
    if (!indexed) l.colours = 0;
    return l;
}

// RLE8: pairs (count, index) are runs; (0, 0) ends a row, (0, 1) the picture,
// (0, 2, dx, dy) moves, (0, n) is n indices as they stand, padded to an even
// length. Pixels no run reaches stay 0; runs are cut at the row's end.
void DecodeRle8(const ByteReader& r, const BmpLayout& l, std::vector<uint8_t>& out) {
    int64_t pos = l.pixelsAt;
    int64_t x = 0;
    int64_t row = 0;  // counted from the bottom, as the file stores them
    auto put = [&](uint8_t value) {
        if (x < l.width && row < l.height) out[static_cast<size_t>((l.height - 1 - row) * l.width + x)] = value;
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
            ++row;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            x += r.U8(pos);
            row += r.U8(pos + 1);
            pos += 2;
        } else {
            const std::span<const uint8_t> literal = r.Bytes(pos, value);
            for (uint8_t index : literal) put(index);
            pos += value + (value & 1);
        }
    }
}

}  // namespace

TPicture ReadBmp(std::span<const uint8_t> file) {
    const ByteReader r(file, RaisePictureCut);
    const BmpLayout l = ReadLayout(r);
    TPicture picture;
    picture.Width = static_cast<int32_t>(l.width);
    picture.Height = static_cast<int32_t>(l.height);
    picture.Kind = l.bits == 24 ? TPictureKind::Rgb : TPictureKind::Indexed;
    picture.PaletteColours = static_cast<int32_t>(std::min<int64_t>(l.colours, 256));
    for (int64_t i = 0; i < picture.PaletteColours; ++i) {
        const std::span<const uint8_t> bgr = r.Bytes(l.paletteAt + i * l.colourBytes, 3);
        for (int c = 0; c < 3; ++c) picture.Palette[static_cast<size_t>(3 * i + c)] = bgr[static_cast<size_t>(2 - c)];
    }

    const int64_t bytesPerPixel = picture.BytesPerPixel();
    if (l.compression == kBiRle8) {
        if (l.width * l.height > kRle8FreePixels + kRle8PixelsPerByte * r.Size())
            throw EPictureInvalid("claims " + std::to_string(l.width) + " x " + std::to_string(l.height) +
                                  " pixels, more than its " + std::to_string(r.Size()) + " bytes can hold");
        picture.Pixels.assign(static_cast<size_t>(l.width * l.height), 0);
        DecodeRle8(r, l, picture.Pixels);
        return picture;
    }
    const int64_t stride = (l.width * l.bits + 31) / 32 * 4;
    // The whole block is in the file before anything is allocated for it.
    if (!r.Holds(l.pixelsAt, stride * l.height)) RaisePictureCut();
    picture.Pixels.resize(static_cast<size_t>(l.width * l.height * bytesPerPixel));
    for (int64_t y = 0; y < l.height; ++y) {
        const int64_t stored = l.topDown ? y : l.height - 1 - y;
        const std::span<const uint8_t> row = r.Bytes(l.pixelsAt + stored * stride, stride);
        uint8_t* out = picture.Pixels.data() + y * l.width * bytesPerPixel;
        if (l.bits == 24) {
            for (int64_t x = 0; x < l.width; ++x)
                for (int c = 0; c < 3; ++c) out[3 * x + c] = row[static_cast<size_t>(3 * x + 2 - c)];
        } else {
            // Indices of fewer than 8 bits: the leftmost pixel in the highest bits.
            const int perByte = 8 / l.bits;
            const int mask = (1 << l.bits) - 1;
            for (int64_t x = 0; x < l.width; ++x) {
                const uint8_t byte = row[static_cast<size_t>(x / perByte)];
                const int shift = 8 - l.bits * (1 + static_cast<int>(x % perByte));
                out[x] = static_cast<uint8_t>((byte >> shift) & mask);
            }
        }
    }
    return picture;
}

}  // namespace tovrel
