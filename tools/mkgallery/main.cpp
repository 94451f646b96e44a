// tovrel-mkgallery DIR: writes a small installation whose sprites try the
// gallery page's order and cards.
//
//   DIR/Tovrel.ini               the configuration (run tovrel-cli from DIR)
//   DIR/game/data/gallery.lod    pic0.def, pic1.def, pic2.def, pic10.def and
//                                pic100.def (one group each, the number drawn),
//                                eightgroups.def (groups 0 to 7, two frames
//                                each: group g shows g + 1 bars, in a colour
//                                and height of its own) and WWWWWWWWWWW.def
//                                (the widest name an archive holds)
//   DIR/objects.txt              an empty objects list
//
// Then, in DIR: tovrel-cli --root output --gallery WholeH3spritelod
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "mkdemo/pictures.h"
#include "writers/defwriter.h"
#include "writers/installationwriter.h"
#include "writers/lodwriter.h"

namespace {

namespace fs = std::filesystem;
using tovrel::demo::Canvas;
using namespace tovrel::writers;

// Ink and fills of palette indices past the special colours 0 to 7.
constexpr uint8_t kInk = tovrel::demo::kReds + 40;
constexpr uint8_t kLightGray = tovrel::demo::kGrays + 50;

// A frame: a filled box of width x height, in a 64 x 64 sprite, drawn by draw.
template <typename Draw>
DefFrame Frame(const std::string& name, int32_t width, int32_t height, uint8_t fill, Draw draw) {
    Canvas c(width, height, fill);
    draw(c);
    DefFrame f;
    f.Name = name;
    f.Encoding = 1;
    f.FullWidth = 64;
    f.FullHeight = 64;
    f.Width = c.Width();
    f.Height = c.Height();
    f.LeftMargin = (64 - width) / 2;
    f.TopMargin = 64 - height;
    f.Pixels = c.Pixels();
    return f;
}

DefSprite Sprite() {
    DefSprite s;
    s.Width = 64;
    s.Height = 64;
    s.Palette = tovrel::demo::DemoPalette();
    return s;
}

std::vector<uint8_t> Numbered(const std::string& number) {
    DefSprite s = Sprite();
    s.Groups = {{0, {Frame("pic" + number + ".pcx", 60, 24, kLightGray, [&](Canvas& c) { c.Text(3, 5, number, 2, kInk); })}}};
    return WriteDef(s);
}

// g + 1 bars, starting at x.
void Bars(Canvas& c, int32_t g, int32_t x) {
    for (int32_t bar = 0; bar <= g; ++bar)
        for (int32_t y = 3; y < c.Height() - 3; ++y)
            for (int32_t dx = 0; dx < 2; ++dx) c.Set(x + 4 * bar + dx, y, kInk);
}

// Eight groups that look apart: each its count of bars, its colour and its
// height; the second frame of each moves the bars.
std::vector<uint8_t> EightGroups() {
    DefSprite s = Sprite();
    for (int32_t g = 0; g < 8; ++g) {
        const std::string number = std::to_string(g);
        const auto fill = static_cast<uint8_t>(tovrel::demo::kBlues + 8 * g);
        const int32_t height = 24 + 5 * g;
        s.Groups.push_back({0,
                            {Frame("g" + number + "a.pcx", 40, height, fill, [&](Canvas& c) { Bars(c, g, 3); }),
                             Frame("g" + number + "b.pcx", 40, height, fill, [&](Canvas& c) { Bars(c, g, 5); })}});
    }
    return WriteDef(s);
}

std::vector<uint8_t> Wide() {
    DefSprite s = Sprite();
    s.Groups = {{0, {Frame("wide.pcx", 24, 24, tovrel::demo::kGreens + 30, [](Canvas& c) { c.Circle(12, 12, 8, kInk); })}}};
    return WriteDef(s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).starts_with("-")) {
        std::cerr << "Usage: tovrel-mkgallery DIR\n"
                     "Writes an installation whose sprites try the gallery's order and cards into DIR.\n";
        return 2;
    }
    try {
        const fs::path dir = argv[1];
        std::vector<LodWriterEntry> entries;
        for (const std::string number : {"100", "10", "2", "1", "0"})
            entries.push_back({"pic" + number + ".def", Numbered(number), true});
        entries.push_back({"eightgroups.def", EightGroups(), true});
        entries.push_back({"WWWWWWWWWWW.def", Wide(), true});
        WriteSpriteArchiveInstallation(dir.string(), "gallery.lod", std::move(entries));
    } catch (const std::exception& e) {
        std::cerr << "tovrel-mkgallery: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
