// Writes a small seed corpus for each fuzz target with the project's writers.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

namespace {

void Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : "fuzz-seeds";
    using tovrel::writers::BuildLod;
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    Put(root + "/lod", "empty.lod", BuildLod({}));
    Put(root + "/lod", "mixed.lod", BuildLod({{"a.def", text, false}, {"B.PCX", text, true}, {"c.txt", {}, true}}));

    using namespace tovrel::writers;
    for (int32_t encoding = 0; encoding <= 3; ++encoding) {
        DefFrame frame;
        frame.Name = "f" + std::to_string(encoding) + ".pcx";
        frame.Encoding = encoding;
        frame.FullWidth = 40;
        frame.FullHeight = 10;
        frame.Width = 32;
        frame.Height = 6;
        frame.LeftMargin = 3;
        frame.TopMargin = 2;
        for (int32_t i = 0; i < 32 * 6; ++i) frame.Pixels.push_back(static_cast<uint8_t>(i % 11 < 5 ? i % 7 : i));
        DefSprite sprite;
        sprite.Palette = TestPalette();
        sprite.Groups.push_back({0, {frame}});
        Put(root + "/def", "enc" + std::to_string(encoding) + ".def", WriteDef(sprite));
    }
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 4, 5};
    const std::vector<uint8_t> bgr(18, 0x40);
    Put(root + "/lodimage", "eight.img", LodImage8(3, 2, indices, TestPalette()));
    Put(root + "/lodimage", "twentyfour.img", LodImage24(3, 2, bgr));

    const auto Text = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    Put(root + "/ini", "tovrel.ini",
        Text("; demo\r\n[Options]\r\nh3path = game\\\r\nspritelod=h3sprite.lod\nbitmaplod=h3bitmap.lod\r"
             "objectslist=objects.txt\r\nlistsdir=lists\r\n[other]\r\nkey\r\n"));
    Put(root + "/objectlists", "objects.txt", Text("2\r\navlwood.def 0 0 0 0 12 3\r\n\r\nmine-1.def 1 2 3 4 300 7\r\n"));
    Put(root + "/objectlists", "types.txt", Text("12\tTrees\r\n300\tMines\r\n7\tA\nB\r\n"));
    Put(root + "/listfile", "sprites.sll", Text("a.def\r\nB.DEF rest\r\n\rx\x1a y\nlast.pcx"));
    Put(root + "/listfile", "ctrlz.bll", Text("one.pcx\r\n\x1a after\r\n"));

    // The whole-job target: a job byte, then the archive.
    const auto Job = [](uint8_t job, std::vector<uint8_t> archive) {
        archive.insert(archive.begin(), job);
        return archive;
    };
    std::ifstream spriteFile(root + "/def/enc1.def", std::ios::binary);
    const std::vector<uint8_t> sprites{std::istreambuf_iterator<char>(spriteFile), std::istreambuf_iterator<char>()};
    Put(root + "/job", "sprites.bin", Job(0, BuildLod({{"a.def", sprites, true}, {"b.txt", text, false}})));
    Put(root + "/job", "images.bin", Job(1, BuildLod({{"a.pcx", LodImage8(3, 2, indices, TestPalette()), true},
                                                       {"b.pcx", LodImage24(3, 2, bgr), false}})));
    Put(root + "/job", "mapobjects.bin", Job(2, BuildLod({{"A.DEF", sprites, false}})));
    Put(root + "/spritealpha", "default.txt", Text("0,64,0,0,128,0,64,128"));
    Put(root + "/spritealpha", "mixed.txt", Text(" - , 255,0 ,-,1,2,3,004"));
    return 0;
}
