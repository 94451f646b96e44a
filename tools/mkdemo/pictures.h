// Recognisable pictures for the demo: circles, checkerboards, letters and
// gradients, drawn as palette indices (8-bit) or blue-green-red pixels (24-bit).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovrel::demo {

// The demo palette. Index 0 is the background; 1 to 63 run from red to
// yellow, 64 to 127 from green to cyan, 128 to 191 from blue to magenta,
// 192 to 255 from black to white.
std::array<uint8_t, 768> DemoPalette();

inline constexpr uint8_t kReds = 1;
inline constexpr uint8_t kGreens = 64;
inline constexpr uint8_t kBlues = 128;
inline constexpr uint8_t kGrays = 192;

// A picture of palette indices, rows from the top.
class Canvas {
public:
    Canvas(int32_t width, int32_t height, uint8_t fill = 0);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

    void Set(int32_t x, int32_t y, uint8_t value);
    // A disc (ring when thickness > 0) around (cx, cy).
    void Circle(int32_t cx, int32_t cy, int32_t radius, uint8_t value, int32_t thickness = 0);
    void Checkerboard(int32_t cell, uint8_t a, uint8_t b);
    // Left to right from index `from`, `steps` indices.
    void HorizontalGradient(uint8_t from, int32_t steps);
    // Capital letters and digits of a 5 x 7 font, each dot scale x scale pixels.
    void Text(int32_t x, int32_t y, std::string_view text, int32_t scale, uint8_t value);

private:
    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> pixels_;
};

// A 24-bit picture: a colour wheel of rings over a diagonal gradient.
std::vector<uint8_t> RainbowTarget(int32_t width, int32_t height);

}  // namespace tovrel::demo
