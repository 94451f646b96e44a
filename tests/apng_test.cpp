// Animated PNGs: the encoder's acTL, fcTL, IDAT and fdAT, and the previews'
// canvas and changed rectangles, read back by the tests' own APNG decoder;
// and that decoder itself, against pictures whose pixels are known and files
// with a fault put in.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "common/pngencoder.h"
#include "output/previewanimation.h"
#include "support/apng_decoder.h"
#include "support/bitmap_support.h"
#include "support/png_support.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using Bytes = std::vector<uint8_t>;

TPngPalette TestColours() {
    TPngPalette p;
    for (size_t i = 0; i < 256; ++i) p.Colours[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7};
    p.Alpha[0] = 0;
    p.Alpha[1] = 64;
    return p;
}

// The canvas after each frame, drawn by hand: 5 x 4, then a 2 x 1 change at
// (3, 2), then the same picture again.
TEST(ApngEncoder, FramesComposeToTheirCanvases) {
    TPngEncoder png;
    TApng apng;
    Bytes first(20);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i + 1);
    const Bytes change{200, 201};
    png.BeginAnimation(apng, 5, 4, 3, 0, TestColours());
    png.AddAnimationFrame(apng, {0, 0, 5, 4, 40, 1000}, first, 5);
    // Another picture in between, as a run writes frames meanwhile.
    const Bytes other(6, 9);
    const std::span<const uint8_t> between = png.EncodeIndexed(other, 3, 2, 3, TestColours());
    EXPECT_EQ(tt::DecodeApng(Bytes(between.begin(), between.end())).indices.at(0), other);
    png.AddAnimationFrame(apng, {3, 2, 2, 1, 40, 1000}, change, 2);
    png.AddAnimationFrame(apng, {0, 0, 1, 1, 3, 7}, Bytes{1}, 1);
    const std::span<const uint8_t> file = png.FinishAnimation(apng);
    const tt::DecodedApng d = tt::DecodeApng(Bytes(file.begin(), file.end()));
    ASSERT_EQ(d.error, "");
    EXPECT_TRUE(d.animated);
    EXPECT_TRUE(d.firstFrameIsImage);
    EXPECT_EQ(d.numFrames, 3u);
    EXPECT_EQ(d.numPlays, 0u);
    EXPECT_EQ(d.alpha, (Bytes{0, 64}));
    ASSERT_EQ(d.indices.size(), 3u);
    Bytes second = first;
    second[2 * 5 + 3] = 200;
    second[2 * 5 + 4] = 201;
    EXPECT_EQ(d.indices[0], first);
    EXPECT_EQ(d.indices[1], second);
    EXPECT_EQ(d.indices[2], second);
    const std::array<uint32_t, 3> sequences{0, 1, 3};  // fdAT take the numbers between
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(d.controls[k].sequence, sequences[k]);
        EXPECT_EQ(d.controls[k].dispose, 0);
        EXPECT_EQ(d.controls[k].blend, 0);
    }
    EXPECT_EQ(d.controls[1].x, 3u);
    EXPECT_EQ(d.controls[1].y, 2u);
    EXPECT_EQ(d.controls[2].delayNumerator, 3);
    EXPECT_EQ(d.controls[2].delayDenominator, 7);
    // Chunk order: IHDR PLTE tRNS acTL fcTL IDAT fcTL fdAT fcTL fdAT IEND.
    std::vector<std::string> types;
    for (const tt::PngChunk& c : tt::ReadPngChunks(Bytes(file.begin(), file.end()))) types.push_back(c.type);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "fcTL",
                                               "fdAT", "IEND"}));
}

struct MisuseCase {
    const char* name;
    void (*misuse)(TPngEncoder&, TApng&);
};

class ApngMisuse : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(ApngMisuse, RaisesAndClosesTheAnimation) {
    TPngEncoder png;
    TApng apng;
    png.BeginAnimation(apng, 4, 3, 2, 0, TestColours());
    EXPECT_THROW(GetParam().misuse(png, apng), EInvalidGraphicOperation);
    EXPECT_FALSE(apng.Open);
    EXPECT_THROW(png.FinishAnimation(apng), EInvalidGraphicOperation);
}

const Bytes kTwelve(12, 3);
INSTANTIATE_TEST_SUITE_P(
    Cases, ApngMisuse,
    ::testing::Values(
        MisuseCase{"FirstFrameNotTheWholeCanvas", [](TPngEncoder& p, TApng& a) { p.AddAnimationFrame(a, {0, 0, 3, 3}, kTwelve, 3); }},
        MisuseCase{"RectanglePastTheCanvas",
                   [](TPngEncoder& p, TApng& a) {
                       p.AddAnimationFrame(a, {0, 0, 4, 3}, kTwelve, 4);
                       p.AddAnimationFrame(a, {2, 1, 3, 1}, kTwelve, 3);
                   }},
        MisuseCase{"FrameTooMany",
                   [](TPngEncoder& p, TApng& a) {
                       for (int i = 0; i < 3; ++i) p.AddAnimationFrame(a, {0, 0, 4, 3}, kTwelve, 4);
                   }},
        MisuseCase{"FinishBeforeTheLastFrame",
                   [](TPngEncoder& p, TApng& a) {
                       p.AddAnimationFrame(a, {0, 0, 4, 3}, kTwelve, 4);
                       p.FinishAnimation(a);
                   }},
        MisuseCase{"RowsShorterThanTheRectangle",
                   [](TPngEncoder& p, TApng& a) { p.AddAnimationFrame(a, {0, 0, 4, 3}, Bytes(11), 4); }}),
    [](const auto& info) { return std::string(info.param.name); });

// An 8-bit bitmap w x h whose pixel (x, y) is seed + x + 3y (index 0 avoided).
TBitmap Frame(int32_t w, int32_t h, int seed) {
    TBitmap b = tt::MakeBitmap(TPixelFormat::pf8bit, w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(1 + (seed + x + 3 * y) % 250);
    return b;
}

// Frames of other sizes lie at the canvas's top left; the same picture again
// is one pixel; one pixel changed is that pixel.
TEST(PreviewAnimation, StoresChangedRectanglesOfTopLeftFrames) {
    TPngEncoder png;
    PreviewAnimation animation;
    std::vector<TBitmap> frames;
    frames.push_back(Frame(6, 2, 0));
    frames.push_back(Frame(3, 5, 1));
    frames.push_back(Frame(3, 5, 1));
    frames.push_back(Frame(3, 5, 1));
    frames.back().ScanLine(4)[1] = 0;
    frames.push_back(Frame(0, 0, 0));  // no pixels: all index 0
    animation.Begin(png, 6, 5, static_cast<int32_t>(frames.size()), 120, TestColours());
    for (const TBitmap& f : frames) animation.Add(png, f);
    const std::span<const uint8_t> file = animation.Finish(png);
    const tt::DecodedApng d = tt::DecodeApng(Bytes(file.begin(), file.end()));
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.indices.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        Bytes expected(30, 0);
        for (int32_t y = 0; y < frames[k].Height(); ++y)
            for (int32_t x = 0; x < frames[k].Width(); ++x)
                expected[static_cast<size_t>(y * 6 + x)] = frames[k].ScanLine(y)[x];
        EXPECT_EQ(d.indices[k], expected) << "frame " << k;
        EXPECT_EQ(d.controls[k].delayNumerator, 120);
        EXPECT_EQ(d.controls[k].delayDenominator, 1000);
    }
    auto rectangle = [&d](size_t k) {
        const tt::ApngFrameControl& c = d.controls[k];
        return std::array<uint32_t, 4>{c.x, c.y, c.width, c.height};
    };
    EXPECT_EQ(rectangle(0), (std::array<uint32_t, 4>{0, 0, 6, 5}));
    EXPECT_EQ(rectangle(1), (std::array<uint32_t, 4>{0, 0, 6, 5}));
    EXPECT_EQ(rectangle(2), (std::array<uint32_t, 4>{0, 0, 1, 1}));
    EXPECT_EQ(rectangle(3), (std::array<uint32_t, 4>{1, 4, 1, 1}));
    EXPECT_EQ(rectangle(4), (std::array<uint32_t, 4>{0, 0, 3, 5}));
}

// The decoder's own unfiltering: a picture whose rows take all five filters
// (the encoder's adaptive choice over a mixed picture) comes back as given.
TEST(ApngDecoder, UnfiltersEveryFilter) {
    Bytes rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 4; ++k) rgba.push_back(static_cast<uint8_t>(y < 4 ? x * 16 : y < 8 ? (x * y * 37 + k) : y * 9 + k * x));
    TPngOptions options;
    options.RgbaFilter = TPngRowFilter::Adaptive;
    const Bytes file = EncodePngRgba(rgba, 16, 16, 64, options);
    const tt::DecodedApng d = tt::DecodeApng(file);
    ASSERT_EQ(d.error, "");
    EXPECT_FALSE(d.animated);
    ASSERT_EQ(d.rgba.size(), 1u);
    EXPECT_EQ(d.rgba[0], rgba);
}

// A fault put into a good file is found: each a wrong number, the chunk's
// CRC made right again where the fault is not the CRC itself.
TEST(ApngDecoder, FindsFaults) {
    TPngEncoder png;
    TApng apng;
    png.BeginAnimation(apng, 2, 2, 2, 0, TestColours());
    png.AddAnimationFrame(apng, {0, 0, 2, 2, 1, 10}, Bytes{1, 2, 3, 4}, 2);
    png.AddAnimationFrame(apng, {1, 1, 1, 1, 1, 10}, Bytes{9}, 1);
    const std::span<const uint8_t> made = png.FinishAnimation(apng);
    const Bytes good(made.begin(), made.end());
    ASSERT_EQ(tt::DecodeApng(good).error, "");
    // Where the chunk of a type starts (its length field), the nth of that type.
    auto chunkAt = [&good](const std::string& type, int nth) {
        size_t at = 8;
        while (at + 8 <= good.size()) {
            if (std::string(good.begin() + static_cast<std::ptrdiff_t>(at + 4), good.begin() + static_cast<std::ptrdiff_t>(at + 8)) == type && nth-- == 0)
                return at;
            at += 12 + tt::Big32(good.data() + at);
        }
        return size_t{0};
    };
    auto withByte = [&good](size_t chunk, size_t offset, uint8_t value, bool fixCrc) {
        Bytes bad = good;
        bad[chunk + 8 + offset] = value;
        if (fixCrc) {
            const uint32_t length = tt::Big32(bad.data() + chunk);
            const uint32_t crc = tt::BitwiseCrc32(bad.data() + chunk + 4, length + 4);
            for (int i = 0; i < 4; ++i) bad[chunk + 8 + length + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        }
        return bad;
    };
    EXPECT_EQ(tt::DecodeApng(withByte(chunkAt("fdAT", 0), 3, 7, true)).error, "fdAT sequence number");
    EXPECT_EQ(tt::DecodeApng(withByte(chunkAt("fcTL", 1), 3, 9, true)).error, "fcTL sequence number");
    EXPECT_EQ(tt::DecodeApng(withByte(chunkAt("fcTL", 1), 15, 2, true)).error, "fcTL rectangle outside the canvas");
    EXPECT_EQ(tt::DecodeApng(withByte(chunkAt("acTL", 0), 3, 3, true)).error, "acTL's frame count is not the fcTL count");
    EXPECT_EQ(tt::DecodeApng(withByte(chunkAt("fcTL", 0), 20, 0x55, false)).error.substr(0, 6), "CRC of");
    EXPECT_EQ(tt::DecodeApng(Bytes(good.begin(), good.end() - 12)).error, "no IEND");
}

}  // namespace
}  // namespace tovrel
