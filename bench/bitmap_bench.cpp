// LOD images of a full 800 x 600 screen, 8 and 24 bits: conversion into one
// reused bitmap as the bitmap export does, and the BMP bytes made from it.
// Reports pixel bytes per second.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "common/bitmap.h"
#include "lod/lod.h"
#include "lod/lodimage.h"
#include "writers/lodimagewriter.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

tovrel::TByteDynArray Image(int bytesPerPixel) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * bytesPerPixel);
    // The multiplier scatters neighbouring indexes and the cast keeps bits 24 to 31 of the
    // product: i = 1 gives 158 and i = 2 gives 60, so the pixels are repeatable from run to run
    // without forming flat areas.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    if (bytesPerPixel == 3) return tovrel::TByteDynArray(tovrel::writers::LodImage24(kWidth, kHeight, pixels));
    std::array<uint8_t, 768> palette{};
    // The cast wraps at 256, so the 768 palette bytes are the ramp 0 to 255 three times over.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i);
    return tovrel::TByteDynArray(tovrel::writers::LodImage8(kWidth, kHeight, pixels, palette));
}

void BM_ImageToBitmap(benchmark::State& state) {
    const int b = static_cast<int>(state.range(0));
    const tovrel::TByteDynArray image = Image(b);
    tovrel::TBitmap bitmap;
    for (auto _ : state) {
        tovrel::ImageToBitmap(image, bitmap);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    // Counts pixel bytes alone, without headers or palette: 480,000 an iteration for 8 bits and
    // 1,440,000 for 24.
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * b);
}
BENCHMARK(BM_ImageToBitmap)->Arg(1)->Arg(3);

void BM_EncodeBmp(benchmark::State& state) {
    const int b = static_cast<int>(state.range(0));
    tovrel::TBitmap bitmap;
    // Converted once before the loop, so that only EncodeBmp is timed.
    tovrel::ImageToBitmap(Image(b), bitmap);
    for (auto _ : state) {
        std::vector<uint8_t> bytes = bitmap.EncodeBmp();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * b);
}
BENCHMARK(BM_EncodeBmp)->Arg(1)->Arg(3);

}  // namespace
