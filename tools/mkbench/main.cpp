// tovrel-mkbench DIR [SPRITES]: writes a large installation for timing the
// jobs as a whole: a sprite archive of SPRITES sprites (default 3000) of eight
// 64 x 64 frames each, the four frame encodings in turn, half of the entries
// compressed; a bitmap archive of as many 8-bit and 24-bit 64 x 64 images;
// an objects list naming every sprite. Run tovrel-cli from DIR with
// --root DIR/output.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "mkdemo/pictures.h"
#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

namespace {

namespace fs = std::filesystem;
using tovrel::demo::Canvas;
using namespace tovrel::writers;

constexpr int32_t kSide = 64;
constexpr int kFramesPerSprite = 8;

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Canvas Picture(int sprite, int frame) {
    Canvas c(kSide, kSide);
    if ((sprite + frame) % 2 == 0) c.Checkerboard(4 + frame, static_cast<uint8_t>(tovrel::demo::kBlues + frame), 0);
    c.Circle(kSide / 2, kSide / 2, 8 + 2 * frame, static_cast<uint8_t>(tovrel::demo::kReds + sprite % 60), 3);
    return c;
}

std::vector<uint8_t> Sprite(int sprite) {
    DefSprite s;
    s.Width = kSide;
    s.Height = kSide;
    s.Palette = tovrel::demo::DemoPalette();
    DefGroup group;
    for (int f = 0; f < kFramesPerSprite; ++f) {
        const Canvas picture = Picture(sprite, f);
        DefFrame frame;
        frame.Name = std::string("s").append(std::to_string(sprite)).append("f").append(std::to_string(f)).append(".pcx");
        frame.Encoding = (sprite + f) % 4;
        frame.FullWidth = frame.Width = kSide;
        frame.FullHeight = frame.Height = kSide;
        frame.Pixels = picture.Pixels();
        group.Frames.push_back(std::move(frame));
    }
    s.Groups.push_back(std::move(group));
    return WriteDef(s);
}

std::vector<uint8_t> Image(int i) {
    const Canvas picture = Picture(i, i % kFramesPerSprite);
    if (i % 2 == 0) return LodImage8(kSide, kSide, picture.Pixels(), tovrel::demo::DemoPalette());
    const auto palette = tovrel::demo::DemoPalette();
    std::vector<uint8_t> bgr;
    bgr.reserve(picture.Pixels().size() * 3);
    for (uint8_t index : picture.Pixels()) {
        bgr.push_back(palette[index * 3 + 2]);
        bgr.push_back(palette[index * 3 + 1]);
        bgr.push_back(palette[index * 3]);
    }
    return LodImage24(kSide, kSide, bgr);
}

void WriteBench(const fs::path& dir, int sprites) {
    std::vector<LodWriterEntry> spriteEntries, imageEntries;
    std::string objects = std::to_string(sprites) + "\r\n";
    for (int i = 0; i < sprites; ++i) {
        const std::string name = "spr" + std::to_string(i);
        spriteEntries.push_back({name + ".def", Sprite(i), i % 2 == 0});
        imageEntries.push_back({"img" + std::to_string(i) + ".pcx", Image(i), i % 2 == 1});
        objects += name + ".def 0 0 0 0 " + std::to_string(i % 8) + " 0\r\n";
    }
    WriteLod((dir / "game/data/h3sprite.lod").string(), std::move(spriteEntries));
    WriteLod((dir / "game/data/h3bitmap.lod").string(), std::move(imageEntries));
    WriteText(dir / "objects.txt", objects);
    std::string types;
    for (int t = 0; t < 8; ++t) types += std::to_string(t) + "\tType" + std::to_string(t) + "\r\n";
    WriteText(dir / "objtypes.txt", types);
    WriteText(dir / "Tovrel.ini",
              "[options]\r\nh3path=game\r\nspritelod=h3sprite.lod\r\nbitmaplod=h3bitmap.lod\r\n"
              "objectslist=objects.txt\r\nobjectstypeslist=objtypes.txt\r\nlistsdir=lists\r\n");
    fs::create_directories(dir / "output");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::string(argv[1]).starts_with("-")) {
        std::cerr << "usage: tovrel-mkbench DIR [SPRITES]\n";
        return 2;
    }
    const int sprites = argc == 3 ? std::atoi(argv[2]) : 3000;
    if (sprites < 1 || sprites > 60000) {
        std::cerr << "tovrel-mkbench: SPRITES must be 1 to 60000\n";
        return 2;
    }
    try {
        WriteBench(argv[1], sprites);
    } catch (const std::exception& e) {
        std::cerr << "tovrel-mkbench: " << e.what() << "\n";
        return 1;
    }
    std::cout << "Benchmark installation of " << sprites << " sprites written to " << argv[1] << "\n";
    return 0;
}
