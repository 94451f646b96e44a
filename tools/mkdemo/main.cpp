// tovrel-mkdemo DIR: writes a complete demo installation into DIR.
//
//   DIR/Tovrel.ini                 the configuration (run tovrel-cli from DIR)
//   DIR/game/data/gamesprites.lod  DEF sprites in all four frame encodings,
//                                  stored and compressed entries
//   DIR/game/data/gamebitmaps.lod  8-bit and 24-bit LOD images
//   DIR/objects.txt                the objects list
//   DIR/objtypes.txt               the objects types list
//   DIR/output/lists/              a sprite list and a bitmap list; "output"
//                                  is the root to give tovrel-cli with --root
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
#include "writers/installationwriter.h"
#include "writers/lodwriter.h"

namespace {

namespace fs = std::filesystem;
using tovrel::demo::Canvas;
using namespace tovrel::writers;

void WriteText(const fs::path& path, const std::string& text) { WriteTextFile(path.string(), text); }

// A frame of the given encoding: the canvas drawn at (left, top) of a
// fullWidth x fullHeight sprite.
DefFrame Frame(const std::string& name, int32_t encoding, const Canvas& picture, int32_t fullWidth, int32_t fullHeight,
               int32_t left, int32_t top) {
    // The frame's own size comes from the canvas, so the caller has to leave room for it: left
    // plus the canvas width must stay within fullWidth, and likewise down. A letter does this with
    // 5 + 30 = 35 of 40 across and 3 + 42 = 45 of 48 down.
    return PlacedFrame(name, encoding, fullWidth, fullHeight, picture.Width(), picture.Height(), left, top,
                       picture.Pixels());
}

// The frames carry only palette indices, so their colours hold only with DemoPalette, which is set
// here for every sprite.
std::vector<uint8_t> Sprite(int32_t width, int32_t height, std::vector<DefGroup> groups) {
    DefSprite s;
    s.Width = width;
    s.Height = height;
    s.Palette = tovrel::demo::DemoPalette();
    s.Groups = std::move(groups);
    return WriteDef(s);
}

// Growing rings, encoding 1.
std::vector<uint8_t> CircleSprite() {
    DefGroup g;
    for (int i = 0; i < 4; ++i) {
        Canvas c(48, 48);
        // The radii are 8, 13, 18 and 23. Around (24, 24) the last one spans 1 to 47 and still
        // fits the 48-pixel canvas; a fifth step, 28, would not.
        c.Circle(24, 24, 8 + 5 * i, static_cast<uint8_t>(tovrel::demo::kReds + 15 * i), 4);
        c.Circle(24, 24, 4, tovrel::demo::kGrays + 63);
        g.Frames.push_back(Frame("circle" + std::to_string(i) + ".pcx", 1, c, 64, 64, 8, 8));
    }
    return Sprite(64, 64, {g});
}

// Checkerboards, encoding 0 (no run-length encoding).
std::vector<uint8_t> CheckerSprite() {
    DefGroup g;
    // Numbers the frame names checker0 and checker1, independent of the cell sizes.
    int n = 0;
    for (int cell : {4, 8}) {
        Canvas c(40, 40);
        c.Checkerboard(cell, tovrel::demo::kGrays + 63, tovrel::demo::kBlues + 20);
        g.Frames.push_back(Frame("checker" + std::to_string(n++) + ".pcx", 0, c, 40, 40, 0, 0));
    }
    return Sprite(40, 40, {g});
}

// The letters of the name, two groups (numbers 0 and 1), encoding 2.
std::vector<uint8_t> LettersSprite() {
    std::vector<DefGroup> groups(2);
    // Without its own number the second group would keep the same default as the first.
    groups[1].Type = 1;
    const std::string word = "TOVREL";
    for (size_t i = 0; i < word.size(); ++i) {
        Canvas c(30, 42);
        c.Text(0, 0, std::string(1, word[i]), 6, static_cast<uint8_t>(tovrel::demo::kGreens + 10 * i));
        // Letters 0 to 2 (T, O, V) go to group 0 and 3 to 5 (R, E, L) to group 1. A word of more
        // than six letters would index past the two groups, and a repeated letter would give two
        // frames the same name.
        groups[i / 3].Frames.push_back(Frame(std::string("letter_") + word[i] + ".pcx", 2, c, 40, 48, 5, 3));
    }
    return Sprite(40, 48, groups);
}

// Gradients, encoding 3 (widths a multiple of 32).
std::vector<uint8_t> GradientSprite() {
    DefGroup g;
    // The width of 64 is two blocks of 32, as encoding 3 needs here, so the frames take the full
    // width and have margins only above and below (4 + 24 + 4 = 32).
    Canvas reds(64, 24), blues(64, 24);
    reds.HorizontalGradient(tovrel::demo::kReds, 63);
    blues.HorizontalGradient(tovrel::demo::kBlues, 64);
    g.Frames.push_back(Frame("redramp.pcx", 3, reds, 64, 32, 0, 4));
    g.Frames.push_back(Frame("blueramp.pcx", 3, blues, 64, 32, 0, 4));
    return Sprite(64, 32, {g});
}

std::vector<uint8_t> TitleImage() {
    Canvas c(200, 60);
    // The gradient covers the canvas, so it has to come before the text.
    c.HorizontalGradient(tovrel::demo::kGrays, 48);
    c.Text(12, 12, "TOVREL", 5, tovrel::demo::kReds);
    const auto palette = tovrel::demo::DemoPalette();
    return LodImage8(c.Width(), c.Height(), c.Pixels(), palette);
}

std::vector<uint8_t> BoardImage() {
    Canvas c(64, 64);
    c.Checkerboard(8, tovrel::demo::kGrays, tovrel::demo::kGrays + 63);
    c.Circle(32, 32, 20, tovrel::demo::kReds + 30);
    const auto palette = tovrel::demo::DemoPalette();
    return LodImage8(c.Width(), c.Height(), c.Pixels(), palette);
}

std::vector<uint8_t> SkyImage() {
    std::vector<uint8_t> bgr;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x) {
            // Bytes go in blue, green, red order. Over 48 rows blue falls from 255 to 161 and
            // green rises from 120 to 214; over 96 columns red rises from 0 to 190. A width above
            // 128 or a height above 68 would wrap a channel round.
            bgr.push_back(static_cast<uint8_t>(255 - y * 2));
            bgr.push_back(static_cast<uint8_t>(120 + y * 2));
            bgr.push_back(static_cast<uint8_t>(x * 2));
        }
    return LodImage24(96, 48, bgr);
}

void WriteDemo(const fs::path& dir) {
    const std::string crlf = "\r\n";
    // The last field of an entry is true for compressed. The text entry is no sprite and stands
    // for the other files an archive can hold.
    WriteLod((dir / "game/data/gamesprites.lod").string(),
             {{"circle.def", CircleSprite(), false},
              {"checker.def", CheckerSprite(), true},
              {"letters.def", LettersSprite(), true},
              {"GRADIENT.DEF", GradientSprite(), false},
              {"readme.txt", {'n', 'o', 't', ' ', 'a', ' ', 's', 'p', 'r', 'i', 't', 'e'}, false}});
    // The 8-bit pair (title, board) and the 24-bit pair (target, sky) each have one compressed and
    // one stored entry.
    WriteLod((dir / "game/data/gamebitmaps.lod").string(),
             {{"title.pcx", TitleImage(), true},
              {"board.PCX", BoardImage(), false},
              {"target.pcx", LodImage24(128, 96, tovrel::demo::RainbowTarget(128, 96)), true},
              {"sky.pcx", SkyImage(), false},
              {"notes.txt", {'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'}, false}});
    WriteText(dir / "objtypes.txt", "3\tBeacons" + crlf + "12\tBanners" + crlf + "40\tScenery" + crlf);
    // The leading 4 must equal the number of lines after it. The fifth number is a type from
    // objtypes.txt, so 40 puts both checker.def and GRADIENT.DEF under Scenery.
    WriteText(dir / "objects.txt", "4" + crlf + "circle.def 0 0 0 0 3 0" + crlf + "letters.def 0 0 0 0 12 0" + crlf +
                                       "checker.def 0 0 0 0 40 0" + crlf + "GRADIENT.DEF 0 0 0 0 40 1" + crlf);
    // The archive spells this entry GRADIENT.DEF, so the second line finds it only if case is
    // ignored.
    WriteText(dir / "output/lists/sprites.sll", "letters.def  the title letters" + crlf + "gradient.def" + crlf);
    WriteText(dir / "output/lists/images.bll", "title.pcx" + crlf + "target.pcx  rings" + crlf);
    // These values repeat the file names written above; renaming one means changing both places.
    WriteText(dir / "Tovrel.ini", "[options]" + crlf + "h3path=game" + crlf + "spritelod=gamesprites.lod" + crlf +
                                      "bitmaplod=gamebitmaps.lod" + crlf + "objectslist=objects.txt" + crlf +
                                      "objectstypeslist=objtypes.txt" + crlf + "listsdir=lists" + crlf);
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it exists. An argument with a
    // leading dash gets the usage text instead of becoming a folder name.
    if (argc != 2 || std::string(argv[1]).starts_with("-")) {
        std::cerr << "Usage: tovrel-mkdemo DIR\n"
                     "Writes a demo installation into DIR; then, in DIR, run\n"
                     "  tovrel-cli --root output ENTRY\n";
        return 2;
    }
    try {
        // Nothing is removed on failure, so exit code 1 can leave a partly written DIR.
        WriteDemo(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "tovrel-mkdemo: " << e.what() << '\n';
        return 1;
    }
    std::cout << "Demo installation written to " << argv[1] << "\n";
    return 0;
}
