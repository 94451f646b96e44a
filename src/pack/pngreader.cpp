/*
 * Decodes a PNG held in memory and feeds it to a sink row by row. All chunks are walked and
 * checked first, giving the header, palette, transparency and a list of views of the compressed
 * data. Only then does the sink see the picture's head, after a test that the data could inflate
 * to the claimed size. Each row is then inflated, unfiltered against the row above in its pass,
 * converted to indices or 8-bit colours, and delivered. The views point into the caller's bytes,
 * which must stay in place throughout.
 */
#include "pack/pngreader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/bytereader.h"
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
// read.
constexpr int64_t kDeflateMostPerByte = 1032;
// A flat allowance on top of the ratio: 10 bytes of data may claim up to 1024 + 10,320 = 11,344
// bytes of rows.
constexpr int64_t kDeflateFreeBytes = 1024;

// The read goes through the ByteReader, so a file that stops short raises instead of reading past
// its end. Each byte is widened before the shift, since 0x80 << 24 would not fit a signed int.
uint32_t Be32(const ByteReader& r, int64_t at) {
    const std::span<const uint8_t> b = r.Bytes(at, 4);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}
// Does no length check of its own; callers compare the chunk's size first.
uint16_t Be16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

// The pixels of one pass: the whole picture, or one of Adam7's seven.
struct Pass {
    int64_t x0 = 0, y0 = 0, dx = 1, dy = 1;
    int64_t width = 0, height = 0;
};

struct Header {
    int64_t width = 0;
    int64_t height = 0;
    int depth = 0;
    int colourType = 0;
    bool interlaced = false;
    int Samples() const {
        switch (colourType) {
            case kRgb: return 3;
            case kGreyAlpha: return 2;
            case kRgba: return 4;
            default: return 1;
        }
    }
    // Rounds up to whole bytes, as each row starts on a fresh byte: 10 pixels of 1 bit take (10 +
    // 7) / 8 = 2 bytes.
    int64_t RowBytes(int64_t pixels) const { return (pixels * Samples() * depth + 7) / 8; }
    std::vector<Pass> Passes() const {
        if (!interlaced) return {Pass{0, 0, 1, 1, width, height}};
        constexpr std::array<std::array<int64_t, 4>, 7> kAdam7 = {{
            {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
        std::vector<Pass> passes;
        for (const auto& a : kAdam7) {
            Pass p{a[0], a[1], a[2], a[3], 0, 0};
            // Rounds up to count a last, partial step. For the second pass (x0 = 4, dx = 8), a
            // width of 5 gives (5 - 4 + 7) / 8 = 1 and a width of 4 gives none.
            p.width = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
            p.height = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
            // An empty pass has no rows in the data, not even filter bytes, so keeping it would
            // put the reader out of step.
            if (p.width > 0 && p.height > 0) passes.push_back(p);
        }
        return passes;
    }
};

// What the chunks hold.
struct Chunks {
    Header header;
    TPictureHead head;
    std::optional<std::array<uint16_t, 3>> key;  // tRNS of grey or RGB: the one transparent colour, as stored
    std::vector<std::span<const uint8_t>> data;  // the IDAT chunks in order
    int64_t dataBytes = 0;
};

void ReadHeader(std::span<const uint8_t> d, Header& h, int64_t fileBytes) {
    if (d.size() != 13) throw EPictureInvalid("has an IHDR chunk of " + std::to_string(d.size()) + " bytes, not 13");
    const ByteReader r(d, RaisePictureCut);
    // Held in 64 bits, so a value above 2^31 stays positive and is refused as too large rather
    // than turning negative.
    h.width = Be32(r, 0);
    h.height = Be32(r, 4);
    h.depth = d[8];
    h.colourType = d[9];
    if (d[10] != 0 || d[11] != 0) throw EPictureInvalid("uses a compression or filter method PNG does not define");
    if (d[12] > 1) throw EPictureInvalid("uses an interlace method PNG does not define");
    h.interlaced = d[12] == 1;
    const bool low = h.depth == 1 || h.depth == 2 || h.depth == 4;
    const bool known = h.colourType == kIndexed ? low || h.depth == 8
                       : h.colourType == kGrey  ? low || h.depth == 8 || h.depth == 16
                       : h.colourType == kRgb || h.colourType == kGreyAlpha || h.colourType == kRgba
                           ? h.depth == 8 || h.depth == 16
                           : false;
    if (!known)
        throw EPictureInvalid("has colour type " + std::to_string(h.colourType) + " at " + std::to_string(h.depth) +
                              " bits, which PNG does not define");
    // Done while the header is read, before any buffer is sized from these numbers.
    RequirePictureSize(h.width, h.height, fileBytes);
}

Chunks ReadChunks(std::span<const uint8_t> file) {
    const ByteReader r(file, RaisePictureCut);
    Chunks c;
    bool headerSeen = false;
    for (int64_t pos = static_cast<int64_t>(kSignature.size());;) {
        const int64_t length = Be32(r, pos);
        // Checked before the length is used, though Bytes below still decides whether the file
        // really holds that much.
        if (length > (int64_t{1} << 31) - 1) throw EPictureInvalid("has a chunk longer than PNG allows");
        const std::span<const uint8_t> typed = r.Bytes(pos + 4, 4 + length);  // type and data, which the CRC covers
        const std::string type(typed.begin(), typed.begin() + 4);
        const std::span<const uint8_t> d = typed.subspan(4);
        // The contents are used only after this match, so damage is reported as such and not as
        // some odd value inside the chunk.
        if (Be32(r, pos + 8 + length) != Crc32(0, typed))
            throw EPictureInvalid("has a damaged " + type + " chunk (its CRC does not match)");
        // The 12 bytes are length, type and CRC at 4 each: a chunk with 100 bytes of data moves
        // pos by 112.
        pos += 12 + length;
        // The branches below depend on this: tRNS is read by the colour type, which is known only
        // once IHDR has been.
        if (!headerSeen && type != "IHDR") throw EPictureInvalid("does not begin with its IHDR chunk");
        const int colourType = c.header.colourType;
        if (type == "IHDR") {
            if (headerSeen) throw EPictureInvalid("has two IHDR chunks");
            ReadHeader(d, c.header, r.Size());
            headerSeen = true;
        } else if (type == "PLTE") {
            if (d.size() % 3 != 0 || d.size() > 768)
                throw EPictureInvalid("has a PLTE chunk of " + std::to_string(d.size()) + " bytes");
            // A shorter palette leaves the remaining entries black, as the head starts out zeroed.
            std::copy(d.begin(), d.end(), c.head.Palette.begin());
            c.head.PaletteColours = static_cast<int32_t>(d.size() / 3);
        } else if (type == "tRNS") {
            if (colourType == kIndexed) {
                if (d.size() > 256) throw EPictureInvalid("has a tRNS chunk of more than 256 values");
                // Entries past the chunk's end keep the 255 they start with, so a tRNS of 3 values
                // leaves indices 3 to 255 opaque.
                std::copy(d.begin(), d.end(), c.head.PaletteAlpha.begin());
            } else if (colourType == kGrey && d.size() == 2) {
                // The one grey value fills all three places; Convert compares just the first for a
                // grey picture. A tRNS of another length, or on a type with its own alpha, sets no
                // key.
                c.key = std::array<uint16_t, 3>{Be16(d, 0), Be16(d, 0), Be16(d, 0)};
            } else if (colourType == kRgb && d.size() == 6) {
                c.key = std::array<uint16_t, 3>{Be16(d, 0), Be16(d, 2), Be16(d, 4)};
            }
        } else if (type == "IDAT") {
            c.data.push_back(d);
            c.dataBytes += length;
        } else if (type == "IEND") {
            // Leaves the loop, so bytes after IEND are not looked at.
            break;
        } else if ((typed[0] & 0x20) == 0) {
            throw EPictureInvalid("has a chunk " + type + " that must be understood and is not");
        }
    }
    if (c.data.empty()) throw EPictureInvalid("has no image data (IDAT chunk)");
    const Header& h = c.header;
    if (h.colourType == kIndexed && c.head.PaletteColours == 0) throw EPictureInvalid("is indexed but has no palette");
    c.head.Width = static_cast<int32_t>(h.width);
    c.head.Height = static_cast<int32_t>(h.height);
    // A key makes some pixels transparent, so a grey or RGB picture that has one must be announced
    // as Rgba or its alpha would be lost.
    const bool alpha = h.colourType == kRgba || h.colourType == kGreyAlpha || c.key;
    c.head.Kind = h.colourType == kIndexed ? TPictureKind::Indexed : alpha ? TPictureKind::Rgba : TPictureKind::Rgb;
    if (h.colourType != kIndexed) c.head.PaletteColours = 0;  // a suggested palette only
    return c;
}

// The image data inflated as they are asked for, chunk after chunk.
class DataStream {
public:
    explicit DataStream(const Chunks& c) : chunks_(c) {}

    // Fills out completely or raises. The zlib stream may run across chunk borders at any byte, so
    // a row can draw on several chunks and a chunk can serve many rows.
    void Read(uint8_t* out, size_t size) {
        size_t filled = 0;
        while (filled < size) {
            if (ended_) throw EPictureInvalid("has image data that end too soon");
            size_t produced = 0;
            const ZInflater::Result result = inflater_.Inflate(out + filled, size - filled, &produced);
            filled += produced;
            if (result == ZInflater::Result::Damaged) throw EPictureInvalid("has damaged image data (zlib)");
            // Not an error in itself: the last row may end just here. The flag raises only if more
            // bytes are still wanted.
            if (result == ZInflater::Result::StreamEnd) {
                ended_ = true;
            } else if (produced == 0 && inflater_.InputLeft() == 0) {
                if (next_ == chunks_.data.size()) throw EPictureInvalid("has image data that end too soon");
                inflater_.SetInput(chunks_.data[next_].data(), chunks_.data[next_].size());
                ++next_;
            }
        }
    }

private:
    const Chunks& chunks_;
    ZInflater inflater_;
    size_t next_ = 0;
    bool ended_ = false;
};

// Picks whichever of left, above and upper left is closest to a + b - c. With a = 10, b = 20, c =
// 12, p is 18 and the distances are 8, 2 and 6, so b is taken. Ties must go to a, then b, then c,
// or the decoded bytes differ from the encoder's.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes a row's filter in place; previous is the pass's row above, or empty.
void Unfilter(uint8_t filter, std::span<uint8_t> row, std::span<const uint8_t> previous, int64_t bpp) {
    const int64_t n = static_cast<int64_t>(row.size());
    // Must go left to right: a is read from bytes of this row that are already restored. Bytes
    // before the first whole pixel use 0 as their left neighbour.
    for (int64_t x = 0; x < n; ++x) {
        const size_t i = static_cast<size_t>(x);
        const int a = x >= bpp ? row[i - static_cast<size_t>(bpp)] : 0;
        const int b = previous.empty() ? 0 : previous[i];
        const int c = !previous.empty() && x >= bpp ? previous[i - static_cast<size_t>(bpp)] : 0;
        switch (filter) {
            case 0: return;
            // The cast wraps modulo 256, as the filters require: 200 + 100 gives 44.
            case 1: row[i] = static_cast<uint8_t>(row[i] + a); break;
            case 2: row[i] = static_cast<uint8_t>(row[i] + b); break;
            // The sum is halved as an int, not wrapped to 8 bits first: 200 and 100 average to
            // 150.
            case 3: row[i] = static_cast<uint8_t>(row[i] + (a + b) / 2); break;
            case 4: row[i] = static_cast<uint8_t>(row[i] + Paeth(a, b, c)); break;
            default: throw EPictureInvalid("has a row of unknown filter " + std::to_string(filter));
        }
    }
}

// One row's samples as the sink takes them: indices, or red, green, blue and
// alpha of 8 bits.
class RowConverter {
public:
    explicit RowConverter(const Chunks& c) : c_(c), h_(c.header) {}

    void Convert(std::span<const uint8_t> row, const Pass& pass, int64_t y, std::vector<uint8_t>& out) {
        // Only a view, valid for this call. It is kept with y_ and x_ so that Raw and Eight can
        // reach the samples and name the pixel in an error.
        row_ = row;
        y_ = y;
        const int samples = h_.Samples();
        if (h_.colourType == kIndexed) {
            out.resize(static_cast<size_t>(pass.width));
            // Indices are passed on unscaled and are not compared with the palette's length; one
            // past it shows black.
            for (int64_t x = 0; x < pass.width; ++x) out[static_cast<size_t>(x)] = static_cast<uint8_t>(Raw(x));
            return;
        }
        out.resize(static_cast<size_t>(4 * pass.width));
        for (int64_t x = 0; x < pass.width; ++x) {
            // The column in the whole picture, for messages: pixel 3 of the second pass is 4 + 3 *
            // 8 = 28.
            x_ = pass.x0 + x * pass.dx;
            std::array<uint32_t, 4> raw{};
            for (int s = 0; s < samples; ++s) raw[static_cast<size_t>(s)] = Raw(x * samples + s);
            uint8_t* to = out.data() + 4 * x;
            const bool grey = h_.colourType == kGrey || h_.colourType == kGreyAlpha;
            for (int k = 0; k < 3; ++k) to[k] = Eight(raw[grey ? 0 : static_cast<size_t>(k)]);
            const bool hasAlpha = h_.colourType == kGreyAlpha || h_.colourType == kRgba;
            // Alpha is the last sample: number 1 for grey with alpha, 3 for RGBA.
            to[3] = hasAlpha ? Eight(raw[static_cast<size_t>(samples - 1)]) : 255;
            if (c_.key) {
                const auto& key = *c_.key;
                // Compares the samples as stored, because the key is given at the picture's own
                // depth, before any scaling to 8 bits.
                const bool keyed = grey ? raw[0] == key[0] : raw[0] == key[0] && raw[1] == key[1] && raw[2] == key[2];
                if (keyed) to[3] = 0;
            }
        }
    }

private:
    // Sample i of the row as stored.
    uint32_t Raw(int64_t i) const {
        const size_t at = static_cast<size_t>(i);
        switch (h_.depth) {
            case 16: return (uint32_t{row_[2 * at]} << 8) | row_[2 * at + 1];
            case 8: return row_[at];
            default: {
                const int perByte = 8 / h_.depth;
                // The leftmost pixel sits in the highest bits. At depth 2, sample 5 is in byte 1
                // at place 1, so the shift is 8 - 2 * 2 = 4 and the mask is 3.
                const int shift = 8 - h_.depth * (1 + static_cast<int>(i % perByte));
                return (row_[at / static_cast<size_t>(perByte)] >> shift) & ((1u << h_.depth) - 1);
            }
        }
    }
    // A sample scaled to 8 bits: exact, or refused for 16 bits that are no
    // 8-bit value.
    uint8_t Eight(uint32_t v) const {
        if (h_.depth == 8) return static_cast<uint8_t>(v);
        // Divides without remainder, as 255 is a multiple of 1, 3 and 15: the 4-bit value 9
        // becomes 9 * 255 / 15 = 153.
        if (h_.depth < 8) return static_cast<uint8_t>(v * 255 / ((1u << h_.depth) - 1));
        // An 8-bit value widened to 16 bits has two equal bytes: 0xABAB passes and becomes 0xAB,
        // while 0x1234 is refused rather than rounded.
        if ((v >> 8) != (v & 0xFF))
            throw EPictureInvalid("has 16 bits a sample and its pixel at " + std::to_string(x_) + ", " +
                                  std::to_string(y_) + " has a value no 8-bit picture gives (" + std::to_string(v) +
                                  "): save it with 8 bits a sample");
        return static_cast<uint8_t>(v >> 8);
    }

    const Chunks& c_;
    const Header& h_;
    std::span<const uint8_t> row_;
    int64_t x_ = 0;
    int64_t y_ = 0;
};

}  // namespace

bool IsPng(std::span<const uint8_t> file) {
    return file.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), file.begin());
}

void ReadPng(std::span<const uint8_t> file, TPictureSink& sink) {
    if (!IsPng(file)) throw EPictureInvalid("is no PNG file");
    const Chunks c = ReadChunks(file);
    const Header& h = c.header;
    const std::vector<Pass> passes = h.Passes();
    int64_t size = 0;
    // The 1 is each row's filter byte: 100 x 50 pixels of 8-bit RGB need (1 + 300) * 50 = 15,050
    // bytes.
    for (const Pass& p : passes) size += (1 + h.RowBytes(p.width)) * p.height;
    if (size > kDeflateFreeBytes + kDeflateMostPerByte * c.dataBytes)
        throw EPictureInvalid("claims " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                              " pixels, more than its image data can hold");
    // Comes after the checks above because a sink may allocate the whole picture here.
    sink.Begin(c.head);

    DataStream data(c);
    RowConverter converter(c);
    // The distance to the matching byte of the pixel on the left, in whole bytes: 6 for 16-bit
    // RGB. Below 8 bits a pixel the division gives 0, and the filters then work on the
    // neighbouring byte.
    const int64_t bpp = std::max<int64_t>(1, h.Samples() * h.depth / 8);
    std::vector<uint8_t> line, previous, pixels;
    for (const Pass& p : passes) {
        const int64_t rowBytes = h.RowBytes(p.width);
        line.assign(static_cast<size_t>(1 + rowBytes), 0);
        // The first row of a pass has nothing above it, so the last row of the pass before must
        // not be used.
        previous.clear();
        for (int64_t r = 0; r < p.height; ++r) {
            data.Read(line.data(), line.size());
            const std::span<uint8_t> row(line.data() + 1, static_cast<size_t>(rowBytes));
            // Has to precede Convert, and works on packed bytes as stored, not on pixels.
            Unfilter(line[0], row, previous, bpp);
            const int64_t y = p.y0 + r * p.dy;
            converter.Convert(row, p, y, pixels);
            // With interlacing the same y comes up in several passes, each with other columns. The
            // pixels buffer is reused, so a sink must copy what it wants to keep.
            sink.Pixels(static_cast<int32_t>(y), static_cast<int32_t>(p.x0), static_cast<int32_t>(p.dx), pixels);
            // Keeps the restored bytes without the filter byte, for the next row's filter to refer
            // to.
            previous.assign(row.begin(), row.end());
        }
    }
}

}  // namespace tovrel
