// tovrel-mkrepeat DIR: writes a small installation whose sprites list
// pictures more than once, the way animations reuse them.
//
//   DIR/Tovrel.ini                 the configuration (run tovrel-cli from DIR)
//   DIR/game/data/repeat.lod       walker.def: group 0 steps a, b, c, b (b
//                                  twice in one group), group 1 b, a (both
//                                  also in group 0); flag.def: one group
//   DIR/objects.txt                an empty objects list
//
// Then, in DIR: tovrel-cli --root output --format png --sheets WholeH3spritelod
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

// A step: the letter on a ring, at its own place in a 36 x 40 sprite.
DefFrame Step(const std::string& name, char letter, int32_t index) {
    Canvas c(24, 30);
    c.Circle(12, 15, 11, static_cast<uint8_t>(tovrel::demo::kReds + 20 * index), 2);
    c.Text(6, 8, std::string(1, letter), 2, static_cast<uint8_t>(tovrel::demo::kBlues + 20 * index));
    c.Set(0, 0, 1);  // a shadow pixel (index 1) in the corner
    DefFrame f;
    f.Name = name;
    f.Encoding = 1;
    f.FullWidth = 36;
    f.FullHeight = 40;
    f.Width = c.Width();
    f.Height = c.Height();
    f.LeftMargin = 2 + 4 * index;
    f.TopMargin = 3 + index;
    f.Pixels = c.Pixels();
    return f;
}

std::vector<uint8_t> Walker() {
    const DefFrame a = Step("step_a.pcx", 'A', 0);
    const DefFrame b = Step("step_b.pcx", 'B', 1);
    const DefFrame c = Step("step_c.pcx", 'C', 2);
    DefSprite s;
    s.Width = 36;
    s.Height = 40;
    s.Palette = tovrel::demo::DemoPalette();
    s.Groups = {{0, {a, b, c, b}}, {1, {b, a}}};
    return WriteDef(s);
}

std::vector<uint8_t> Flag() {
    DefSprite s;
    s.Width = 36;
    s.Height = 40;
    s.Palette = tovrel::demo::DemoPalette();
    s.Groups = {{0, {Step("flag_up.pcx", 'U', 0), Step("flag_down.pcx", 'D', 1)}}};
    return WriteDef(s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).starts_with("-")) {
        std::cerr << "Usage: tovrel-mkrepeat DIR\n"
                     "Writes an installation whose sprites list pictures more than once into DIR.\n";
        return 2;
    }
    try {
        const fs::path dir = argv[1];
        WriteSpriteArchiveInstallation(dir.string(), "repeat.lod",
                                       {{"walker.def", Walker(), true}, {"flag.def", Flag(), false}});
    } catch (const std::exception& e) {
        std::cerr << "tovrel-mkrepeat: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
