/*
 * Draws the pictures and builds the palette that the installation writers pack into sprites and
 * images. Canvas holds one palette index per pixel, and its shapes, gradients and text all store
 * through Set, which does the clipping. The indices gain their colours only through DemoPalette,
 * so the ramps there and the offsets used in drawing must stay in step. RainbowTarget uses neither
 * and returns blue, green, red bytes directly.
 */
#include "mkdemo/pictures.h"

#include <cmath>
#include <cstddef>

namespace tovrel::demo {
namespace {

// 5 x 7 glyphs, one row of five bits per byte, top row first.
struct Glyph {
    char c;
    std::array<uint8_t, 7> rows;
};

// Holds only the characters listed, and capitals only; add a glyph here before drawing a new one.
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
};

const Glyph* FindGlyph(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    // Text takes null as a blank, so an unknown character is no error.
    return nullptr;
}

uint8_t Ramp(int32_t position, int32_t length) {  // 0..255 over 0..length-1
    // The test for length <= 1 avoids a division by zero. Ramp(31, 63) is 31 * 255 / 62 = 127,
    // rounded down.
    return static_cast<uint8_t>(length <= 1 ? 0 : position * 255 / (length - 1));
}

}  // namespace

std::array<uint8_t, 768> DemoPalette() {
    std::array<uint8_t, 768> p{};
    auto set = [&p](int i, int r, int g, int b) {
        p[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(r);
        p[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(g);
        p[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(b);
    };
    set(0, 24, 32, 64);
    // There are 63 reds against 64 of the others because index 0 is taken by the colour set above:
    // 1 + 63 + 3 * 64 = 256 entries.
    for (int k = 0; k < 63; ++k) set(kReds + k, 255, Ramp(k, 63), 0);
    for (int k = 0; k < 64; ++k) set(kGreens + k, 0, 200, Ramp(k, 64));
    for (int k = 0; k < 64; ++k) set(kBlues + k, Ramp(k, 64), 0, 255);
    for (int k = 0; k < 64; ++k) set(kGrays + k, Ramp(k, 64), Ramp(k, 64), Ramp(k, 64));
    return p;
}

Canvas::Canvas(int32_t width, int32_t height, uint8_t fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

void Canvas::Set(int32_t x, int32_t y, uint8_t value) {
    // Points outside are dropped, so shapes may overlap the edges and callers need no bounds
    // checks.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = value;
}

void Canvas::Circle(int32_t cx, int32_t cy, int32_t radius, uint8_t value, int32_t thickness) {
    const int32_t outer = radius * radius;
    const int32_t innerRadius = thickness > 0 ? radius - thickness : -1;
    // An inner value of -1 lets even the centre, where d is 0, pass d > inner, giving a filled
    // disc. Radius 8 with thickness 4 keeps 16 < d <= 64, a ring. A thickness equal to the radius
    // leaves out just the centre pixel.
    const int32_t inner = innerRadius < 0 ? -1 : innerRadius * innerRadius;
    for (int32_t y = cy - radius; y <= cy + radius; ++y)
        for (int32_t x = cx - radius; x <= cx + radius; ++x) {
            const int32_t d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d <= outer && d > inner) Set(x, y, value);
        }
}

// The top left cell gets a. The cell size must be at least 1, as it is a divisor.
void Canvas::Checkerboard(int32_t cell, uint8_t a, uint8_t b) {
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) Set(x, y, ((x / cell + y / cell) % 2) ? b : a);
}

// Since x stays below width_, the offset never reaches steps: width 200 with 48 steps ends at 199
// * 48 / 200 = 47.
void Canvas::HorizontalGradient(uint8_t from, int32_t steps) {
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) Set(x, y, static_cast<uint8_t>(from + x * steps / width_));
}

void Canvas::Text(int32_t x, int32_t y, std::string_view text, int32_t scale, uint8_t value) {
    for (char c : text) {
        if (const Glyph* g = FindGlyph(c)) {
            // Bit 0x10 is the leftmost column, and each set bit becomes a scale x scale block.
            for (int32_t row = 0; row < 7; ++row)
                for (int32_t col = 0; col < 5; ++col)
                    if (g->rows[static_cast<size_t>(row)] & (0x10 >> col))
                        for (int32_t dy = 0; dy < scale; ++dy)
                            for (int32_t dx = 0; dx < scale; ++dx)
                                Set(x + col * scale + dx, y + row * scale + dy, value);
        }
        // Five columns plus one blank; this runs for unknown characters too, so they leave a gap.
        x += 6 * scale;
    }
}

std::vector<uint8_t> RainbowTarget(int32_t width, int32_t height) {
    std::vector<uint8_t> bgr;
    bgr.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const double cx = width / 2.0, cy = height / 2.0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            // Bands 6 pixels wide alternate, starting with a ring at the centre. For height 96 the
            // last ring covers distances 36 to 42, as the next would start at the limit of 48.
            const bool ring = static_cast<int>(d / 6.0) % 2 == 0 && d < height / 2.0;
            const double angle = std::atan2(y - cy, x - cx);
            uint8_t r = Ramp(x, width), g = Ramp(y, height), b = 128;
            if (ring) {
                // The three cosines are a third of a turn apart (2.094 radians), and each stays
                // within 0 to 255, so the casts cannot overflow.
                r = static_cast<uint8_t>(127.5 + 127.5 * std::cos(angle));
                g = static_cast<uint8_t>(127.5 + 127.5 * std::cos(angle - 2.094));
                b = static_cast<uint8_t>(127.5 + 127.5 * std::cos(angle + 2.094));
            }
            bgr.push_back(b);
            bgr.push_back(g);
            bgr.push_back(r);
        }
    return bgr;
}

}  // namespace tovrel::demo
