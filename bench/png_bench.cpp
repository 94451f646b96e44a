// PNG against BMP for a full 800 x 600 screen, 8 and 24 bits, and a 64 x 64
// sprite frame: the BMP bytes and the BMP file (the floor), then the PNG bytes
// for each compression choice, with and without per-row filter choice (24-bit).
// Two contents: noise (nothing to compress, the worst case) and a picture
// (flat background, a shaded disc, a textured body, as sprites and screens
// are). Reports pixel bytes per second; compare the PNG rows with the BMP rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/pngencoder.h"
#include "common/spritealpha.h"

namespace {

enum Content { kNoise = 0, kPicture = 1 };

uint32_t Hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Sample k of pixel x, y.
uint8_t Value(Content content, int bytesPerPixel, int32_t x, int32_t y, int32_t w, int32_t h, int k) {
    const uint32_t noise = Hash(static_cast<uint32_t>(x * 3 + k), static_cast<uint32_t>(y));
    if (content == kNoise) return static_cast<uint8_t>(noise >> 24);
    const double dx = (x - w / 2.0) / (w * 0.4);
    const double dy = (y - h / 2.0) / (h * 0.4);
    const double r = std::sqrt(dx * dx + dy * dy);
    if (bytesPerPixel == 1) {
        if (r > 1.0) return 0;                    // transparent background
        if (r > 0.9) return 1;                    // shadow ring
        if (((x / 16 + y / 16) % 3) == 0) return static_cast<uint8_t>(8 + (noise >> 28));  // texture
        return static_cast<uint8_t>(64 + static_cast<int>(r * 60));  // shading
    }
    // 24-bit: a smooth gradient, a shaded disc, a little grain.
    const int grain = static_cast<int>(noise >> 30);
    const int base = r > 1.0 ? (x + y * (k + 1)) / 6 : static_cast<int>(255 * (1.0 - r)) - 20 * k;
    return static_cast<uint8_t>(std::clamp(base + grain, 0, 255));
}

tovrel::TBitmap Image(int bytesPerPixel, Content content, int32_t w, int32_t h) {
    tovrel::TBitmap bitmap;
    bitmap.SetPixelFormat(bytesPerPixel == 1 ? tovrel::TPixelFormat::pf8bit : tovrel::TPixelFormat::pf24bit);
    if (bytesPerPixel == 1) {
        auto palette = std::make_unique<tovrel::PaletteObject>();
        for (int i = 0; i < 256; ++i)
            palette->Entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 0};
        bitmap.SetPalette(std::move(palette));
    }
    bitmap.SetWidth(w);
    bitmap.SetHeight(h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int k = 0; k < bytesPerPixel; ++k)
                bitmap.ScanLine(y)[bytesPerPixel * x + k] = Value(content, bytesPerPixel, x, y, w, h, k);
    return bitmap;
}

int32_t Side(int64_t small, bool height) { return small ? 64 : (height ? 600 : 800); }

// Arguments: bytes per pixel, content, small (64 x 64), then for PNG the
// compression (0 stored, 1 runs, 2 zlib level 6, 3 level 9) and adaptive filters.
void SetBytes(benchmark::State& state, int32_t w, int32_t h, int bytesPerPixel) {
    state.SetBytesProcessed(state.iterations() * int64_t{w} * h * bytesPerPixel);
}

void BM_BmpBytes(benchmark::State& state) {
    const int b = static_cast<int>(state.range(0));
    const int32_t w = Side(state.range(2), false), h = Side(state.range(2), true);
    const tovrel::TBitmap bitmap = Image(b, static_cast<Content>(state.range(1)), w, h);
    for (auto _ : state) {
        std::vector<uint8_t> bytes = bitmap.EncodeBmp();
        benchmark::DoNotOptimize(bytes.data());
    }
    SetBytes(state, w, h, b);
}

void BM_BmpFile(benchmark::State& state) {
    const int b = static_cast<int>(state.range(0));
    const int32_t w = Side(state.range(2), false), h = Side(state.range(2), true);
    const tovrel::TBitmap bitmap = Image(b, static_cast<Content>(state.range(1)), w, h);
    const std::string path = (std::filesystem::temp_directory_path() / "tovrel_png_bench.bmp").string();
    for (auto _ : state) bitmap.SaveToFile(path);
    std::filesystem::remove(path);
    SetBytes(state, w, h, b);
}

void BM_PngBytes(benchmark::State& state) {
    const int b = static_cast<int>(state.range(0));
    const int32_t w = Side(state.range(2), false), h = Side(state.range(2), true);
    const tovrel::TBitmap bitmap = Image(b, static_cast<Content>(state.range(1)), w, h);
    using C = tovrel::TPngCompression;
    static constexpr C kCompressions[] = {C::Stored, C::Runs, C::Default, C::Best};
    const tovrel::TPngOptions options{kCompressions[state.range(3)], state.range(4) != 0};
    const tovrel::TPngPalette palette = tovrel::SpritePngPalette(bitmap.Palette(), tovrel::DefaultSpriteAlpha());
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes = tovrel::EncodePng(bitmap, palette, options);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    SetBytes(state, w, h, b);
    state.counters["file_bytes"] = static_cast<double>(size);
}

void BmpArgs(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"bpp", "picture", "small"});
    for (int small : {0, 1})
        for (int content : {kNoise, kPicture})
            for (int b : {1, 3}) bench->Args({b, content, small});
}

void PngArgs(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"bpp", "picture", "small", "compression", "adaptive"});
    for (int small : {0, 1})
        for (int content : {kNoise, kPicture})
            for (int b : {1, 3})
                for (int compression : {0, 1, 2, 3})
                    for (int adaptive : {0, 1}) {
                        if (b == 1 && adaptive) continue;  // indexed rows are never filtered
                        bench->Args({b, content, small, compression, adaptive});
                    }
}

BENCHMARK(BM_BmpBytes)->Apply(BmpArgs);
BENCHMARK(BM_BmpFile)->Apply(BmpArgs);
BENCHMARK(BM_PngBytes)->Apply(PngArgs);

}  // namespace
