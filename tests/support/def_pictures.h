// Pictures and hand-made frames for the DEF tests: seeded pseudo-random
// pictures with runs of every kind, and raw frame bytes for segment cases.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tovrel::testing {

// A w x h picture of palette indices: stretches of one value (long ones past
// 256 and 32 pixels included) alternating with noisy stretches. Values are
// drawn from 0..maxValue; fixed seed, so every run gives the same picture.
inline std::vector<uint8_t> MakePicture(int32_t w, int32_t h, uint32_t seed, int maxValue = 255) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    size_t i = 0;
    while (i < pixels.size()) {
        const uint32_t kind = next() % 8;  // 0: long run, 1 to 4: noise, else a short run
        const size_t length = kind == 0 ? 1 + next() % 300 : 1 + next() % 12;
        const uint8_t value = static_cast<uint8_t>(next() % (static_cast<uint32_t>(maxValue) + 1));
        for (size_t k = 0; k < length && i < pixels.size(); ++k, ++i)
            pixels[i] = (kind >= 1 && kind <= 4) ? static_cast<uint8_t>(next() % (static_cast<uint32_t>(maxValue) + 1)) : value;
    }
    return pixels;
}

inline void AppendI32(std::vector<uint8_t>& out, int32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

inline void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// A 32-byte frame header followed by the given pixel data.
inline std::vector<uint8_t> RawFrame(int32_t encoding, int32_t fullW, int32_t fullH, int32_t w, int32_t h,
                                     int32_t left, int32_t top, std::initializer_list<uint8_t> pixelData) {
    std::vector<uint8_t> out;
    AppendI32(out, static_cast<int32_t>(pixelData.size()));
    for (int32_t v : {encoding, fullW, fullH, w, h, left, top}) AppendI32(out, v);
    out.insert(out.end(), pixelData.begin(), pixelData.end());
    return out;
}

}  // namespace tovrel::testing
