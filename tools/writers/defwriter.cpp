#include "writers/defwriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "def/defformat.h"

namespace tovrel::writers {

namespace df = tovrel::defformat;

namespace {

void PutI32(std::vector<uint8_t>& out, int64_t at, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(at + i)] = static_cast<uint8_t>(v >> (8 * i));
}

void AppendI32(std::vector<uint8_t>& out, int32_t value) {
    out.resize(out.size() + 4);
    PutI32(out, static_cast<int64_t>(out.size()) - 4, value);
}

void PutU16(std::vector<uint8_t>& out, int64_t at, int64_t value) {
    if (value < 0 || value > 0xFFFF) throw std::invalid_argument("DEF frame too large for 16-bit offsets");
    out[static_cast<size_t>(at)] = static_cast<uint8_t>(value);
    out[static_cast<size_t>(at + 1)] = static_cast<uint8_t>(value >> 8);
}

// The run-length rules of one encoding family.
struct RunRules {
    int32_t maxCount;       // longest run of either kind
    int32_t maxFillValue;   // values above this can only be literals
    bool wideSegments;      // encoding 1: (code, count - 1) pairs; else one byte
    int32_t minFreshFill;   // shortest fill run worth it between literals
};

// A fill costs a segment head; a literal one head plus its bytes. In
// encoding 1 a lone pixel is cheaper inside a literal, in 2 and 3 as a fill.
constexpr RunRules kWideRules{df::kMaxCount, df::kLiteralCode - 1, true, 2};
constexpr RunRules kSmallRules{df::kSmallMaxCount, df::kSmallLiteralCode - 1, false, 1};
// Breaking a literal for a fill pays a new literal head: only longer runs do.
constexpr int32_t kMinFillInsideLiteral = 3;

void AppendSegmentHead(std::vector<uint8_t>& out, const RunRules& rules, int32_t code, int32_t count) {
    if (rules.wideSegments) {
        out.push_back(static_cast<uint8_t>(code));
        out.push_back(static_cast<uint8_t>(count - 1));
    } else {
        out.push_back(static_cast<uint8_t>((code << 5) | (count - 1)));
    }
}

void AppendLiteral(std::vector<uint8_t>& out, const RunRules& rules, const uint8_t* pixels, int32_t count) {
    const int32_t literalCode = rules.wideSegments ? df::kLiteralCode : df::kSmallLiteralCode;
    AppendSegmentHead(out, rules, literalCode, count);
    out.insert(out.end(), pixels, pixels + count);
}

// Encodes `width` pixels as segments: a value that may be a fill code becomes
// a fill run when its run is long enough to pay; everything else gathers into
// literal runs. Runs never exceed the encoding's count.
void AppendSegments(std::vector<uint8_t>& out, const RunRules& rules, const uint8_t* pixels, int32_t width) {
    int32_t literalStart = 0;
    int32_t literalCount = 0;
    auto flushLiteral = [&] {
        if (literalCount > 0) AppendLiteral(out, rules, pixels + literalStart, literalCount);
        literalCount = 0;
    };
    int32_t i = 0;
    while (i < width) {
        const uint8_t value = pixels[i];
        int32_t run = 1;
        while (i + run < width && run < rules.maxCount && pixels[i + run] == value) ++run;
        const int32_t minFill = literalCount == 0 ? rules.minFreshFill : kMinFillInsideLiteral;
        if (value <= rules.maxFillValue && run >= minFill) {
            flushLiteral();
            AppendSegmentHead(out, rules, value, run);
            i += run;
            continue;
        }
        if (literalCount == 0) literalStart = i;
        ++literalCount;
        ++i;
        if (literalCount == rules.maxCount) flushLiteral();
    }
    flushLiteral();
}

void CheckFrame(const DefFrame& frame) {
    if (frame.Encoding < 0 || frame.Encoding > 3) throw std::invalid_argument("unknown DEF frame encoding");
    if (frame.Width < 0 || frame.Height < 0) throw std::invalid_argument("negative DEF frame size");
    if (static_cast<int64_t>(frame.Pixels.size()) != int64_t{frame.Width} * frame.Height)
        throw std::invalid_argument("DEF frame pixels are not Width x Height");
    if (frame.ShortHeader) {
        if (frame.Encoding != 1) throw std::invalid_argument("only encoding 1 has a short header");
        if (frame.Width != frame.FullWidth || frame.Height != frame.FullHeight || frame.LeftMargin != 0 ||
            frame.TopMargin != 0)
            throw std::invalid_argument("a short-header frame is its full size at 0, 0");
    } else if (frame.Encoding == 1 && frame.Width > frame.FullWidth && frame.Height > frame.FullHeight) {
        throw std::invalid_argument("such an encoding 1 frame would read as one with a short header");
    }
    if (frame.Encoding == 3 && frame.Width % df::kBlockWidth != 0)
        throw std::invalid_argument("encoding 3 needs a width that is a multiple of 32");
}

// Encoding 1: 32-bit row offsets from the pixel base, then the rows' segments.
// With the short header, the row table must read as a frame size larger than
// the full size both ways: its first word (row 0) above the width and its
// second word (row 1, or padding) above the height. The rows then start far
// enough out, and padding words carry that start.
void AppendEncoding1(std::vector<uint8_t>& out, const DefFrame& frame) {
    const int64_t base = static_cast<int64_t>(out.size());
    const int64_t h = frame.Height;
    int64_t rowsStart = 4 * h;
    if (frame.ShortHeader) {
        rowsStart = std::max({rowsStart, int64_t{8}, int64_t{frame.Width} + 1, h + 1});
        rowsStart = (rowsStart + 3) / 4 * 4;
    }
    out.resize(static_cast<size_t>(base + rowsStart));
    for (int64_t pad = 4 * h; pad < rowsStart; pad += 4) PutI32(out, base + pad, static_cast<int32_t>(rowsStart));
    for (int64_t row = 0; row < h; ++row) {
        PutI32(out, base + 4 * row, static_cast<int32_t>(static_cast<int64_t>(out.size()) - base));
        AppendSegments(out, kWideRules, frame.Pixels.data() + row * frame.Width, frame.Width);
    }
}

// Encodings 2 and 3: 16-bit offsets from the pixel base, one per row (2) or per
// block of 32 pixels (3), then the segments of each unit in order.
void AppendSmallEncoding(std::vector<uint8_t>& out, const DefFrame& frame, int64_t units, int32_t unitWidth) {
    const int64_t base = static_cast<int64_t>(out.size());
    out.resize(static_cast<size_t>(base + 2 * units));
    for (int64_t unit = 0; unit < units; ++unit) {
        PutU16(out, base + 2 * unit, static_cast<int64_t>(out.size()) - base);
        AppendSegments(out, kSmallRules, frame.Pixels.data() + unit * unitWidth, unitWidth);
    }
}

std::vector<uint8_t> PaddedName(const std::string& name) {
    if (static_cast<int64_t>(name.size()) > df::kFrameNameSize) throw std::invalid_argument("DEF frame name too long");
    std::vector<uint8_t> bytes(df::kFrameNameSize, 0);
    std::memcpy(bytes.data(), name.data(), name.size());
    return bytes;
}

}  // namespace

std::vector<uint8_t> EncodeDefFrame(const DefFrame& frame) {
    CheckFrame(frame);
    std::vector<uint8_t> out;
    AppendI32(out, 0);  // the frame's size after its header, filled in below
    AppendI32(out, frame.Encoding);
    AppendI32(out, frame.FullWidth);
    AppendI32(out, frame.FullHeight);
    if (!frame.ShortHeader) {
        AppendI32(out, frame.Width);
        AppendI32(out, frame.Height);
        AppendI32(out, frame.LeftMargin);
        AppendI32(out, frame.TopMargin);
    }
    const int64_t headerSize = static_cast<int64_t>(out.size());
    switch (frame.Encoding) {
        case 0: out.insert(out.end(), frame.Pixels.begin(), frame.Pixels.end()); break;
        case 1: AppendEncoding1(out, frame); break;
        case 2: AppendSmallEncoding(out, frame, frame.Height, frame.Width); break;
        default:
            AppendSmallEncoding(out, frame, int64_t{frame.Width / df::kBlockWidth} * frame.Height, df::kBlockWidth);
            break;
    }
    PutI32(out, 0, static_cast<int32_t>(static_cast<int64_t>(out.size()) - headerSize));
    return out;
}

std::vector<uint8_t> WriteDef(const DefSprite& sprite) {
    std::vector<uint8_t> out;
    AppendI32(out, sprite.Type);
    AppendI32(out, sprite.Width);
    AppendI32(out, sprite.Height);
    AppendI32(out, static_cast<int32_t>(sprite.Groups.size()));
    out.insert(out.end(), sprite.Palette.begin(), sprite.Palette.end());

    // Group records with their tables; the offset slots are filled once the
    // frames' places are known.
    std::vector<int64_t> offsetSlots;
    for (const DefGroup& group : sprite.Groups) {
        AppendI32(out, group.Type);
        AppendI32(out, static_cast<int32_t>(group.Frames.size()));
        AppendI32(out, 0);
        AppendI32(out, 0);
        for (const DefFrame& frame : group.Frames) {
            const std::vector<uint8_t> name = PaddedName(frame.Name);
            out.insert(out.end(), name.begin(), name.end());
        }
        for (size_t k = 0; k < group.Frames.size(); ++k) {
            offsetSlots.push_back(static_cast<int64_t>(out.size()));
            AppendI32(out, 0);
        }
    }

    size_t slot = 0;
    std::vector<int32_t> frameOffsets;
    for (const DefGroup& group : sprite.Groups) {
        for (const DefFrame& frame : group.Frames) {
            if (frame.SharesDataOf >= 0) {
                if (static_cast<size_t>(frame.SharesDataOf) >= frameOffsets.size())
                    throw std::invalid_argument("a frame can share only an earlier frame's data");
                frameOffsets.push_back(frameOffsets[static_cast<size_t>(frame.SharesDataOf)]);
                PutI32(out, offsetSlots[slot++], frameOffsets.back());
                continue;
            }
            const int64_t at = static_cast<int64_t>(out.size());
            if (at > std::numeric_limits<int32_t>::max()) throw std::invalid_argument("DEF file too large");
            frameOffsets.push_back(static_cast<int32_t>(at));
            PutI32(out, offsetSlots[slot++], static_cast<int32_t>(at));
            const std::vector<uint8_t> bytes = frame.RawBytes.empty() ? EncodeDefFrame(frame) : frame.RawBytes;
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    }
    return out;
}

std::array<uint8_t, 768> TestPalette() {
    std::array<uint8_t, 768> palette{};
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<uint8_t>(i);
        palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
        palette[3 * i + 2] = static_cast<uint8_t>(i * 7);
    }
    return palette;
}

}  // namespace tovrel::writers
