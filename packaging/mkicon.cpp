// tovrel-mkicon: the program's icon, drawn from one table of shapes as a
// scalable SVG and as PNG pictures of the sizes asked for, so that every
// size shows the same picture.
//
//   tovrel-mkicon FOLDER SIZE...   writes FOLDER/tovrel.svg and FOLDER/tovrel-SIZE.png
//
// The picture: a rounded tile holding a stack of three pictures, the front
// one a landscape (sky, two hills, a sun): images taken out of a pile.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "common/pngencoder.h"

namespace {

// Every coordinate is in units of a 256 x 256 canvas.
constexpr double kCanvas = 256;

struct Colour {
    uint8_t red, green, blue;
};

struct RoundedRect {
    double x, y, width, height, radius;
};
struct Rect {
    double x, y, width, height;
};
struct Circle {
    double cx, cy, r;
};
struct Triangle {
    double x0, y0, x1, y1, x2, y2;
};
using Shape = std::variant<RoundedRect, Rect, Circle, Triangle>;

struct Layer {
    Shape shape;
    Colour colour;
};

// Back to front.
const std::vector<Layer> kIcon = {
    {RoundedRect{8, 8, 240, 240, 44}, {0x2f, 0x5d, 0x62}},   // the tile
    {Rect{96, 36, 124, 92}, {0xa7, 0xc4, 0xbc}},             // the picture at the back
    {Rect{68, 64, 124, 92}, {0xdf, 0xeb, 0xe4}},             // the middle one
    {Rect{36, 96, 152, 120}, {0xff, 0xff, 0xff}},            // the front one's white border
    {Rect{46, 106, 132, 100}, {0x8e, 0xca, 0xe6}},           // its sky
    {Circle{148, 136, 14}, {0xff, 0xb7, 0x03}},              // the sun
    {Triangle{46, 206, 98, 146, 150, 206}, {0x2a, 0x7f, 0x62}},    // the far hill
    {Triangle{104, 206, 142, 164, 178, 206}, {0x1b, 0x4d, 0x3e}},  // the near hill
};

bool Inside(const RoundedRect& s, double x, double y) {
    if (x < s.x || y < s.y || x > s.x + s.width || y > s.y + s.height) return false;
    // Only the corners are cut: test against the nearest corner's circle.
    const double cx = std::clamp(x, s.x + s.radius, s.x + s.width - s.radius);
    const double cy = std::clamp(y, s.y + s.radius, s.y + s.height - s.radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= s.radius * s.radius;
}
bool Inside(const Rect& s, double x, double y) {
    return x >= s.x && y >= s.y && x <= s.x + s.width && y <= s.y + s.height;
}
bool Inside(const Circle& s, double x, double y) {
    return (x - s.cx) * (x - s.cx) + (y - s.cy) * (y - s.cy) <= s.r * s.r;
}
bool Inside(const Triangle& s, double x, double y) {
    // On the same side of all three edges.
    const auto side = [&](double ax, double ay, double bx, double by) {
        return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    };
    const double d0 = side(s.x0, s.y0, s.x1, s.y1);
    const double d1 = side(s.x1, s.y1, s.x2, s.y2);
    const double d2 = side(s.x2, s.y2, s.x0, s.y0);
    return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

// The picture at size x size pixels as RGBA rows: each pixel averages 4 x 4
// samples, each sample the colour of the frontmost shape holding it
// (transparent outside every shape).
std::vector<uint8_t> Render(int size) {
    constexpr int kSamples = 4;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    const double unit = kCanvas / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double red = 0, green = 0, blue = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (px + (sx + 0.5) / kSamples) * unit;
                    const double y = (py + (sy + 0.5) / kSamples) * unit;
                    const Layer* top = nullptr;
                    for (const Layer& layer : kIcon)
                        if (std::visit([&](const auto& s) { return Inside(s, x, y); }, layer.shape)) top = &layer;
                    if (!top) continue;
                    red += top->colour.red;
                    green += top->colour.green;
                    blue += top->colour.blue;
                    covered += 1;
                }
            }
            uint8_t* pixel = &rgba[(static_cast<size_t>(py) * size + px) * 4];
            if (covered > 0) {  // colours not premultiplied: the mean of the covered samples
                pixel[0] = static_cast<uint8_t>(std::lround(red / covered));
                pixel[1] = static_cast<uint8_t>(std::lround(green / covered));
                pixel[2] = static_cast<uint8_t>(std::lround(blue / covered));
            }
            pixel[3] = static_cast<uint8_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
        }
    }
    return rgba;
}

std::string Hex(const Colour& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string SvgElement(const Shape& shape) {
    struct Writer {
        std::string operator()(const RoundedRect& s) const {
            return "<rect x=\"" + Number(s.x) + "\" y=\"" + Number(s.y) + "\" width=\"" + Number(s.width) +
                   "\" height=\"" + Number(s.height) + "\" rx=\"" + Number(s.radius) + "\"";
        }
        std::string operator()(const Rect& s) const {
            return "<rect x=\"" + Number(s.x) + "\" y=\"" + Number(s.y) + "\" width=\"" + Number(s.width) +
                   "\" height=\"" + Number(s.height) + "\"";
        }
        std::string operator()(const Circle& s) const {
            return "<circle cx=\"" + Number(s.cx) + "\" cy=\"" + Number(s.cy) + "\" r=\"" + Number(s.r) + "\"";
        }
        std::string operator()(const Triangle& s) const {
            return "<polygon points=\"" + Number(s.x0) + "," + Number(s.y0) + " " + Number(s.x1) + "," +
                   Number(s.y1) + " " + Number(s.x2) + "," + Number(s.y2) + "\"";
        }
    };
    return std::visit(Writer{}, shape);
}

std::string Svg() {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    for (const Layer& layer : kIcon) svg += "  " + SvgElement(layer.shape) + " fill=\"" + Hex(layer.colour) + "\"/>\n";
    return svg + "</svg>\n";
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) std::cerr << "tovrel-mkicon: cannot write " << path << '\n';
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: tovrel-mkicon FOLDER SIZE...\n";
        return 2;
    }
    try {
        const std::string folder = std::string(argv[1]) + "/";
        const std::string svg = Svg();
        if (!WriteFile(folder + "tovrel.svg", svg.data(), svg.size())) return 1;
        for (int i = 2; i < argc; ++i) {
            const int size = std::atoi(argv[i]);
            if (size < 16 || size > 1024) {
                std::cerr << "tovrel-mkicon: size " << argv[i] << " is not 16 to 1024\n";
                return 2;
            }
            const std::vector<uint8_t> rgba = Render(size);
            // Made once at build time: the smallest file is worth the time.
            tovrel::TPngOptions options;
            options.Compression = tovrel::TPngCompression::Best;
            options.RgbaFilter = tovrel::TPngRowFilter::Adaptive;
            const std::vector<uint8_t> png = tovrel::EncodePngRgba(rgba, size, size, int64_t{size} * 4, options);
            if (!WriteFile(folder + "tovrel-" + std::to_string(size) + ".png", png.data(), png.size())) return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tovrel-mkicon: " << e.what() << '\n';
        return 1;
    }
}
