#include "pack/frameencoder.h"

#include <algorithm>

#include "common/bytewriter.h"
#include "def/defformat.h"

namespace tovrel {
namespace {

namespace df = defformat;

// Indices the game draws specially; stored as fill runs.
constexpr uint8_t kLastSpecial = 7;
// A run of a plain index pays as a fill run in encoding 1 from this length
// (2 bytes against as many literal bytes), and breaks an open literal run
// from this length (2 bytes and a new literal head of 2).
constexpr int32_t kFreshFill = 2;
constexpr int32_t kBreakingFill = 4;

// The segments of one row (encoding 1): (code, count - 1) pairs, code 255 a
// literal run followed by its bytes.
void AppendWideSegments(std::vector<uint8_t>& out, const uint8_t* pixels, int32_t width) {
    int32_t literalStart = 0;
    int32_t literalCount = 0;
    auto flush = [&] {
        if (literalCount == 0) return;
        out.push_back(static_cast<uint8_t>(df::kLiteralCode));
        out.push_back(static_cast<uint8_t>(literalCount - 1));
        out.insert(out.end(), pixels + literalStart, pixels + literalStart + literalCount);
        literalCount = 0;
    };
    for (int32_t x = 0; x < width;) {
        const uint8_t value = pixels[x];
        int32_t run = 1;
        while (x + run < width && run < df::kMaxCount && pixels[x + run] == value) ++run;
        const bool fill = value != df::kLiteralCode &&
                          (value <= kLastSpecial || run >= (literalCount > 0 ? kBreakingFill : kFreshFill));
        if (fill) {
            flush();
            out.push_back(value);
            out.push_back(static_cast<uint8_t>(run - 1));
            x += run;
            continue;
        }
        if (literalCount == 0) literalStart = x;
        ++literalCount;
        ++x;
        if (literalCount == df::kMaxCount) flush();
    }
    flush();
}

// The segments of a row or block (encodings 2 and 3): one byte, the code in
// its top 3 bits and count - 1 in the low 5; code 7 a literal run.
void AppendSmallSegments(std::vector<uint8_t>& out, const uint8_t* pixels, int32_t width) {
    constexpr uint8_t kLastFill = df::kSmallLiteralCode - 1;
    for (int32_t x = 0; x < width;) {
        const uint8_t value = pixels[x];
        int32_t run = 1;
        if (value <= kLastFill) {
            while (x + run < width && run < df::kSmallMaxCount && pixels[x + run] == value) ++run;
            out.push_back(static_cast<uint8_t>((value << 5) | (run - 1)));
        } else {
            while (x + run < width && run < df::kSmallMaxCount && pixels[x + run] > kLastFill) ++run;
            out.push_back(static_cast<uint8_t>((df::kSmallLiteralCode << 5) | (run - 1)));
            out.insert(out.end(), pixels + x, pixels + x + run);
        }
        x += run;
    }
}

// Encoding 1. With the short header, the row table stands where the frame
// size would: its first two words must read as a size larger than the full
// size both ways, so the rows start far enough out (padding words between).
void AppendEncoding1(std::vector<uint8_t>& out, const TFrameToEncode& f) {
    const size_t base = out.size();
    const int64_t h = f.Height;
    int64_t rowsStart = 4 * h;
    if (f.ShortHeader) rowsStart = (std::max({rowsStart, int64_t{8}, int64_t{f.Width} + 1, h + 1}) + 3) / 4 * 4;
    out.resize(base + static_cast<size_t>(rowsStart));
    for (int64_t pad = 4 * h; pad < rowsStart; pad += 4) PutI32(out, base + static_cast<size_t>(pad), rowsStart);
    for (int64_t row = 0; row < h; ++row) {
        PutI32(out, base + static_cast<size_t>(4 * row), static_cast<int64_t>(out.size() - base));
        AppendWideSegments(out, f.Pixels.data() + row * f.Width, f.Width);
    }
}

// Encodings 2 and 3: 16-bit offsets, one per unit (a row, or a block of 32
// pixels), then each unit's segments. False when an offset passes 16 bits.
bool AppendSmallEncoding(std::vector<uint8_t>& out, const TFrameToEncode& f, int64_t units, int32_t unitWidth) {
    const size_t base = out.size();
    out.resize(base + static_cast<size_t>(2 * units));
    for (int64_t unit = 0; unit < units; ++unit) {
        const size_t offset = out.size() - base;
        if (offset > 0xFFFF) return false;
        PutU16(out.data() + base + static_cast<size_t>(2 * unit), static_cast<uint16_t>(offset));
        AppendSmallSegments(out, f.Pixels.data() + unit * unitWidth, unitWidth);
    }
    return true;
}

}  // namespace

TEncodedFrame EncodeFrame(const TFrameToEncode& f) {
    TEncodedFrame result;
    if (f.Encoding == 3 && f.Width % df::kBlockWidth != 0) {
        result.CannotHold = "encoding 3 needs a width that is a multiple of 32, and the frame is " +
                            std::to_string(f.Width) + " pixels wide";
        return result;
    }
    if (f.Encoding == 1 && !f.ShortHeader && f.Width > f.FullWidth && f.Height > f.FullHeight) {
        result.CannotHold = "encoding 1 reads a rectangle larger than the full size both ways as a short header";
        return result;
    }
    std::vector<uint8_t>& out = result.Bytes;
    AppendI32(out, 0);  // the length of the data after the header, filled in below
    AppendI32(out, f.Encoding);
    AppendI32(out, f.FullWidth);
    AppendI32(out, f.FullHeight);
    if (!f.ShortHeader) {
        AppendI32(out, f.Width);
        AppendI32(out, f.Height);
        AppendI32(out, f.LeftMargin);
        AppendI32(out, f.TopMargin);
    }
    const size_t headerSize = out.size();
    bool held = true;
    switch (f.Encoding) {
        case 0: out.insert(out.end(), f.Pixels.begin(), f.Pixels.end()); break;
        case 1: AppendEncoding1(out, f); break;
        case 2: held = AppendSmallEncoding(out, f, f.Height, f.Width); break;
        default:
            held = AppendSmallEncoding(out, f, int64_t{f.Width / df::kBlockWidth} * f.Height, df::kBlockWidth);
            break;
    }
    if (!held) {
        result.Bytes.clear();
        result.CannotHold = "the frame's data pass the 16-bit offsets of encoding " + std::to_string(f.Encoding);
        return result;
    }
    PutI32(out, 0, static_cast<int64_t>(out.size() - headerSize));
    return result;
}

}  // namespace tovrel
