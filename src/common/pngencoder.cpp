#include "common/pngencoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "common/exceptions.h"
#include "common/zlibstream.h"

namespace tovrel {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int64_t kChunkOverhead = 12;  // length, type, CRC
constexpr size_t kStageSize = size_t{1} << 16;

// IHDR colour types.
constexpr uint8_t kColourRgb = 2;
constexpr uint8_t kColourIndexed = 3;
constexpr uint8_t kColourRgba = 6;

// Filter types of a row's first byte.
enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

enum class Kind { Indexed, RgbFromBgr, Rgba };

int Channels(Kind kind) {
    switch (kind) {
        case Kind::Indexed: return 1;
        case Kind::RgbFromBgr: return 3;
        case Kind::Rgba: return 4;
    }
    return 1;
}

// Where the rows lie: row y starts at first + y x step (step is negative for
// a bitmap, whose rows lie bottom-up).
struct RowSource {
    const uint8_t* first;
    int64_t step;
    int32_t width;
    int32_t height;
    Kind kind;
};

[[noreturn]] void RaiseInvalid() { throw EInvalidGraphicOperation("Invalid PNG image"); }

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk's length and type; the data follow, then EndChunk adds the CRC of
// type and data.
size_t BeginChunk(std::vector<uint8_t>& out, const char (&type)[5]) {
    const size_t start = out.size();
    PutBig32(out, 0);
    out.insert(out.end(), type, type + 4);
    return start;
}

void EndChunk(std::vector<uint8_t>& out, size_t start) {
    const size_t length = out.size() - start - 8;
    for (int i = 0; i < 4; ++i) out[start + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    const std::span<const uint8_t> typeAndData(out.data() + start + 4, length + 4);
    PutBig32(out, Crc32(0, typeAndData));
}

void WriteHeader(std::vector<uint8_t>& out, int32_t width, int32_t height, uint8_t colourType) {
    const size_t chunk = BeginChunk(out, "IHDR");
    PutBig32(out, static_cast<uint32_t>(width));
    PutBig32(out, static_cast<uint32_t>(height));
    out.push_back(8);           // bits per sample (per index for colour type 3)
    out.push_back(colourType);
    out.push_back(0);           // compression: deflate
    out.push_back(0);           // filter method: the five adaptive filters
    out.push_back(0);           // no interlace
    EndChunk(out, chunk);
}

// PLTE always holds all 256 colours, so every index a pixel can take has one.
void WritePalette(std::vector<uint8_t>& out, const TPngPalette& palette) {
    const size_t chunk = BeginChunk(out, "PLTE");
    for (const TPngColour& c : palette.Colours) {
        out.push_back(c.Red);
        out.push_back(c.Green);
        out.push_back(c.Blue);
    }
    EndChunk(out, chunk);
    // tRNS may stop early: indices past its end are opaque.
    size_t count = palette.Alpha.size();
    while (count > 0 && palette.Alpha[count - 1] == 255) --count;
    if (count == 0) return;
    const size_t alpha = BeginChunk(out, "tRNS");
    out.insert(out.end(), palette.Alpha.begin(), palette.Alpha.begin() + static_cast<std::ptrdiff_t>(count));
    EndChunk(out, alpha);
}

// The smallest window (9 to 15 bits) that holds the whole stream: zlib then
// sets up less and compresses just as well.
int WindowBitsFor(int64_t rawBytes) {
    int bits = 9;
    while (bits < 15 && (int64_t{1} << bits) < rawBytes) ++bits;
    return bits;
}

int LevelOf(TPngCompression compression) {
    switch (compression) {
        case TPngCompression::Stored: return 0;
        case TPngCompression::Best: return 9;
        case TPngCompression::Runs:
        case TPngCompression::Default: break;
    }
    return 6;
}

ZDeflater::Strategy StrategyOf(TPngCompression compression) {
    return compression == TPngCompression::Runs ? ZDeflater::Strategy::Rle : ZDeflater::Strategy::Default;
}

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Writes row (filtered by `filter` against prev, bpp bytes per pixel) into out.
void FilterRow(Filter filter, const uint8_t* row, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out) {
    switch (filter) {
        case kNone:
            std::memcpy(out, row, n);
            break;
        case kSub:
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - (i >= bpp ? row[i - bpp] : 0));
            break;
        case kUp:
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - prev[i]);
            break;
        case kAverage:
            for (size_t i = 0; i < n; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0;
                out[i] = static_cast<uint8_t>(row[i] - ((left + prev[i]) >> 1));
            }
            break;
        case kPaeth:
            for (size_t i = 0; i < n; ++i) {
                const uint8_t left = i >= bpp ? row[i - bpp] : 0;
                const uint8_t upLeft = i >= bpp ? prev[i - bpp] : 0;
                out[i] = static_cast<uint8_t>(row[i] - Paeth(left, prev[i], upLeft));
            }
            break;
    }
}

// Sum of the filtered bytes taken as signed: the smaller, the better the row
// tends to compress.
uint64_t Cost(const uint8_t* bytes, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(bytes[i])));
    return sum;
}

// Turns one source row into the PNG's sample order.
const uint8_t* SampleRow(const RowSource& source, int32_t y, std::vector<uint8_t>& scratch) {
    const uint8_t* row = source.first + source.step * y;
    if (source.kind != Kind::RgbFromBgr) return row;
    uint8_t* rgb = scratch.data();
    for (int32_t x = 0; x < source.width; ++x, row += 3, rgb += 3) {
        rgb[0] = row[2];
        rgb[1] = row[1];
        rgb[2] = row[0];
    }
    return scratch.data();
}

std::vector<uint8_t> Encode(const RowSource& source, const TPngPalette* palette, const TPngOptions& options) {
    if (source.width < 1 || source.height < 1) RaiseInvalid();
    const int channels = Channels(source.kind);
    const int64_t rowBytes = int64_t{source.width} * channels;
    if (rowBytes + 1 > kMaxPngRawBytes || (rowBytes + 1) * source.height > kMaxPngRawBytes) throw EOutOfMemory();
    const int64_t rawBytes = (rowBytes + 1) * source.height;
    const auto n = static_cast<size_t>(rowBytes);
    const auto bpp = static_cast<size_t>(channels);
    const bool adaptive = options.AdaptiveFilters && source.kind != Kind::Indexed;

    try {
        ZDeflater deflater(LevelOf(options.Compression), StrategyOf(options.Compression), WindowBitsFor(rawBytes));
        std::vector<uint8_t> out;
        const uint64_t fixed = sizeof kSignature + 13 + 3 * 256 + 256 + 5 * kChunkOverhead;
        out.reserve(static_cast<size_t>(fixed + deflater.Bound(static_cast<uint64_t>(rawBytes))));

        out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
        const uint8_t colourType = source.kind == Kind::Indexed ? kColourIndexed
                                   : source.kind == Kind::Rgba  ? kColourRgba
                                                                : kColourRgb;
        WriteHeader(out, source.width, source.height, colourType);
        if (palette) WritePalette(out, *palette);

        // The rows, each behind its filter byte, go to the deflater through a
        // stage, so that narrow rows do not cost one zlib call each.
        const size_t data = BeginChunk(out, "IDAT");
        std::vector<uint8_t> stage;
        stage.reserve(std::max(kStageSize, n + 1));
        std::vector<uint8_t> scratch(source.kind == Kind::RgbFromBgr ? n : 0);
        std::vector<uint8_t> previous(adaptive ? n : 0);  // the row above, unfiltered; zeros above the first
        std::vector<uint8_t> candidate(adaptive ? n : 0);
        std::vector<uint8_t> best(adaptive ? n : 0);
        for (int32_t y = 0; y < source.height; ++y) {
            const uint8_t* row = SampleRow(source, y, scratch);
            if (stage.size() + n + 1 > stage.capacity()) {
                deflater.Deflate(stage, out);
                stage.clear();
            }
            if (!adaptive) {
                stage.push_back(kNone);
                stage.insert(stage.end(), row, row + n);
                continue;
            }
            Filter chosen = kNone;
            uint64_t lowest = std::numeric_limits<uint64_t>::max();
            for (Filter f : {kNone, kSub, kUp, kAverage, kPaeth}) {
                FilterRow(f, row, previous.data(), n, bpp, candidate.data());
                const uint64_t cost = Cost(candidate.data(), n);
                if (cost < lowest) {
                    lowest = cost;
                    chosen = f;
                    best.swap(candidate);
                }
            }
            stage.push_back(chosen);
            stage.insert(stage.end(), best.begin(), best.end());
            std::memcpy(previous.data(), row, n);
        }
        deflater.Deflate(stage, out);
        deflater.Finish(out);
        EndChunk(out, data);

        const size_t end = BeginChunk(out, "IEND");
        EndChunk(out, end);
        return out;
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

// The span must hold every row of the given size.
RowSource SpanSource(std::span<const uint8_t> rows, int32_t width, int32_t height, int64_t stride, Kind kind) {
    if (width < 1 || height < 1) RaiseInvalid();
    const int64_t rowBytes = int64_t{width} * Channels(kind);
    if (stride < rowBytes) RaiseInvalid();
    const auto size = static_cast<int64_t>(rows.size());
    // stride x (height - 1) + rowBytes <= size, without overflow.
    if (rowBytes > size || (height > 1 && stride > (size - rowBytes) / (height - 1))) RaiseInvalid();
    return RowSource{rows.data(), stride, width, height, kind};
}

std::vector<uint8_t> EncodeBitmap(const TBitmap& bitmap, const TPngPalette* palette, const TPngOptions& options) {
    Kind kind;
    switch (bitmap.PixelFormat()) {
        case TPixelFormat::pf8bit: kind = Kind::Indexed; break;
        case TPixelFormat::pf24bit: kind = Kind::RgbFromBgr; break;
        default: RaiseInvalid();
    }
    const TPngPalette own = kind == Kind::Indexed && !palette ? OpaquePngPalette(bitmap.Palette()) : TPngPalette{};
    const TPngPalette* table = kind != Kind::Indexed ? nullptr : palette ? palette : &own;
    if (bitmap.Width() == 0 || bitmap.Height() == 0) {
        static constexpr uint8_t kZeroPixel[3] = {0, 0, 0};
        return Encode(RowSource{kZeroPixel, 0, 1, 1, kind}, table, options);
    }
    // Row 0 is the top row; the next row down lies one stride lower in memory.
    return Encode(RowSource{bitmap.ScanLine(0), -int64_t{bitmap.Stride()}, bitmap.Width(), bitmap.Height(), kind},
                  table, options);
}

}  // namespace

TPngPalette OpaquePngPalette(const PaletteObject* palette) {
    TPngPalette result;
    for (size_t i = 0; i < result.Colours.size(); ++i) {
        if (palette) {
            const TPaletteEntry& e = palette->Entries[i];
            result.Colours[i] = {e.peRed, e.peGreen, e.peBlue};
        } else {
            const auto grey = static_cast<uint8_t>(i);  // the BMP's ramp i x 255 / 255
            result.Colours[i] = {grey, grey, grey};
        }
    }
    return result;
}

std::vector<uint8_t> EncodePngIndexed(std::span<const uint8_t> rows, int32_t width, int32_t height, int64_t stride,
                                      const TPngPalette& palette, const TPngOptions& options) {
    return Encode(SpanSource(rows, width, height, stride, Kind::Indexed), &palette, options);
}

std::vector<uint8_t> EncodePngRgbFromBgr(std::span<const uint8_t> rows, int32_t width, int32_t height,
                                         int64_t stride, const TPngOptions& options) {
    return Encode(SpanSource(rows, width, height, stride, Kind::RgbFromBgr), nullptr, options);
}

std::vector<uint8_t> EncodePngRgba(std::span<const uint8_t> rows, int32_t width, int32_t height, int64_t stride,
                                   const TPngOptions& options) {
    return Encode(SpanSource(rows, width, height, stride, Kind::Rgba), nullptr, options);
}

std::vector<uint8_t> EncodePng(const TBitmap& bitmap, const TPngOptions& options) {
    return EncodeBitmap(bitmap, nullptr, options);
}

std::vector<uint8_t> EncodePng(const TBitmap& bitmap, const TPngPalette& palette, const TPngOptions& options) {
    return EncodeBitmap(bitmap, &palette, options);
}

}  // namespace tovrel
