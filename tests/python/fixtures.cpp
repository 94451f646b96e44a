// tovrel-pyfixtures: the inputs of the Python module's tests, made with the
// project's writers (tools/writers), and what they hold.
//
//   tovrel-pyfixtures DIR            sprites of every encoding and placement,
//       short headers, several groups, names in Windows-1252, damaged
//       sprites, 8- and 24-bit images, damaged images and an archive of them
//       all (stored and compressed), with DIR/cases.json saying what each
//       holds: the frames' fields and stored pixels, the images' pixels.
//   tovrel-pyfixtures --entries N FILE   an archive of N small entries.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace tovrel::writers;

// Builds test inputs in memory, writes them to a folder and records beside them what a reader
// should find. WriteFixtures drives this: Picture supplies pixels, Frame and RawFrame make frames
// of pixels or raw bytes, and SpriteJson describes the same in-memory sprites that get encoded, so
// the expectations do not depend on reading files back. Inputs given to its add lambda also
// collect in one entry list, which becomes the archive once it is complete; cases.json is written
// last. WriteManyEntries is a separate path for archives of a chosen size.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Names go into the JSON as hex because nlohmann's dump throws on strings that are not UTF-8,
// which a lone byte e9 is not. "caf\xe9" becomes "636166e9".
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // The cast matters where char is signed: e9 would be negative there and index before the
        // start of kDigits. As 233 it gives 14 and 9, so 'e' and '9'.
        out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(kDigits[static_cast<unsigned char>(c) & 15]);
    }
    return out;
}

// A picture that makes every kind of run: fills of the small codes 0 to 6
// (encodings 2 and 3), long fills, and literal stretches of other values.
std::vector<uint8_t> Picture(int32_t width, int32_t height, int32_t seed) {
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The band changes every five columns and moves on by one with each row. With y and
            // seed 0, columns 0 to 4 are band 0, 5 to 9 band 1, 10 to 14 band 2 and 15 to 19 band
            // 3. Keep seeds non-negative: a negative remainder would fall through to the last
            // case.
            const int32_t band = (x / 5 + y + seed) % 4;
            // Band 1 depends on y and seed alone, so it is constant within a row. Band 3 changes
            // with x: with y and seed 0, columns 15 to 19 give 202, 215, 228, 241 and 14. Its
            // largest value is 7 + 239 = 246, so the cast to a byte loses nothing.
            pixels.push_back(static_cast<uint8_t>(band == 0   ? 0
                                                  : band == 1 ? 1 + (y + seed) % 6
                                                  : band == 2 ? 200
                                                              : 7 + (x * 13 + y * 7 + seed) % 240));
        }
    return pixels;
}

// The margins left and top say where the picture's first pixel falls in the full frame, and may be
// negative. FullNarrower puts 32 columns at -4, so they span -4 to 27 and a frame 20 wide cuts
// them on both sides.
struct Placement {
    const char* name;
    int32_t fullWidth, fullHeight, left, top;
};

// Where a 32 x 3 picture lies in its full frame: inside, clipped on every
// side, wholly outside, at the extreme margins, on frames of no size.
constexpr Placement kPlacements[] = {
    {"Inside", 40, 6, 4, 2},          {"AtOrigin", 32, 3, 0, 0},
    {"NegativeMargins", 40, 6, -5, -1}, {"PastRightAndBottom", 40, 6, 20, 4},
    {"WhollyRight", 40, 6, 40, 0},    {"WhollyBelow", 40, 6, 0, 6},
    {"WhollyLeft", 40, 6, -32, 0},    {"WhollyAbove", 40, 6, 0, -3},
    {"ExtremeMargins", 40, 6, INT32_MIN, INT32_MAX}, {"ExtremeOther", 40, 6, INT32_MAX, INT32_MIN},
    {"FullNarrower", 20, 6, -4, 1},   {"ZeroFullWidth", 0, 6, 0, 0},
    {"ZeroFullHeight", 40, 0, 0, 0},
};

// Size and margins are parameters, not read from f, because SpriteJson replaces them for short
// headers. The pixels are the stored rectangle, before any clipping to the full frame.
Json FrameJson(const DefFrame& f, int32_t width, int32_t height, int32_t left, int32_t top) {
    return Json{{"name", Hex(f.Name)}, {"encoding", f.Encoding}, {"full_width", f.FullWidth},
                {"full_height", f.FullHeight}, {"left", left}, {"top", top}, {"width", width},
                {"height", height}, {"pixels", f.Pixels}};
}

// A frame with a short header is described by its full size at margins 0, whatever its own Width,
// Height and margins say. An empty group still gets a record, with an empty list of frames.
Json SpriteJson(const std::string& file, const DefSprite& sprite) {
    Json groups = Json::array();
    for (const DefGroup& g : sprite.Groups) {
        Json frames = Json::array();
        for (const DefFrame& f : g.Frames)
            frames.push_back(f.ShortHeader ? FrameJson(f, f.FullWidth, f.FullHeight, 0, 0)
                                           : FrameJson(f, f.Width, f.Height, f.LeftMargin, f.TopMargin));
        groups.push_back(Json{{"number", g.Type}, {"frames", frames}});
    }
    std::vector<int> palette(sprite.Palette.begin(), sprite.Palette.end());
    return Json{{"file", file}, {"palette", palette}, {"groups", groups}};
}

// Makes pixels for the stored rectangle, width by height, not for the full frame. Equal size and
// seed give equal pixels, which the shared frame in WriteFixtures relies on.
DefFrame Frame(const std::string& name, int32_t encoding, int32_t fullWidth, int32_t fullHeight, int32_t width,
               int32_t height, int32_t left, int32_t top, int32_t seed) {
    return PlacedFrame(name, encoding, fullWidth, fullHeight, width, height, left, top, Picture(width, height, seed));
}

// A frame of raw bytes: a 32-byte header and the data given.
std::vector<uint8_t> RawFrame(std::initializer_list<int32_t> header, std::vector<uint8_t> data) {
    std::vector<uint8_t> out;
    // Each value goes out as four bytes, lowest first, so eight values make the 32 bytes. The cast
    // to uint32_t keeps the bits of negative values: -3 becomes fd ff ff ff.
    for (const int32_t v : header)
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

DefSprite OneFrameSprite(std::vector<uint8_t> raw) {
    DefSprite s;
    s.Palette = TestPalette();
    DefFrame f;
    f.Name = "bad.pcx";
    f.RawBytes = std::move(raw);
    s.Groups.push_back(DefGroup{0, {f}});
    return s;
}

void WriteFixtures(const fs::path& dir) {
    fs::create_directories(dir);
    Json cases{{"sprites", Json::array()}, {"bad_sprites", Json::array()}, {"images", Json::array()},
               {"bad_images", Json::array()}};
    std::vector<LodWriterEntry> entries;
    // Writes the input as a loose file and queues the same bytes for the archive. The damaged
    // inputs go through bad and badImage, which skip the queue, so the archive holds none of them.
    const auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes, bool compress) {
        WriteFile(dir / name, bytes);
        entries.push_back({name, bytes, compress});
    };

    // Every encoding in every placement, one sprite per encoding.
    for (int32_t encoding = 0; encoding <= 3; ++encoding) {
        DefSprite s;
        s.Palette = TestPalette();
        DefGroup group{encoding, {}};
        int32_t seed = 0;
        // Seeds 0 to 12 give each placement its own pixels. Names are cut to 12 characters,
        // NegativeMargins to NegativeMarg; a new placement needs a distinct start to stay
        // recognisable.
        for (const Placement& p : kPlacements)
            group.Frames.push_back(Frame(std::string(p.name).substr(0, 12), encoding, p.fullWidth, p.fullHeight, 32, 3,
                                         p.left, p.top, seed++));
        s.Groups.push_back(group);
        const std::string name = "enc" + std::to_string(encoding) + ".def";
        // Odd encodings are compressed in the archive and even ones stored.
        add(name, WriteDef(s), encoding % 2 == 1);
        cases["sprites"].push_back(SpriteJson(name, s));
    }

    // Several groups (one empty), frames of many sizes, names in Windows-1252,
    // a frame that shares another's data, and short headers (encoding 1).
    {
        DefSprite s;
        s.Palette = TestPalette();
        s.Groups.push_back(DefGroup{0, {Frame("caf\xe9_0.pcx", 1, 48, 40, 33, 17, 7, 9, 3),
                                        Frame("\x81odd.pcx", 2, 48, 40, 1, 1, 47, 39, 4),
                                        Frame("wide.pcx", 3, 96, 10, 64, 10, 16, 0, 5)}});
        s.Groups.push_back(DefGroup{1, {}});
        // The stored size equals the full size and the margins are 0, so the values SpriteJson
        // puts in for a short header are the frame's own.
        DefFrame shortHeader = Frame("short.pcx", 1, 21, 5, 21, 5, 0, 0, 6);
        shortHeader.ShortHeader = true;
        // Built from the same arguments as the first frame of group 0, name apart, so the pixels
        // recorded here equal those of that frame. Change both together.
        DefFrame shared = Frame("again.pcx", 1, 48, 40, 33, 17, 7, 9, 3);
        shared.SharesDataOf = 0;
        s.Groups.push_back(DefGroup{2, {shortHeader, shared, Frame("stored.pcx", 0, 9, 9, 5, 4, 2, 3, 7)}});
        add("Groups.DEF", WriteDef(s), true);
        cases["sprites"].push_back(SpriteJson("Groups.DEF", s));
    }

    // Sprites whose frames cannot be drawn, each with the explanation's start.
    const auto bad = [&](const std::string& name, const DefSprite& s, const std::string& why) {
        WriteFile(dir / name, WriteDef(s));
        cases["bad_sprites"].push_back(Json{{"file", name}, {"message", why}});
    };
    bad("badenc4.def", OneFrameSprite(RawFrame({1, 4, 3, 3, 1, 1, 0, 0}, {0})), "Assertion failure");
    // Three by three pixels are claimed, but two bytes are given instead of nine.
    bad("badstored.def", OneFrameSprite(RawFrame({2, 0, 3, 3, 3, 3, 0, 0}, {1, 2})), "Def file is invalid");
    bad("badsize.def", OneFrameSprite(RawFrame({1, 0, -3, 3, 1, 1, 0, 0}, {1})), "Def file is invalid");
    // 900,000,000 pixels are claimed by a frame with one byte of data.
    bad("badclaim.def", OneFrameSprite(RawFrame({1, 0, 30000, 30000, 1, 1, 0, 0}, {1})), "Def file is invalid");
    {
        std::vector<uint8_t> header(20, 0);
        header[12] = 200;  // 200 groups claimed by a file of 20 bytes
        WriteFile(dir / "badhead.def", header);
        cases["bad_sprites"].push_back(Json{{"file", "badhead.def"}, {"message", "Def file is invalid"}});
    }

    // Images: 8 bits with a palette, 24 bits, and one of no pixels.
    {
        const std::vector<uint8_t> indices = Picture(7, 5, 1);
        const std::array<uint8_t, 768> palette = TestPalette();
        add("pic8.pcx", LodImage8(7, 5, indices, palette), true);
        cases["images"].push_back(Json{{"file", "pic8.pcx"}, {"width", 7}, {"height", 5}, {"depth", 8},
                                       {"pixels", indices}, {"palette", std::vector<int>(palette.begin(), palette.end())}});
        std::vector<uint8_t> bgr;
        // Three bytes for each of 4 x 3 pixels make 36. The last is 35 * 7 + 1 = 246, so no value
        // wraps and all differ, which lets swapped channels or rows show up.
        for (int i = 0; i < 4 * 3 * 3; ++i) bgr.push_back(static_cast<uint8_t>(i * 7 + 1));
        add("PIC24.PCX", LodImage24(4, 3, bgr), false);
        cases["images"].push_back(Json{{"file", "PIC24.PCX"}, {"width", 4}, {"height", 3}, {"depth", 24}, {"bgr", bgr}});
    }
    const auto badImage = [&](const std::string& name, const std::vector<uint8_t>& bytes, const std::string& why) {
        WriteFile(dir / name, bytes);
        cases["bad_images"].push_back(Json{{"file", name}, {"message", why}});
    };
    // The size 12 fits 4 x 3 pixels of one byte, but no palette follows them.
    badImage("short8.pcx", LodImageRaw(12, 4, 3, std::vector<uint8_t>(12, 1)), "Image file is invalid");
    // 10 is neither 12, one byte a pixel, nor 36, three bytes a pixel.
    badImage("badbytes.pcx", LodImageRaw(10, 4, 3), "Assertion failure");
    // The product hides the signs: -1 * -1 * 3 is 3, so the size agrees with 24 bits and the
    // dimensions themselves have to be rejected.
    badImage("negative.pcx", LodImageRaw(3, -1, -1, std::vector<uint8_t>(800, 0)), "Image file is invalid");

    // These two entries exist in the archive alone, with no loose file in dir.
    entries.push_back({"readme.txt", std::vector<uint8_t>{'h', 'i', '\n'}, false});
    entries.push_back({"Caf\xe9.txt", std::vector<uint8_t>{'c', 'p'}, true});
    WriteLod((dir / "fixtures.lod").string(), entries);
    cases["archive"] = Json{{"file", "fixtures.lod"}, {"entries", Json::array()}};
    // Sizes are those of the contents before compression.
    for (const LodWriterEntry& e : entries)
        cases["archive"]["entries"].push_back(Json{{"name", Hex(e.name)}, {"size", e.contents.size()},
                                                   {"compressed", e.compress}});
    std::ofstream(dir / "cases.json") << cases.dump(1) << '\n';
}

// Suffix and compression vary independently: e0.pcx is compressed, e1.def and e2.pcx are stored,
// e3.def is compressed. The fill byte wraps, so entry 256 holds zeros like entry 0.
void WriteManyEntries(int count, const fs::path& file) {
    std::vector<LodWriterEntry> entries;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        entries.push_back({"e" + n + (i % 2 ? ".def" : ".pcx"), std::vector<uint8_t>(16, static_cast<uint8_t>(i)),
                           i % 3 == 0});
    }
    WriteLod(file.string(), entries);
}

}  // namespace

// Exit status 0 means written, 1 that an exception stopped the work, perhaps with some files
// already in place, and 2 wrong usage.
int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::string(argv[1]) == "--entries") {
            WriteManyEntries(std::atoi(argv[2]), argv[3]);
            return 0;
        }
        if (argc == 2) {
            WriteFixtures(argv[1]);
            return 0;
        }
        std::cerr << "usage: tovrel-pyfixtures DIR | --entries N FILE\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tovrel-pyfixtures: " << e.what() << '\n';
        return 1;
    }
}
