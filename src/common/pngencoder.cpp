/*
 * Builds PNG and APNG files in memory from rows of pixels. A picture starts with the signature,
 * header and palette chunks and an IDAT chunk left open; each row is then put in RGB order if
 * needed, filtered and passed to the deflater, which writes into the target vector. Finishing
 * flushes the deflater, fills in the chunk's length and CRC and adds IEND. The whole-picture calls
 * check their input and run this same sequence. Animation frames go to the caller's TApng instead,
 * but borrow the same deflater and row buffers, so a frame cannot be added in the middle of a
 * picture given row by row.
 */
#include "common/pngencoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "common/exceptions.h"
#include "common/zlibsegments.h"
#include "common/zlibstream.h"

namespace tovrel {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// IHDR colour types.
constexpr uint8_t kColourRgb = 2;
constexpr uint8_t kColourIndexed = 3;
constexpr uint8_t kColourRgba = 6;

// Filter types of a row's first byte.
enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
// Every type as TPngRowFilter's set.
constexpr uint8_t kAllFilters = 0x1F;

// The one type of a set of one.
Filter TypeOf(uint8_t types) {
    // Bit f stands for type f, so a set of 4 (1 << 2) gives kUp. None is the fallback rather than
    // a loop entry; a set of several types would end there too, so callers settle that case first.
    for (Filter f : {kSub, kUp, kAverage, kPaeth})
        if (types == (1u << f)) return f;
    return kNone;
}

int Channels(TPngKind kind) {
    switch (kind) {
        case TPngKind::Indexed: return 1;
        case TPngKind::RgbFromBgr: return 3;
        case TPngKind::Rgba: return 4;
    }
    // Each enumerator returns above; this is reached only by a value outside the enum.
    return 1;
}

// Being noreturn lets EncodeBitmap raise from its switch without giving kind a value there.
[[noreturn]] void RaiseInvalid() { throw EInvalidGraphicOperation("Invalid PNG image"); }

// Most significant byte first, as PNG stores integers: 258 becomes 0, 0, 1, 2.
void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutBig16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// A chunk's length and type; the data follow, then EndChunk adds the CRC of
// type and data.
size_t BeginChunk(std::vector<uint8_t>& out, const char (&type)[5]) {
    // An offset, not a pointer: the vector may reallocate while the chunk's data are appended.
    const size_t start = out.size();
    // A placeholder. The length is unknown until the data are in, and EndChunk overwrites it.
    PutBig32(out, 0);
    // type + 4 leaves out the string's terminating zero.
    out.insert(out.end(), type, type + 4);
    return start;
}

void EndChunk(std::vector<uint8_t>& out, size_t start) {
    // The 8 bytes are the length field and the type. For IHDR, 21 bytes since start give 21 - 8 =
    // 13 bytes of data.
    const size_t length = out.size() - start - 8;
    for (int i = 0; i < 4; ++i) out[start + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    const std::span<const uint8_t> typeAndData(out.data() + start + 4, length + 4);
    // The CRC is computed before PutBig32 runs, so the span is no longer needed when appending
    // moves the vector's storage. An empty chunk such as IEND still has a CRC, over its four type
    // bytes.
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
    // A colour is its three bytes in PLTE's order: the table goes in as one block.
    static_assert(sizeof(TPngColour) == 3 && offsetof(TPngColour, Green) == 1 && offsetof(TPngColour, Blue) == 2);
    const auto* colours = reinterpret_cast<const uint8_t*>(palette.Colours.data());
    out.insert(out.end(), colours, colours + sizeof(TPngColour) * palette.Colours.size());
    EndChunk(out, chunk);
    // tRNS may stop early: indices past its end are opaque.
    size_t count = palette.Alpha.size();
    while (count > 0 && palette.Alpha[count - 1] == 255) --count;
    // With only index 0 transparent, the loop stops at count 1 and tRNS holds a single byte.
    if (count == 0) return;
    const size_t alpha = BeginChunk(out, "tRNS");
    out.insert(out.end(), palette.Alpha.begin(), palette.Alpha.begin() + static_cast<std::ptrdiff_t>(count));
    EndChunk(out, alpha);
}

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours: the one nearest to a
// + b - c. With 10, 20 and 15 the estimate is 15, the distances are 5, 5 and 0, and c is returned.
// Ties go to a, then b; a decoder repeats this choice, so the order must not change. The
// arithmetic is in int because the estimate can leave 0..255.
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
    // Differences wrap modulo 256, and a decoder adds them back the same way: 5 after 250 is
    // stored as 11. Predictions come from the unfiltered row and prev, so out must be a separate
    // buffer.
    switch (filter) {
        case kNone:
            std::memcpy(out, row, n);
            break;
        case kSub:
            // The first pixel has no left neighbour. PNG counts it as zero, so these bytes stay as
            // they are.
            std::memcpy(out, row, bpp);
            for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
            break;
        case kUp:
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - prev[i]);
            break;
        case kAverage:
            for (size_t i = 0; i < bpp; ++i) out[i] = static_cast<uint8_t>(row[i] - (prev[i] >> 1));
            // The sum is an int and keeps its ninth bit: 200 and 100 average to 150.
            for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - ((row[i - bpp] + prev[i]) >> 1));
            break;
        case kPaeth:
            // With left and upper-left zero, Paeth always predicts the byte above, so the call is
            // spared here.
            for (size_t i = 0; i < bpp; ++i) out[i] = static_cast<uint8_t>(row[i] - prev[i]);
            for (size_t i = bpp; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - Paeth(row[i - bpp], prev[i], prev[i - bpp]));
            break;
    }
}

// Sum of the filtered bytes taken as signed: the smaller, the better the row
// tends to compress.
uint64_t Cost(const uint8_t* bytes, size_t n) {
    uint64_t sum = 0;
    // A byte of 255 counts as 1 and 128 counts as 128, so small steps down cost as little as small
    // steps up.
    for (size_t i = 0; i < n; ++i) sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(bytes[i])));
    return sum;
}

// The span must hold every row of the given size.
void CheckSpan(std::span<const uint8_t> rows, int32_t width, int32_t height, int64_t stride, TPngKind kind) {
    if (width < 1 || height < 1) RaiseInvalid();
    const int64_t rowBytes = int64_t{width} * Channels(kind);
    // This also refuses a negative stride. Bottom-up bitmaps reach EncodeRows without passing
    // through here.
    if (stride < rowBytes) RaiseInvalid();
    // The last row needs no padding. Three RGB rows of width 2 with stride 8 need 8 x 2 + 6 = 22
    // bytes: a size of 22 allows a stride of (22 - 6) / 2 = 8, a size of 21 only 7. Testing
    // rowBytes first keeps the difference from going negative, and height > 1 keeps the divisor
    // above zero.
    const auto size = static_cast<int64_t>(rows.size());
    // stride x (height - 1) + rowBytes <= size, without overflow.
    if (rowBytes > size || (height > 1 && stride > (size - rowBytes) / (height - 1))) RaiseInvalid();
}

// Gives the caller bytes that outlive the encoder, and turns a failed allocation into the
// program's own exception.
std::vector<uint8_t> Copy(std::span<const uint8_t> bytes) {
    try {
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace

// The working state of an encoder. The options, deflater and buffers last from picture to picture;
// the fields from open onwards are set anew for each one.
struct TPngEncoder::State {
    explicit State(const TPngOptions& o)
        : options(o), deflater(o.Compression.Level, o.Compression.Strategy, o.Threads, o.Compression.WholeLevel) {}

    TPngOptions options;
    ZSegmentDeflater deflater;     // reset per picture
    std::vector<uint8_t> out;      // the PNG file being made
    std::vector<uint8_t> wide;     // a filtered row too long for the deflater's room
    std::vector<uint8_t> rgb;      // a BGR row turned round
    std::vector<uint8_t> lent;     // RowBuffer's room
    std::vector<uint8_t> previous; // the row above, unfiltered; zeros above the first
    // Holds the filter being tried for a row, while best holds the cheapest so far. The two are
    // swapped rather than copied.
    std::vector<uint8_t> candidate;
    std::vector<uint8_t> best;

    // The picture being made.
    bool open = false;
    TPngKind kind = TPngKind::Indexed;
    int32_t height = 0;
    int32_t rows = 0;
    size_t rowBytes = 0;
    // The distance in bytes from a byte to the same channel of the pixel on its left.
    size_t bpp = 1;
    bool filtered = false;  // whether the row above is kept for the filters
    uint8_t filterTypes = 1;  // the filter types the rows are filtered with (TPngRowFilter)
    bool adaptive = false;    // more than one of them: each row's chosen
    size_t idat = 0;  // where the IDAT chunk starts in out
    // Points to out except while an animation frame is being added. Moving a TPngEncoder keeps
    // this pointer valid, since only the unique_ptr moves and the State stays where it is.
    std::vector<uint8_t>* target = &out;  // where the deflated rows go

    // Checks the size and sets up the rows of a picture whose deflated rows go to `to`.
    void Prepare(TPngKind k, int32_t width, int32_t h, std::vector<uint8_t>& to);
    void Begin(TPngKind k, int32_t width, int32_t h, const TPngPalette* palette);
    void AddRow(const uint8_t* row);
    std::span<const uint8_t> Finish();
};

void TPngEncoder::State::Prepare(TPngKind k, int32_t width, int32_t h, std::vector<uint8_t>& to) {
    // Closed until Begin has finished, so a throw on the way leaves no half-prepared picture open.
    // Animation frames run with open false throughout.
    open = false;
    if (width < 1 || h < 1) RaiseInvalid();
    const int channels = Channels(k);
    const int64_t n = int64_t{width} * channels;
    // n + 1 counts the filter type byte in front of each row. The first test is needed for the
    // second: it holds n + 1 to 2^30, so the product with h fits in 64 bits.
    if (n + 1 > kMaxPngRawBytes || (n + 1) * h > kMaxPngRawBytes) throw EOutOfMemory();

    kind = k;
    height = h;
    rows = 0;
    rowBytes = static_cast<size_t>(n);
    bpp = static_cast<size_t>(channels);
    const TPngRowFilter filter = k == TPngKind::Indexed || !options.FilterTrueColour ? TPngRowFilter::None
                                 : k == TPngKind::Rgba                                 ? options.RgbaFilter
                                                                                       : options.RgbFilter;
    // Bits that stand for no filter type are dropped, and an empty set becomes None: 0x20 & 0x1F
    // is 0, so Types 0x20 leaves the rows unfiltered.
    filterTypes = (filter.Types & kAllFilters) == 0 ? TPngRowFilter::None.Types : filter.Types & kAllFilters;
    // types & (types - 1) clears the lowest set bit, so something remains only if there were
    // several: 0x1F leaves 0x1E, 0x04 leaves 0.
    adaptive = (filterTypes & (filterTypes - 1)) != 0;
    // False only when None is the sole type, the one case in which FilterRow never reads the row
    // above.
    filtered = filterTypes != TPngRowFilter::None.Types;
    target = &to;
    // An abandoned picture may have left rows in the deflater; they must not run into this one.
    deflater.Reset();
    try {
        // rgb and lent only grow, so they can be longer than a row; rowBytes says how much of them
        // counts.
        if (k == TPngKind::RgbFromBgr && rgb.size() < rowBytes) rgb.resize(rowBytes);
        if (lent.size() < rowBytes) lent.resize(rowBytes);
        // Assigned rather than resized: the first row is predicted from a row of zeros, not from
        // the last row of the picture before.
        if (filtered) previous.assign(rowBytes, 0);
        if (adaptive) {
            candidate.resize(rowBytes);
            best.resize(rowBytes);
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

void TPngEncoder::State::Begin(TPngKind k, int32_t width, int32_t h, const TPngPalette* palette) {
    open = false;
    // Indexed needs a palette, and the true-colour kinds must come without one.
    if ((k == TPngKind::Indexed) != (palette != nullptr)) RaiseInvalid();
    // Runs before out is rewritten, so a refused size leaves the bytes already there alone.
    Prepare(k, width, h, out);
    try {
        out.assign(std::begin(kSignature), std::end(kSignature));
        const uint8_t colourType = k == TPngKind::Indexed ? kColourIndexed : k == TPngKind::Rgba ? kColourRgba : kColourRgb;
        WriteHeader(out, width, h, colourType);
        if (palette) WritePalette(out, *palette);
        // The chunk stays open while rows are added; Finish needs this offset to fill in its
        // length. PNG requires PLTE and tRNS to come before it.
        idat = BeginChunk(out, "IDAT");
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    open = true;
}

// Filters one row and hands it to the deflater. It does not test open, because animation frames
// are added with open false; the public AddRow makes that test.
void TPngEncoder::State::AddRow(const uint8_t* row) {
    if (rows >= height) {
        open = false;
        RaiseInvalid();
    }
    const size_t n = rowBytes;
    // The swap comes before filtering, since the filters and the row kept in previous must both
    // work on the bytes as PNG stores them. It goes to a separate buffer because the caller's row
    // is const.
    if (kind == TPngKind::RgbFromBgr) {
        uint8_t* to = rgb.data();
        for (size_t x = 0; x < n; x += 3, row += 3, to += 3) {
            to[0] = row[2];
            to[1] = row[1];
            to[2] = row[0];
        }
        row = rgb.data();
    }
    // The filtered row goes straight into the deflater's room when it fits.
    const bool fits = n + 1 <= ZSegmentDeflater::kSegmentBytes;
    if (!fits && wide.size() < n + 1) {
        try {
            wide.resize(n + 1);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
    // Either way `at` has room for n + 1 bytes: the filter type, then the filtered row.
    uint8_t* at = fits ? deflater.Room(n + 1, *target).data() : wide.data();
    if (adaptive) {
        Filter chosen = kNone;
        // No row's cost can reach this value, so the first type tried is always taken and best is
        // filled before it is copied.
        uint64_t lowest = std::numeric_limits<uint64_t>::max();
        for (Filter f : {kNone, kSub, kUp, kAverage, kPaeth}) {
            if ((filterTypes & (1u << f)) == 0) continue;
            FilterRow(f, row, previous.data(), n, bpp, candidate.data());
            const uint64_t cost = Cost(candidate.data(), n);
            if (cost < lowest) {
                lowest = cost;
                chosen = f;
                // Exchanges the storage without copying; candidate then holds the beaten row,
                // which the next try overwrites.
                best.swap(candidate);
            }
        }
        at[0] = chosen;
        std::memcpy(at + 1, best.data(), n);
    } else {
        const Filter f = TypeOf(filterTypes);
        at[0] = f;
        FilterRow(f, row, previous.data(), n, bpp, at + 1);
    }
    // A row built in the deflater's room only has to be committed; one built in wide is passed in
    // as a span.
    if (fits)
        deflater.Commit(n + 1);
    else
        deflater.Deflate(std::span<const uint8_t>(wide.data(), n + 1), *target);
    // Keeps the unfiltered row, because PNG predicts from original bytes. It must come after
    // filtering, which still needs the row above.
    if (filtered) std::memcpy(previous.data(), row, n);
    ++rows;
}

std::span<const uint8_t> TPngEncoder::State::Finish() {
    // Both tests matter: a picture may be closed by an error, or open with rows still to come.
    if (!open || rows != height) {
        open = false;
        RaiseInvalid();
    }
    open = false;
    // The deflater's remaining output must be in out before EndChunk, which takes the IDAT length
    // from out's size.
    deflater.Finish(out);
    try {
        EndChunk(out, idat);
        const size_t end = BeginChunk(out, "IEND");
        EndChunk(out, end);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    return out;
}

TPngEncoder::TPngEncoder(const TPngOptions& options) {
    try {
        state_ = std::make_unique<State>(options);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

// The destructor and moves are defined here because unique_ptr needs the complete State to delete
// it. A moved-from encoder has no State, so it may only be assigned to or destroyed.
TPngEncoder::~TPngEncoder() = default;
TPngEncoder::TPngEncoder(TPngEncoder&&) noexcept = default;
TPngEncoder& TPngEncoder::operator=(TPngEncoder&&) noexcept = default;

const TPngOptions& TPngEncoder::Options() const { return state_->options; }

void TPngEncoder::Begin(TPngKind kind, int32_t width, int32_t height, const TPngPalette* palette) {
    state_->Begin(kind, width, height, palette);
}

std::span<uint8_t> TPngEncoder::RowBuffer() {
    if (!state_->open) RaiseInvalid();
    // lent may be longer than this picture's rows, so the view is cut to rowBytes. The same room
    // can be refilled after each AddRow, since the filters keep their own copy of the row above.
    return std::span<uint8_t>(state_->lent.data(), state_->rowBytes);
}

void TPngEncoder::AddRow(std::span<const uint8_t> row) {
    State& s = *state_;
    // A row of the wrong length closes the picture instead of being skipped: later rows would then
    // belong to the wrong lines.
    if (!s.open || row.size() != s.rowBytes) {
        s.open = false;
        RaiseInvalid();
    }
    try {
        s.AddRow(row.data());
    } catch (...) {
        // The failed row may already be partly in the deflater, so the picture cannot be
        // continued.
        s.open = false;
        throw;
    }
}

std::span<const uint8_t> TPngEncoder::Finish() { return state_->Finish(); }

// Rows from first, each `step` bytes after the one above it (negative for a
// bitmap, whose rows lie bottom-up).
std::span<const uint8_t> TPngEncoder::EncodeRows(TPngKind kind, const uint8_t* first, int64_t step, int32_t width,
                                                 int32_t height, const TPngPalette* palette) {
    State& s = *state_;
    s.Begin(kind, width, height, palette);
    try {
        // The offset is computed in 64 bits and may be negative: with a step of -8, row 2 starts
        // 16 bytes before first.
        for (int32_t y = 0; y < height; ++y) s.AddRow(first + step * y);
    } catch (...) {
        s.open = false;
        throw;
    }
    return s.Finish();
}

std::span<const uint8_t> TPngEncoder::EncodeIndexed(std::span<const uint8_t> rows, int32_t width, int32_t height,
                                                    int64_t stride, const TPngPalette& palette) {
    // Checked before Begin, so refused input leaves a picture in progress as it was.
    CheckSpan(rows, width, height, stride, TPngKind::Indexed);
    return EncodeRows(TPngKind::Indexed, rows.data(), stride, width, height, &palette);
}

std::span<const uint8_t> TPngEncoder::EncodeRgbFromBgr(std::span<const uint8_t> rows, int32_t width, int32_t height,
                                                       int64_t stride) {
    CheckSpan(rows, width, height, stride, TPngKind::RgbFromBgr);
    return EncodeRows(TPngKind::RgbFromBgr, rows.data(), stride, width, height, nullptr);
}

std::span<const uint8_t> TPngEncoder::EncodeRgba(std::span<const uint8_t> rows, int32_t width, int32_t height,
                                                 int64_t stride) {
    CheckSpan(rows, width, height, stride, TPngKind::Rgba);
    return EncodeRows(TPngKind::Rgba, rows.data(), stride, width, height, nullptr);
}

std::span<const uint8_t> TPngEncoder::EncodeBitmap(const TBitmap& bitmap, const TPngPalette* palette) {
    TPngKind kind;
    switch (bitmap.PixelFormat()) {
        case TPixelFormat::pf8bit: kind = TPngKind::Indexed; break;
        case TPixelFormat::pf24bit: kind = TPngKind::RgbFromBgr; break;
        default: RaiseInvalid();
    }
    // Declared outside the if because palette may point into it until EncodeRows returns.
    std::optional<TPngPalette> own;
    if (kind == TPngKind::Indexed && !palette) palette = &own.emplace(OpaquePngPalette(bitmap.Palette()));
    // Begin refuses a palette for a true-colour kind, so one given with a pf24bit bitmap is
    // dropped here.
    if (kind != TPngKind::Indexed) palette = nullptr;
    if (bitmap.Width() == 0 || bitmap.Height() == 0) {
        // Three bytes serve both kinds: an indexed pixel reads one, an RGB pixel all three.
        static constexpr uint8_t kZeroPixel[3] = {0, 0, 0};
        return EncodeRows(kind, kZeroPixel, 0, 1, 1, palette);
    }
    // Row 0 is the top row; the next row down lies one stride lower in memory.
    return EncodeRows(kind, bitmap.ScanLine(0), -int64_t{bitmap.Stride()}, bitmap.Width(), bitmap.Height(), palette);
}

std::span<const uint8_t> TPngEncoder::Encode(const TBitmap& bitmap) { return EncodeBitmap(bitmap, nullptr); }

std::span<const uint8_t> TPngEncoder::Encode(const TBitmap& bitmap, const TPngPalette& palette) {
    return EncodeBitmap(bitmap, &palette);
}

void TPngEncoder::BeginAnimation(TApng& apng, int32_t width, int32_t height, uint32_t frames, uint32_t plays,
                                 const TPngPalette& palette) {
    // Stays closed until the header chunks are complete. None of this touches state_, so a picture
    // given row by row can go on across the call.
    apng.Open = false;
    // PNG limits its four-byte integers to 2^31 - 1.
    if (width < 1 || height < 1 || frames < 1 || frames > 0x7FFFFFFFu) RaiseInvalid();
    try {
        std::vector<uint8_t>& out = apng.Bytes;
        out.assign(std::begin(kSignature), std::end(kSignature));
        WriteHeader(out, width, height, kColourIndexed);
        WritePalette(out, palette);
        // acTL has to stand before the first IDAT for the file to count as animated.
        const size_t control = BeginChunk(out, "acTL");
        PutBig32(out, frames);
        PutBig32(out, plays);
        EndChunk(out, control);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    apng.Width = width;
    apng.Height = height;
    apng.FramesLeft = frames;
    apng.Sequence = 0;
    apng.Open = true;
}

void TPngEncoder::AddAnimationFrame(TApng& apng, const TApngFrame& frame, std::span<const uint8_t> rows,
                                    int64_t stride) {
    // The first frame's fcTL takes number 0 and raises Sequence, so 0 means that no frame has been
    // written.
    const bool first = apng.Open && apng.Sequence == 0;
    // Written with subtraction because X + Width could overflow. On a canvas 100 wide with X at
    // 90, a Width of 10 passes and 11 does not. X and Y are tested first, so the differences stay
    // in range.
    const bool inside = frame.X >= 0 && frame.Y >= 0 && frame.Width >= 1 && frame.Height >= 1 &&
                        frame.Width <= apng.Width - frame.X && frame.Height <= apng.Height - frame.Y;
    const bool whole = frame.X == 0 && frame.Y == 0 && frame.Width == apng.Width && frame.Height == apng.Height;
    if (!apng.Open || apng.FramesLeft == 0 || !inside || (first && !whole) || frame.DelayDenominator == 0) {
        apng.Open = false;
        RaiseInvalid();
    }
    State& s = *state_;
    std::vector<uint8_t>& out = apng.Bytes;
    try {
        // Inside the try so that a bad span also closes the animation, and ahead of the first
        // chunk so that nothing has been appended by then.
        CheckSpan(rows, frame.Width, frame.Height, stride, TPngKind::Indexed);
        const size_t control = BeginChunk(out, "fcTL");
        // fcTL and fdAT share one count, and IDAT carries no number: the first frame uses 0, the
        // second 1 and 2, the third 3 and 4.
        PutBig32(out, apng.Sequence++);
        PutBig32(out, static_cast<uint32_t>(frame.Width));
        PutBig32(out, static_cast<uint32_t>(frame.Height));
        PutBig32(out, static_cast<uint32_t>(frame.X));
        PutBig32(out, static_cast<uint32_t>(frame.Y));
        PutBig16(out, frame.DelayNumerator);
        PutBig16(out, frame.DelayDenominator);
        out.push_back(0);  // dispose op NONE: the frame stays as the next one's background
        out.push_back(0);  // blend op SOURCE: the rectangle's pixels replace the canvas's
        EndChunk(out, control);
        size_t data;
        if (first) {
            data = BeginChunk(out, "IDAT");
        } else {
            data = BeginChunk(out, "fdAT");
            // This number is part of the chunk's data, so EndChunk includes it in the length and
            // CRC.
            PutBig32(out, apng.Sequence++);
        }
        // Prepare instead of Begin, because the frame's chunks are written here. It points the
        // deflater's output at apng.Bytes, leaves s.out untouched and clears s.open, which ends
        // any picture begun but not finished.
        s.Prepare(TPngKind::Indexed, frame.Width, frame.Height, out);
        for (int32_t y = 0; y < frame.Height; ++y) s.AddRow(rows.data() + stride * y);
        // Each frame is a complete zlib stream of its own, ended before its chunk is closed.
        s.deflater.Finish(out);
        EndChunk(out, data);
    } catch (const std::bad_alloc&) {
        apng.Open = false;
        throw EOutOfMemory();
    } catch (...) {
        // Bytes may now end in an unfinished chunk, so no further frame is accepted.
        apng.Open = false;
        throw;
    }
    // Bytes belongs to the caller and may be gone before the encoder is used again.
    s.target = &s.out;
    // Counted only once the whole frame is in.
    --apng.FramesLeft;
}

std::span<const uint8_t> TPngEncoder::FinishAnimation(TApng& apng) {
    if (!apng.Open || apng.FramesLeft != 0) {
        apng.Open = false;
        RaiseInvalid();
    }
    apng.Open = false;
    try {
        const size_t end = BeginChunk(apng.Bytes, "IEND");
        EndChunk(apng.Bytes, end);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    // A view of apng.Bytes, not of the encoder's buffer, so later pictures do not disturb it.
    return apng.Bytes;
}

int64_t ApngBytes(int64_t width, int64_t height, int64_t frames) {
    // Signature, IHDR, PLTE, tRNS, acTL and IEND; per frame its fcTL, its
    // data chunk's header and sequence number, and deflate's worst.
    const int64_t file = 8 + 25 + (12 + 768) + (12 + 256) + 20 + 12;
    // One filter type byte per row plus one byte per pixel: 100 x 50 gives 101 x 50 = 5050.
    const auto raw = static_cast<uint64_t>((width + 1) * height);
    // 38 is fcTL: 12 bytes of chunk framing and 26 of data. 16 is the framing of fdAT and its
    // number; the first frame's IDAT has no number, so the total is 4 bytes generous.
    return file + frames * (38 + 16 + static_cast<int64_t>(ZSegmentDeflater::Bound(raw)));
}

TPngPalette OpaquePngPalette(const PaletteObject* palette) {
    // The constructor has already set each Alpha to 255; only the colours are filled in below.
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
    // Repeats the check EncodeIndexed makes, so that bad sizes are refused before an encoder and
    // its deflater are created.
    CheckSpan(rows, width, height, stride, TPngKind::Indexed);
    // The span points into the temporary encoder, which lives until the end of this full
    // expression, so the copy is made in time.
    return Copy(TPngEncoder(options).EncodeIndexed(rows, width, height, stride, palette));
}

std::vector<uint8_t> EncodePngRgbFromBgr(std::span<const uint8_t> rows, int32_t width, int32_t height,
                                         int64_t stride, const TPngOptions& options) {
    CheckSpan(rows, width, height, stride, TPngKind::RgbFromBgr);
    return Copy(TPngEncoder(options).EncodeRgbFromBgr(rows, width, height, stride));
}

std::vector<uint8_t> EncodePngRgba(std::span<const uint8_t> rows, int32_t width, int32_t height, int64_t stride,
                                   const TPngOptions& options) {
    CheckSpan(rows, width, height, stride, TPngKind::Rgba);
    return Copy(TPngEncoder(options).EncodeRgba(rows, width, height, stride));
}

std::vector<uint8_t> EncodePng(const TBitmap& bitmap, const TPngOptions& options) {
    // The bitmap needs no span check; EncodeBitmap takes size and stride from the bitmap itself.
    return Copy(TPngEncoder(options).Encode(bitmap));
}

std::vector<uint8_t> EncodePng(const TBitmap& bitmap, const TPngPalette& palette, const TPngOptions& options) {
    return Copy(TPngEncoder(options).Encode(bitmap, palette));
}

}  // namespace tovrel
