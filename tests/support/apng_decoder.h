// An animated PNG (APNG) decoder of the tests' own, over zlib's inflate and
// nothing of the product's PNG code: it reads the signature and the chunks
// IHDR, PLTE, tRNS, acTL, fcTL, IDAT, fdAT and IEND (others are skipped),
// checks every CRC and the sequence numbers of fcTL and fdAT, inflates and
// unfilters the pixels (all five filters) of 8-bit indexed, RGB and RGBA
// pictures, and composes the frames on the canvas as their dispose and blend
// ops say. Each frame comes out as the whole canvas shown during its delay:
// RGBA, and palette indices too for an indexed picture. A PNG without acTL
// is one frame, its image. Every size and offset is checked before use; the
// first fault found is returned as the error.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include "support/png_support.h"

namespace tovrel::testing {

struct ApngFrameControl {
    uint32_t sequence = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint16_t delayNumerator = 0;
    uint16_t delayDenominator = 0;
    uint8_t dispose = 0;  // 0 none, 1 background, 2 previous
    uint8_t blend = 0;    // 0 source, 1 over
};

struct DecodedApng {
    std::string error;  // empty when the file was read whole
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t colourType = 0;
    bool animated = false;  // an acTL was there
    uint32_t numFrames = 0;
    uint32_t numPlays = 0;
    bool firstFrameIsImage = false;  // an fcTL stood before IDAT
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<uint8_t> alpha;                   // tRNS of an indexed picture
    std::vector<ApngFrameControl> controls;       // one per frame
    std::vector<std::vector<uint8_t>> indices;    // per frame, the canvas's indices (indexed pictures)
    std::vector<std::vector<uint8_t>> rgba;       // per frame, the canvas in RGBA
    std::vector<uint32_t> dataChunks;             // per frame, how many IDAT or fdAT chunks held it
};

namespace apng_detail {

inline uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline uint8_t PaethOf(uint8_t a, uint8_t b, uint8_t c) {
    const int p = int{a} + int{b} - int{c};
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// The zlib stream inflated to exactly `expected` bytes; false when it holds
// more or fewer, or is damaged.
inline bool Inflate(const std::vector<uint8_t>& stream, size_t expected, std::vector<uint8_t>& out) {
    out.assign(expected + 1, 0);  // one byte more, to see a stream that is too long
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.total_out == expected && z.avail_in == 0;
    inflateEnd(&z);
    out.resize(expected);
    return whole;
}

// Rows of width x bpp bytes, each after its filter byte, unfiltered in place
// into pixels; false for an unknown filter.
inline bool Unfilter(const std::vector<uint8_t>& raw, uint32_t width, uint32_t height, size_t bpp,
                     std::vector<uint8_t>& pixels) {
    const size_t n = size_t{width} * bpp;
    pixels.assign(n * height, 0);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t filter = raw[y * (n + 1)];
        const uint8_t* in = raw.data() + y * (n + 1) + 1;
        uint8_t* row = pixels.data() + y * n;
        const uint8_t* up = y > 0 ? row - n : nullptr;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t a = i >= bpp ? row[i - bpp] : 0;
            const uint8_t b = up ? up[i] : 0;
            const uint8_t c = up && i >= bpp ? up[i - bpp] : 0;
            uint8_t predicted = 0;
            switch (filter) {
                case 0: predicted = 0; break;
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = static_cast<uint8_t>((int{a} + int{b}) / 2); break;
                case 4: predicted = PaethOf(a, b, c); break;
                default: return false;
            }
            row[i] = static_cast<uint8_t>(in[i] + predicted);
        }
    }
    return true;
}

}  // namespace apng_detail

inline DecodedApng DecodeApng(const std::vector<uint8_t>& bytes) {
    using namespace apng_detail;
    DecodedApng png;
    auto fail = [&png](const std::string& why) {
        if (png.error.empty()) png.error = why;
        return png;
    };
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return fail("no PNG signature");

    size_t bpp = 0;
    bool seenIhdr = false, seenPlte = false, seenIdat = false, idatEnded = false, seenIend = false;
    uint32_t nextSequence = 0;
    std::optional<ApngFrameControl> pending;  // the fcTL whose data are being gathered
    std::vector<uint8_t> stream;              // their zlib stream so far
    uint32_t chunksOfFrame = 0;
    std::vector<uint8_t> canvasIndices, canvasRgba;

    // Composes the frame of `control` from its gathered stream.
    auto compose = [&](const ApngFrameControl& control) -> bool {
        std::vector<uint8_t> raw, pixels;
        const size_t rowBytes = size_t{control.width} * bpp;
        if (!Inflate(stream, (rowBytes + 1) * control.height, raw)) {
            fail("frame data do not inflate to its rows");
            return false;
        }
        if (!Unfilter(raw, control.width, control.height, bpp, pixels)) {
            fail("unknown row filter");
            return false;
        }
        const bool indexed = png.colourType == 3;
        const size_t canvasPixels = size_t{png.width} * png.height;
        if (canvasRgba.empty()) {
            canvasRgba.assign(canvasPixels * 4, 0);
            if (indexed) canvasIndices.assign(canvasPixels, 0);
        }
        const std::vector<uint8_t> beforeRgba = canvasRgba, beforeIndices = canvasIndices;
        for (uint32_t y = 0; y < control.height; ++y)
            for (uint32_t x = 0; x < control.width; ++x) {
                const uint8_t* p = pixels.data() + (size_t{y} * control.width + x) * bpp;
                std::array<uint8_t, 4> colour{};
                if (indexed) {
                    if (p[0] >= png.palette.size()) {
            fail("index past the palette");
            return false;
        }
                    const auto& c = png.palette[p[0]];
                    colour = {c[0], c[1], c[2], p[0] < png.alpha.size() ? png.alpha[p[0]] : uint8_t{255}};
                } else if (png.colourType == 2) {
                    colour = {p[0], p[1], p[2], 255};
                } else {
                    colour = {p[0], p[1], p[2], p[3]};
                }
                const size_t at = size_t{control.y + y} * png.width + (control.x + x);
                uint8_t* to = canvasRgba.data() + at * 4;
                if (control.blend == 0 || colour[3] == 255) {
                    std::memcpy(to, colour.data(), 4);
                    if (indexed) canvasIndices[at] = p[0];
                } else if (colour[3] != 0) {
                    // OVER with partial alpha, not premultiplied.
                    const int a = colour[3], b = to[3];
                    const int outA = a + b * (255 - a) / 255;
                    for (int k = 0; k < 3; ++k)
                        to[k] = static_cast<uint8_t>((colour[k] * a + to[k] * b * (255 - a) / 255) / outA);
                    to[3] = static_cast<uint8_t>(outA);
                    if (indexed) {
            fail("a half-transparent index blended OVER has no index");
            return false;
        }
                }
            }
        png.controls.push_back(control);
        png.rgba.push_back(canvasRgba);
        if (indexed) png.indices.push_back(canvasIndices);
        png.dataChunks.push_back(chunksOfFrame);
        // What the next frame is drawn on.
        const bool first = png.controls.size() == 1;
        const uint8_t dispose = first && control.dispose == 2 ? 1 : control.dispose;
        for (uint32_t y = 0; y < control.height && dispose != 0; ++y)
            for (uint32_t x = 0; x < control.width; ++x) {
                const size_t at = size_t{control.y + y} * png.width + (control.x + x);
                if (dispose == 1) {
                    std::memset(canvasRgba.data() + at * 4, 0, 4);
                    if (indexed) canvasIndices[at] = 0;
                } else {
                    std::memcpy(canvasRgba.data() + at * 4, beforeRgba.data() + at * 4, 4);
                    if (indexed) canvasIndices[at] = beforeIndices[at];
                }
            }
        stream.clear();
        chunksOfFrame = 0;
        return true;
    };

    size_t at = 8;
    while (at < bytes.size()) {
        if (seenIend) return fail("bytes after IEND");
        if (bytes.size() - at < 12) return fail("chunk header cut short");
        const uint32_t length = Big32(bytes.data() + at);
        if (length > bytes.size() - at - 12) return fail("chunk data cut short");
        const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        const uint8_t* data = bytes.data() + at + 8;
        if (Big32(data + length) != BitwiseCrc32(bytes.data() + at + 4, length + 4)) return fail("CRC of " + type);
        at += 12 + size_t{length};
        if (!seenIhdr && type != "IHDR") return fail("IHDR is not the first chunk");
        if (type != "IDAT" && seenIdat) idatEnded = true;

        if (type == "IHDR") {
            if (seenIhdr || length != 13) return fail("IHDR twice or of the wrong length");
            seenIhdr = true;
            png.width = Big32(data);
            png.height = Big32(data + 4);
            png.colourType = data[9];
            if (png.width == 0 || png.height == 0 || uint64_t{png.width} * png.height > (uint64_t{1} << 28))
                return fail("canvas size");
            if (data[8] != 8) return fail("bit depth other than 8");
            if (data[10] != 0 || data[11] != 0 || data[12] != 0) return fail("compression, filter or interlace method");
            bpp = png.colourType == 3 ? 1 : png.colourType == 2 ? 3 : png.colourType == 6 ? 4 : 0;
            if (bpp == 0) return fail("colour type");
        } else if (type == "PLTE") {
            if (seenPlte || seenIdat || length == 0 || length % 3 != 0 || length > 768) return fail("PLTE");
            seenPlte = true;
            for (uint32_t i = 0; i < length; i += 3) png.palette.push_back({data[i], data[i + 1], data[i + 2]});
        } else if (type == "tRNS") {
            if (png.colourType != 3 || !seenPlte || seenIdat || length > png.palette.size()) return fail("tRNS");
            png.alpha.assign(data, data + length);
        } else if (type == "acTL") {
            if (png.animated || seenIdat || length != 8) return fail("acTL");
            png.animated = true;
            png.numFrames = Big32(data);
            png.numPlays = Big32(data + 4);
            if (png.numFrames == 0) return fail("acTL of no frame");
        } else if (type == "fcTL") {
            if (!png.animated || length != 26) return fail("fcTL without acTL or of the wrong length");
            if (Big32(data) != nextSequence++) return fail("fcTL sequence number");
            if (pending) {
                if (stream.empty()) return fail("fcTL without data");
                if (!compose(*pending)) return png;
            }
            ApngFrameControl c;
            c.sequence = Big32(data);
            c.width = Big32(data + 4);
            c.height = Big32(data + 8);
            c.x = Big32(data + 12);
            c.y = Big32(data + 16);
            c.delayNumerator = Big16(data + 20);
            c.delayDenominator = Big16(data + 22);
            c.dispose = data[24];
            c.blend = data[25];
            if (c.width == 0 || c.height == 0 || c.x > png.width || c.width > png.width - c.x || c.y > png.height ||
                c.height > png.height - c.y)
                return fail("fcTL rectangle outside the canvas");
            if (c.dispose > 2 || c.blend > 1) return fail("fcTL dispose or blend op");
            if (!seenIdat && png.controls.empty() &&
                (c.x != 0 || c.y != 0 || c.width != png.width || c.height != png.height))
                return fail("the first frame's fcTL does not cover the canvas");
            if (!seenIdat) png.firstFrameIsImage = true;
            pending = c;
        } else if (type == "IDAT") {
            if (idatEnded) return fail("IDAT chunks not consecutive");
            if (png.colourType == 3 && !seenPlte) return fail("indexed picture without PLTE");
            seenIdat = true;
            if (png.firstFrameIsImage || !png.animated) {
                stream.insert(stream.end(), data, data + length);
                ++chunksOfFrame;
            }
        } else if (type == "fdAT") {
            if (!png.animated || !seenIdat || length < 4) return fail("fdAT before IDAT or without acTL");
            if (Big32(data) != nextSequence++) return fail("fdAT sequence number");
            if (!pending) return fail("fdAT without fcTL");
            stream.insert(stream.end(), data + 4, data + length);
            ++chunksOfFrame;
        } else if (type == "IEND") {
            if (length != 0 || !seenIdat) return fail("IEND");
            seenIend = true;
        } else if (!(type[0] & 0x20)) {
            return fail("unknown critical chunk " + type);
        }
    }
    if (!seenIend) return fail("no IEND");
    if (png.animated) {
        if (!pending || stream.empty()) return fail("the last fcTL has no data");
        if (!compose(*pending)) return png;
        if (png.controls.size() != png.numFrames) return fail("acTL's frame count is not the fcTL count");
    } else {
        ApngFrameControl whole;
        whole.width = png.width;
        whole.height = png.height;
        if (!compose(whole)) return png;
    }
    return png;
}

}  // namespace tovrel::testing
