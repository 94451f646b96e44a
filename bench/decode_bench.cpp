// Decoding DEF frames of each encoding, at the size of a full 800 x 600 frame
// and of a small 64 x 64 sprite: the decoder alone, and ExtractFrame into one
// reused bitmap as the export jobs draw. Reports pixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "common/bitmap.h"
#include "common/bytearray.h"
#include "def/framedecoder.h"
#include "def/kvdef.h"
#include "writers/defwriter.h"

namespace {

using tovrel::writers::DefFrame;

uint32_t Hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// A creature-like sprite: transparent (0) around an ellipse, a shadow ring of
// index 1, and a body. Encodings 0 and 1 get a textured body of noise and flat
// patches (literal and fill runs of any index); encodings 2 and 3 keep to the
// fill codes 0 to 6 in patches of a block's width with a few textured spots,
// as their shadows and outlines do (their offsets are 16-bit).
std::vector<uint8_t> Picture(int32_t encoding, int32_t w, int32_t h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / (w * 0.45);
            const double dy = (y - h / 2.0) / (h * 0.45);
            const double r = dx * dx + dy * dy;
            uint8_t v = 0;
            if (r <= 0.8) {
                if (encoding <= 1) {
                    const bool flat = ((x / 24 + y / 12) % 3) == 0;
                    v = flat ? static_cast<uint8_t>(40 + (x / 24) % 8)
                             : static_cast<uint8_t>(20 + Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % 200);
                } else {
                    const bool spot = (x / 32 + y) % 61 == 0;
                    v = spot ? static_cast<uint8_t>(7 + Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % 200)
                             : static_cast<uint8_t>(2 + (x / 32 + y / 8) % 5);
                }
            } else if (r <= 1.0) {
                v = 1;
            }
            pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = v;
        }
    }
    return pixels;
}

struct Sprite {
    tovrel::TByteDynArray bytes;
    int64_t frameOffset = 0;
    int64_t pixels = 0;
};

Sprite MakeSprite(int32_t encoding, int32_t side) {
    const int32_t w = side == 0 ? 800 : 64;
    const int32_t h = side == 0 ? 600 : 64;
    DefFrame frame;
    frame.Name = "frame";
    frame.Encoding = encoding;
    frame.Width = w;
    frame.Height = h;
    frame.FullWidth = w;
    frame.FullHeight = h;
    frame.Pixels = Picture(encoding, w, h);
    tovrel::writers::DefSprite sprite;
    sprite.Palette = tovrel::writers::TestPalette();
    sprite.Groups.push_back({0, {frame}});
    Sprite result;
    result.bytes = tovrel::TByteDynArray(tovrel::writers::WriteDef(sprite));
    result.frameOffset = 784 + 16 + 13 + 4;  // the one frame follows its group's tables
    result.pixels = int64_t{w} * h;
    return result;
}

void SetLabel(benchmark::State& state, const Sprite& sprite) {
    state.SetItemsProcessed(state.iterations() * sprite.pixels);
    state.SetLabel("enc " + std::to_string(state.range(0)) + (state.range(1) == 0 ? " 800x600" : " 64x64") + ", " +
                   std::to_string(sprite.bytes.Size()) + " bytes");
}

void BM_DecodeFrame(benchmark::State& state) {
    const Sprite sprite = MakeSprite(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        tovrel::TDefFrameHeader header;
        tovrel::TDecodedFrame frame = tovrel::DecodeFrame(sprite.bytes.Span(), sprite.frameOffset, header, false);
        benchmark::DoNotOptimize(frame.Pixels());
    }
    SetLabel(state, sprite);
}

void BM_DecodeFrameMask(benchmark::State& state) {
    const Sprite sprite = MakeSprite(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        tovrel::TDefFrameHeader header;
        tovrel::TDecodedFrame frame = tovrel::DecodeFrame(sprite.bytes.Span(), sprite.frameOffset, header, true);
        benchmark::DoNotOptimize(frame.Mask());
    }
    SetLabel(state, sprite);
}

// As the jobs draw: one wrapper, one bitmap reused frame after frame.
void BM_ExtractFrame(benchmark::State& state) {
    const Sprite sprite = MakeSprite(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    tovrel::TKvDefWrapper wrapper(sprite.bytes);
    tovrel::TBitmap bitmap;
    for (auto _ : state) {
        wrapper.ExtractFrame(0, bitmap);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    SetLabel(state, sprite);
}

void BM_ExtractFrameComposite(benchmark::State& state) {
    const Sprite sprite = MakeSprite(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    tovrel::TKvDefWrapper wrapper(sprite.bytes);
    tovrel::TBitmap bitmap;
    for (auto _ : state) {
        wrapper.ExtractFrame(0, bitmap, tovrel::CompositeMarker);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    SetLabel(state, sprite);
}

void AllFrames(benchmark::internal::Benchmark* b) {
    for (int64_t side : {0, 1})
        for (int64_t encoding : {0, 1, 2, 3}) b->Args({encoding, side});
}

BENCHMARK(BM_DecodeFrame)->Apply(AllFrames);
BENCHMARK(BM_DecodeFrameMask)->Apply(AllFrames);
BENCHMARK(BM_ExtractFrame)->Apply(AllFrames);
BENCHMARK(BM_ExtractFrameComposite)->Apply(AllFrames);

}  // namespace
