// tovrel-mkbench: writes installations for timing the jobs as a whole, all
// made with the project's writers. Run tovrel-cli from DIR with
// --root DIR/output.
//
//   tovrel-mkbench DIR [SPRITES]     SPRITES sprites (default 3000) of eight
//       64 x 64 frames, the four encodings in turn, half compressed; as many
//       8-bit and 24-bit 64 x 64 images; an objects list naming every sprite.
//   tovrel-mkbench --realistic DIR   an installation shaped like the game's:
//       thousands of small sprites in the four encodings (map objects,
//       interface pieces, small animations), a few dozen large animated
//       sprites of 450 x 400 with over a hundred frames, hundreds of 8-bit and
//       24-bit images up to 800 x 600, almost everything compressed; an
//       objects list naming the map sprites.
//   tovrel-mkbench --scale N DIR     N one-frame sprites and N small images,
//       each archive's outputs in one folder.
//   tovrel-mkbench --claims N DIR    N sprites and N images whose index
//       entries each claim about 1 GiB: the stored ones run past the end of
//       the file, the compressed ones end long before their claimed size.
//   tovrel-mkbench --hostile DIR     one installation per hostile sprite (the
//       cases the hardening tests refuse or bound), each in DIR/CASE: huge
//       full sizes, a large animation sharing its data, sprites at and just
//       past the output limit, cut entries claiming millions of groups or
//       frames, a sprite whose sheet would be past its bound.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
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

constexpr int32_t kSide = 64;
constexpr int kFramesPerSprite = 8;

// Joins the pieces of a name. Built by appending: GCC 12 at -O3 warns
// falsely (-Wrestrict) about a literal + std::string.
std::string Cat(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view piece : pieces) out.append(piece);
    return out;
}

std::string Str(int value) { return std::to_string(value); }

void WriteText(const fs::path& path, const std::string& text) { WriteTextFile(path.string(), text); }

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteIni(const fs::path& dir) {
    WriteText(dir / "Tovrel.ini",
              "[options]\r\nh3path=game\r\nspritelod=h3sprite.lod\r\nbitmaplod=h3bitmap.lod\r\n"
              "objectslist=objects.txt\r\nobjectstypeslist=objtypes.txt\r\nlistsdir=lists\r\n");
    fs::create_directories(dir / "output");
}

// A small deterministic generator, so every run writes the same installation.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<uint32_t>(state_ >> 16);
    }
    int32_t Between(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % uint32_t(hi - lo + 1)); }

private:
    uint64_t state_;
};

std::vector<uint8_t> ToBgr(const std::vector<uint8_t>& indices) {
    const auto palette = tovrel::demo::DemoPalette();
    std::vector<uint8_t> bgr;
    bgr.reserve(indices.size() * 3);
    for (uint8_t index : indices) {
        bgr.push_back(palette[index * 3 + 2]);
        bgr.push_back(palette[index * 3 + 1]);
        bgr.push_back(palette[index * 3]);
    }
    return bgr;
}

// ---- The installation of eight-frame sprites (the original benchmark) ----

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
    return LodImage24(kSide, kSide, ToBgr(picture.Pixels()));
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
    WriteIni(dir);
}

// ---- Pictures of the realistic installation ----

// A figure on a transparent background: a shadow (index 1, a fill run in every
// encoding), a textured body (literal runs) and a few solid patches.
Canvas Figure(int32_t width, int32_t height, int phase, Random& random) {
    Canvas c(width, height);
    const int32_t cx = width / 2 + (phase % 7) - 3;
    const int32_t cy = height / 2;
    const int32_t r = std::max(3, std::min(width, height) / 3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int32_t dx = x - cx, dy = y - cy;
            const int32_t d2 = dx * dx + dy * dy;
            if (d2 <= r * r) {
                // Body: bands of colour with a little grain, as drawn sprites have.
                const int32_t band = (dx + dy + phase) / 3;
                uint8_t v = static_cast<uint8_t>(tovrel::demo::kReds + (band & 31) + 8 * ((d2 * 4) / (r * r + 1)));
                if (random.Next() % 5 == 0) v = static_cast<uint8_t>(v + 1);
                c.Set(x, y, v);
            } else if (dy > 0 && 4 * dx * dx + 16 * (dy - r / 2) * (dy - r / 2) <= 4 * r * r) {
                c.Set(x, y, 1);  // the shadow
            }
        }
    c.Circle(cx - r / 3, cy - r / 3, std::max(1, r / 6), tovrel::demo::kGrays + 63);
    return c;
}

// Map object sprites: full frames, encoding 3 (widths a multiple of 32).
std::vector<uint8_t> MapSprite(int index, Random& random) {
    const int32_t width = 32 * random.Between(1, 3);
    const int32_t height = 32 * random.Between(1, 3);
    const int frames = random.Between(1, 8);
    DefSprite s;
    s.Type = 0x40;
    s.Width = width;
    s.Height = height;
    s.Palette = tovrel::demo::DemoPalette();
    DefGroup group;
    for (int f = 0; f < frames; ++f) {
        const Canvas picture = Figure(width, height, f, random);
        DefFrame frame;
        frame.Name = Cat({"m", Str(index), "_", Str(f), ".pcx"});
        frame.Encoding = 3;
        frame.FullWidth = frame.Width = width;
        frame.FullHeight = frame.Height = height;
        frame.Pixels = picture.Pixels();
        group.Frames.push_back(std::move(frame));
    }
    s.Groups.push_back(std::move(group));
    return WriteDef(s);
}

// Interface pieces and small animations: encodings 0, 1 and 2, frames smaller
// than the full size, placed at margins.
std::vector<uint8_t> SmallSprite(int index, int encoding, Random& random) {
    const int32_t fullWidth = random.Between(24, 120);
    const int32_t fullHeight = random.Between(24, 100);
    const int groups = random.Between(1, 3);
    DefSprite s;
    s.Type = 0x47;
    s.Width = fullWidth;
    s.Height = fullHeight;
    s.Palette = tovrel::demo::DemoPalette();
    int n = 0;
    for (int g = 0; g < groups; ++g) {
        DefGroup group;
        const int frames = random.Between(1, 3);
        for (int f = 0; f < frames; ++f, ++n) {
            DefFrame frame;
            frame.Name = Cat({"i", Str(index), "_", Str(n), ".pcx"});
            frame.Encoding = encoding;
            frame.FullWidth = fullWidth;
            frame.FullHeight = fullHeight;
            frame.Width = std::max(1, fullWidth - random.Between(0, 12));
            frame.Height = std::max(1, fullHeight - random.Between(0, 12));
            frame.LeftMargin = random.Between(0, fullWidth - frame.Width);
            frame.TopMargin = random.Between(0, fullHeight - frame.Height);
            frame.Pixels = Figure(frame.Width, frame.Height, n, random).Pixels();
            group.Frames.push_back(std::move(frame));
        }
        s.Groups.push_back(std::move(group));
    }
    return WriteDef(s);
}

// A creature's animation: a 450 x 400 sprite of several groups, over a hundred
// frames in all, each a figure of about 180 x 220 somewhere in the middle.
std::vector<uint8_t> LargeSprite(int index, Random& random) {
    constexpr int32_t kFullWidth = 450, kFullHeight = 400;
    DefSprite s;
    s.Type = 0x42;
    s.Width = kFullWidth;
    s.Height = kFullHeight;
    s.Palette = tovrel::demo::DemoPalette();
    int n = 0;
    for (int g = 0; g < 8; ++g) {
        DefGroup group;
        const int frames = 13 + (g + index) % 3;
        for (int f = 0; f < frames; ++f, ++n) {
            DefFrame frame;
            frame.Name = Cat({"c", Str(index), "g", Str(g), "f", Str(f), ".pcx"});
            frame.Encoding = 1;
            frame.FullWidth = kFullWidth;
            frame.FullHeight = kFullHeight;
            frame.Width = random.Between(150, 210);
            frame.Height = random.Between(190, 250);
            frame.LeftMargin = random.Between(100, kFullWidth - frame.Width - 60);
            frame.TopMargin = random.Between(60, kFullHeight - frame.Height - 40);
            frame.Pixels = Figure(frame.Width, frame.Height, n, random).Pixels();
            group.Frames.push_back(std::move(frame));
        }
        s.Groups.push_back(std::move(group));
    }
    return WriteDef(s);
}

// A backdrop: gradients, shapes and grain, so that it compresses about as
// well as a painted picture.
std::vector<uint8_t> Backdrop(int32_t width, int32_t height, Random& random) {
    Canvas c(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t v = static_cast<uint8_t>(tovrel::demo::kGrays + (x + y) * 48 / (width + height));
            if (random.Next() % 3 == 0) v = static_cast<uint8_t>(v + random.Next() % 4);
            c.Set(x, y, v);
        }
    for (int k = 0; k < 6; ++k) {
        const int32_t r = random.Between(4, std::max(5, std::min(width, height) / 4));
        c.Circle(random.Between(0, width), random.Between(0, height), r,
                 static_cast<uint8_t>(tovrel::demo::kBlues + random.Between(0, 60)), k % 2 ? 0 : r / 4 + 1);
    }
    return c.Pixels();
}

std::vector<uint8_t> RealisticImage(int index, Random& random) {
    int32_t width, height;
    if (index % 10 == 0) {
        width = 800;
        height = 600;
    } else {
        width = random.Between(16, 800);
        height = random.Between(16, 600);
        if (index % 3 != 0) {  // most images are small: icons, portraits, buttons
            width = width / 4 + 8;
            height = height / 4 + 8;
        }
    }
    const std::vector<uint8_t> pixels = Backdrop(width, height, random);
    if (index % 2 == 0) return LodImage8(width, height, pixels, tovrel::demo::DemoPalette());
    return LodImage24(width, height, ToBgr(pixels));
}

void WriteRealistic(const fs::path& dir) {
    constexpr int kMapSprites = 900;
    constexpr int kSmallSprites = 1300;
    constexpr int kLargeSprites = 24;
    constexpr int kImages = 400;
    Random random(2024);
    std::vector<LodWriterEntry> spriteEntries, imageEntries;
    std::string objects;
    int objectCount = 0;
    for (int i = 0; i < kMapSprites; ++i) {
        const std::string name = Cat({"avm", Str(i), ".def"});
        spriteEntries.push_back({name, MapSprite(i, random), i % 8 != 0});
        // Every map sprite is one object; some serve two types.
        for (int copy = 0; copy < (i % 10 == 0 ? 2 : 1); ++copy, ++objectCount)
            objects += Cat({name, " 0 0 0 0 ", Str((i + 7 * copy) % 40), " 0\r\n"});
    }
    for (int i = 0; i < kSmallSprites; ++i)
        spriteEntries.push_back({Cat({"ui", Str(i), ".def"}), SmallSprite(i, i % 3, random), i % 8 != 0});
    for (int i = 0; i < kLargeSprites; ++i)
        spriteEntries.push_back({Cat({"cr", Str(i), ".def"}), LargeSprite(i, random), true});
    for (int i = 0; i < kImages; ++i)
        imageEntries.push_back({Cat({"pic", Str(i), ".pcx"}), RealisticImage(i, random), true});
    // The archives hold other files too, which the jobs pass over.
    spriteEntries.push_back({"readme.txt", std::vector<uint8_t>(300, 'x'), false});
    imageEntries.push_back({"fonts.fnt", std::vector<uint8_t>(3000, 7), true});
    WriteLod((dir / "game/data/h3sprite.lod").string(), std::move(spriteEntries));
    WriteLod((dir / "game/data/h3bitmap.lod").string(), std::move(imageEntries));
    WriteText(dir / "objects.txt", Cat({Str(objectCount), "\r\n", objects}));
    std::string types;
    for (int t = 0; t < 40; ++t) types += Cat({Str(t), "\tType", Str(t), "\r\n"});
    WriteText(dir / "objtypes.txt", types);
    WriteIni(dir);
}

// ---- Scale: many outputs in one folder ----

std::vector<uint8_t> OneFrameSprite(int index) {
    Random random(static_cast<uint64_t>(index) + 7);
    DefSprite s;
    s.Width = s.Height = 32;
    s.Palette = tovrel::demo::DemoPalette();
    DefGroup group;
    DefFrame frame;
    frame.Name = Cat({"f", Str(index), ".pcx"});
    frame.Encoding = index % 4;
    frame.FullWidth = frame.Width = 32;
    frame.FullHeight = frame.Height = 32;
    frame.Pixels = Figure(32, 32, index, random).Pixels();
    group.Frames.push_back(std::move(frame));
    s.Groups.push_back(std::move(group));
    return WriteDef(s);
}

std::vector<uint8_t> SmallImage(int index) {
    Random random(static_cast<uint64_t>(index) + 11);
    const std::vector<uint8_t> pixels = Backdrop(40, 30, random);
    if (index % 2 == 0) return LodImage8(40, 30, pixels, tovrel::demo::DemoPalette());
    return LodImage24(40, 30, ToBgr(pixels));
}

void WriteScale(const fs::path& dir, int count) {
    std::vector<LodWriterEntry> spriteEntries, imageEntries;
    for (int i = 0; i < count; ++i) {
        spriteEntries.push_back({Cat({"s", Str(i), ".def"}), OneFrameSprite(i), i % 2 == 0});
        imageEntries.push_back({Cat({"p", Str(i), ".pcx"}), SmallImage(i), i % 2 == 1});
    }
    WriteLod((dir / "game/data/h3sprite.lod").string(), std::move(spriteEntries));
    WriteLod((dir / "game/data/h3bitmap.lod").string(), std::move(imageEntries));
    WriteText(dir / "objects.txt", "0\r\n");
    WriteText(dir / "objtypes.txt", "");
    WriteIni(dir);
}

// ---- Entries that claim far more than the archive holds ----

void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Every index entry's size becomes about 1 GiB (just below the reader's limit).
std::vector<uint8_t> WithHugeClaims(std::vector<LodWriterEntry> entries) {
    const size_t count = entries.size();
    std::vector<uint8_t> bytes = BuildLod(std::move(entries));
    for (size_t i = 0; i < count; ++i)
        PutI32(bytes, LodIndexEntryOffset(i) + 20, (int32_t{1} << 30) - 4096 * static_cast<int32_t>(1 + i % 64));
    return bytes;
}

void WriteClaims(const fs::path& dir, int count) {
    std::vector<LodWriterEntry> spriteEntries, imageEntries;
    for (int i = 0; i < count; ++i) {
        spriteEntries.push_back({Cat({"s", Str(i), ".def"}), OneFrameSprite(i), i % 2 == 0});
        imageEntries.push_back({Cat({"p", Str(i), ".pcx"}), SmallImage(i), i % 2 == 1});
    }
    WriteBytes(dir / "game/data/h3sprite.lod", WithHugeClaims(std::move(spriteEntries)));
    WriteBytes(dir / "game/data/h3bitmap.lod", WithHugeClaims(std::move(imageEntries)));
    WriteText(dir / "objects.txt", "0\r\n");
    WriteText(dir / "objtypes.txt", "");
    WriteIni(dir);
}

// ---- Hostile sprites: what the hardening tests refuse or bound ----

// The BMP files' bound of one sprite from a small entry (the reader's
// kMaxSpriteOutputBytes) and the room its tables may take past the end of a
// cut entry (TKvDefWrapper::kMaxUnheldTableBytes).
constexpr int64_t kSpriteOutputBound = int64_t{64} << 20;
constexpr int64_t kUnheldTableRoom = int64_t{64} << 10;
constexpr int64_t kDefHeaderSize = 784, kGroupRecordSize = 16, kFrameTableBytes = 13 + 4;

// Palette indices w x h: (x * 3 + y * 5 + seed) mod 251 + 1, never the background.
std::vector<uint8_t> Stripes(int32_t w, int32_t h, int seed) {
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) pixels.push_back(static_cast<uint8_t>((x * 3 + y * 5 + seed) % 251 + 1));
    return pixels;
}

// `frames` frames of w x h in one group on a full size of fullW x fullH; with
// `shared`, every frame after the first shows the first one's data.
std::vector<uint8_t> FramesSprite(int frames, int32_t fullW, int32_t fullH, int32_t w, int32_t h, bool shared) {
    DefSprite sprite;
    sprite.Palette = TestPalette();
    sprite.Width = fullW;
    sprite.Height = fullH;
    DefGroup group;
    for (int k = 0; k < frames; ++k) {
        DefFrame f;
        f.Name = Cat({"f", Str(k), ".pcx"});
        f.FullWidth = fullW;
        f.FullHeight = fullH;
        f.Width = w;
        f.Height = h;
        if (shared && k > 0)
            f.SharesDataOf = 0;
        else
            f.Pixels = Stripes(w, h, k);
        group.Frames.push_back(std::move(f));
    }
    sprite.Groups.push_back(std::move(group));
    return WriteDef(sprite);
}

// A wide frame in one group and a tall one in the next: a sheet of
// 5000 x 5002 pixels from a sprite of some 36 KB.
std::vector<uint8_t> WideAndTallSprite() {
    DefSprite sprite;
    sprite.Palette = TestPalette();
    for (const auto& [w, h] : {std::pair{5000, 1}, std::pair{1, 5000}}) {
        DefFrame f;
        f.Name = Cat({"f", Str(w), ".pcx"});
        f.FullWidth = f.Width = w;
        f.FullHeight = f.Height = h;
        f.Pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 3);
        DefGroup group;
        group.Type = static_cast<int32_t>(sprite.Groups.size());
        group.Frames.push_back(std::move(f));
        sprite.Groups.push_back(std::move(group));
    }
    return WriteDef(sprite);
}

// A sprite archive of one stored entry cut short by the end of the file: the
// sprite's header alone, its counts claiming `groups` group records, or (with
// 0 groups) one held group record claiming `frames` frames, whose tables lie
// in the zeros past the end; the index claims room for all of them.
std::vector<uint8_t> CutSpriteArchive(uint32_t groups, uint32_t frames) {
    DefSprite header;
    header.Width = 0;
    header.Height = 1;
    std::vector<uint8_t> def = WriteDef(header);
    int64_t claimed = 0;
    if (groups > 0) {
        PutI32(def, 12, static_cast<int32_t>(groups));
        claimed = kDefHeaderSize + int64_t{groups} * kGroupRecordSize;
    } else {
        PutI32(def, 12, 1);
        def.resize(def.size() + kGroupRecordSize, 0);
        PutI32(def, kDefHeaderSize + 4, static_cast<int32_t>(frames));
        claimed = static_cast<int64_t>(def.size()) + int64_t{frames} * kFrameTableBytes;
    }
    std::vector<uint8_t> lod = BuildLod({{"cut.def", def, false}});
    PutI32(lod, LodIndexEntryOffset(0) + 20, static_cast<int32_t>(claimed));
    return lod;
}

// One installation: its sprite archive, a small bitmap archive and an
// objects list naming every sprite of the archive.
void WriteHostileCase(const fs::path& dir, const std::vector<uint8_t>& spriteLod, const std::vector<std::string>& names) {
    WriteBytes(dir / "game/data/h3sprite.lod", spriteLod);
    WriteLod((dir / "game/data/h3bitmap.lod").string(),
             {{"p.pcx", LodImage8(4, 4, Stripes(4, 4, 1), TestPalette()), true}});
    std::string objects = Cat({Str(static_cast<int>(names.size())), "\r\n"});
    for (const std::string& name : names) objects += Cat({name, " 0 0 0 0 1 0\r\n"});
    WriteText(dir / "objects.txt", objects);
    WriteText(dir / "objtypes.txt", "1\tHostile\r\n");
    WriteIni(dir);
}

void WriteHostile(const fs::path& dir) {
    const std::vector<uint8_t> small = FramesSprite(1, 4, 4, 4, 4, false);
    // 16 one-pixel frames on 8192 x 8192 each: 1 GiB of BMP files claimed by a small entry.
    WriteHostileCase(dir / "huge-full-sizes",
                     BuildLod({{"a.def", small, false}, {"hostile.def", FramesSprite(16, 8192, 8192, 1, 1, false), true}}),
                     {"a.def", "hostile.def"});
    // 40 frames of 640 x 480 sharing their data: a small entry, 12 MiB of BMP files.
    WriteHostileCase(dir / "large-animation", BuildLod({{"anim.def", FramesSprite(40, 640, 480, 640, 480, true), true}}),
                     {"anim.def"});
    // One-pixel frames on 1024 x 1024: the most inside the output bound, and one more.
    const int inside = static_cast<int>(kSpriteOutputBound / (1078 + 1024 * 1024));
    WriteHostileCase(dir / "output-bound", BuildLod({{"big.def", FramesSprite(inside, 1024, 1024, 1, 1, false), false}}),
                     {"big.def"});
    WriteHostileCase(dir / "past-output-bound",
                     BuildLod({{"big.def", FramesSprite(inside + 1, 1024, 1024, 1, 1, false), false}}), {"big.def"});
    // Cut entries: 33 million frames, 16.8 million empty groups, the groups
    // that fill the room in the zeros and one past it, 26 thousand frames named "".
    const uint32_t groupsInTheRoom = static_cast<uint32_t>(kUnheldTableRoom / kGroupRecordSize);
    WriteHostileCase(dir / "millions-of-frames", CutSpriteArchive(0, 33'000'000), {"cut.def"});
    WriteHostileCase(dir / "millions-of-groups", CutSpriteArchive(16'778'883, 0), {"cut.def"});
    WriteHostileCase(dir / "groups-filling-the-room", CutSpriteArchive(groupsInTheRoom, 0), {"cut.def"});
    WriteHostileCase(dir / "groups-past-the-room", CutSpriteArchive(groupsInTheRoom + 1, 0), {"cut.def"});
    WriteHostileCase(dir / "frames-in-the-zeros", CutSpriteArchive(0, 26'213), {"cut.def"});
    // A sheet of 5000 x 5002 RGBA pixels (100 MB) from a sprite of some 36 KB.
    WriteHostileCase(dir / "sheet-past-its-bound", BuildLod({{"wide.def", WideAndTallSprite(), true}}), {"wide.def"});
}

constexpr const char* kUsage =
    "usage: tovrel-mkbench DIR [SPRITES]\n"
    "       tovrel-mkbench --realistic DIR\n"
    "       tovrel-mkbench --scale N DIR\n"
    "       tovrel-mkbench --claims N DIR\n"
    "       tovrel-mkbench --hostile DIR\n";

int Usage() {
    std::cerr << kUsage << "Try 'tovrel-mkbench --help'.\n";
    return 2;
}

// What each installation holds; each is a game folder, Tovrel.ini, object
// lists and list files in DIR, all made by the project's own writers.
int Help() {
    std::cout << kUsage
              << "\nWrites an installation to time Tovrel's jobs on: run tovrel-cli in DIR with --root DIR/output.\n\n"
                 "  DIR [SPRITES]     SPRITES sprites (default 3000) of eight 64 x 64 frames, the four frame\n"
                 "                    encodings in turn, half of them compressed; as many 8-bit and 24-bit\n"
                 "                    64 x 64 images; an objects list naming every sprite\n"
                 "  --realistic DIR   an installation shaped like a game's (about 34 MB of archives):\n"
                 "                    thousands of small sprites in the four encodings (map objects,\n"
                 "                    interface pieces, small animations), a few dozen large animated\n"
                 "                    sprites of 450 x 400 with over a hundred frames, hundreds of 8-bit and\n"
                 "                    24-bit images up to 800 x 600, almost everything compressed; an\n"
                 "                    objects list naming the map sprites\n"
                 "  --scale N DIR     N one-frame sprites and N small images (N up to 60000), each\n"
                 "                    archive's outputs in one folder\n"
                 "  --claims N DIR    N sprites and N images whose index entries each claim about 1 GiB\n"
                 "  --hostile DIR     one installation per hostile sprite, each in DIR/CASE: huge full\n"
                 "                    sizes, a large animation sharing its data, sprites at and past the\n"
                 "                    output limit, cut entries claiming millions of groups or frames, a\n"
                 "                    sprite whose sheet would be past its bound\n";
    return 0;
}

// A count of 1 to 60000 (archives of more entries cannot all be extracted).
bool ParseCount(const char* text, int& count) {
    count = std::atoi(text);
    return count >= 1 && count <= 60000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") return Help();
    try {
        if (first == "--realistic") {
            if (argc != 3) return Usage();
            WriteRealistic(argv[2]);
            std::cout << "Realistic installation written to " << argv[2] << "\n";
            return 0;
        }
        if (first == "--hostile") {
            if (argc != 3) return Usage();
            WriteHostile(argv[2]);
            std::cout << "Installations of hostile sprites written to " << argv[2] << "\n";
            return 0;
        }
        if (first == "--scale" || first == "--claims") {
            int count = 0;
            if (argc != 4 || !ParseCount(argv[2], count)) return Usage();
            if (first == "--scale")
                WriteScale(argv[3], count);
            else
                WriteClaims(argv[3], count);
            std::cout << "Installation of " << count << " sprites and images written to " << argv[3] << "\n";
            return 0;
        }
        if (argc > 3 || first.starts_with("-")) return Usage();
        int sprites = 3000;
        if (argc == 3 && !ParseCount(argv[2], sprites)) {
            std::cerr << "tovrel-mkbench: SPRITES must be 1 to 60000\n";
            return 2;
        }
        WriteBench(first, sprites);
        std::cout << "Benchmark installation of " << sprites << " sprites written to " << first << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tovrel-mkbench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
