// tovrel-pydecode ARCHIVE [REPS]: the C++ side of the Python module's
// decoding benchmark (scripts/bench-python.sh). Every sprite entry of the
// archive (names ending in exactly "def" or "DEF", as the sprite archive job
// takes them) is extracted first, untimed; then every frame of every sprite
// is drawn as the export draws it (TKvDefWrapper::ExtractFrame into one
// reused bitmap), REPS times, the fastest kept; and drawn as the library
// face draws them for the module (tovrel::Sprite, every frame of a sprite
// into one block, as the module's arrays share one). Prints
// "sprites N frames N pixels N decode_ms T library_ms T".
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "def/kvdef.h"
#include "lod/lod.h"
#include "tovrel/sprite.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: tovrel-pydecode ARCHIVE [REPS]\n";
        return 2;
    }
    const int reps = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;
    try {
        tovrel::TLOD lod;
        lod.FileName = argv[1];
        lod.ReadIndex();
        std::vector<tovrel::TByteDynArray> sprites;
        for (int32_t i = 0; i < lod.Count(); ++i) {
            const std::string name = tovrel::LodEntryName(lod.Entry(i));
            if (!name.ends_with("def") && !name.ends_with("DEF")) continue;
            lod.ExtractFile(i);
            sprites.push_back(lod.Buffer);
        }
        double best = 0;
        int64_t frames = 0, pixels = 0;
        tovrel::TBitmap bitmap;
        for (int r = 0; r < reps; ++r) {
            frames = pixels = 0;
            const auto start = std::chrono::steady_clock::now();
            for (const tovrel::TByteDynArray& data : sprites) {
                tovrel::TKvDefWrapper sprite(data);
                sprite.RequireBoundedOutput();
                for (int32_t f = 0; f < sprite.FramesCount(); ++f) {
                    sprite.ExtractFrame(f, bitmap);
                    pixels += int64_t{bitmap.Width()} * bitmap.Height();
                    ++frames;
                }
            }
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            best = r == 0 ? ms : std::min(best, ms);
        }
        double library = 0;
        for (int r = 0; r < reps; ++r) {
            const auto start = std::chrono::steady_clock::now();
            for (const tovrel::TByteDynArray& data : sprites) {
                tovrel::Sprite sprite(std::vector<uint8_t>(data.Span().begin(), data.Span().end()));
                // One block for all frames, uninitialised, as the module's
                // arrays are: the drawing sets every pixel.
                size_t total = 0;
                for (int32_t f = 0; f < sprite.FramesCount(); ++f)
                    total += static_cast<size_t>(sprite.Frame(f).FullWidth) * static_cast<size_t>(sprite.Frame(f).FullHeight);
                const auto block = std::make_unique_for_overwrite<uint8_t[]>(total);
                uint8_t* next = block.get();
                for (int32_t f = 0; f < sprite.FramesCount(); ++f) {
                    const tovrel::SpriteFrame& frame = sprite.Frame(f);
                    const size_t count = static_cast<size_t>(frame.FullWidth) * static_cast<size_t>(frame.FullHeight);
                    sprite.Draw(f, std::span<uint8_t>(next, count));
                    next += count;
                }
            }
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            library = r == 0 ? ms : std::min(library, ms);
        }
        std::cout << "sprites " << sprites.size() << " frames " << frames << " pixels " << pixels << " decode_ms "
                  << best << " library_ms " << library << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tovrel-pydecode: " << e.what() << '\n';
        return 1;
    }
}
