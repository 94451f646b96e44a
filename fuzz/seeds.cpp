// Writes a small seed corpus for each fuzz target with the project's writers.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"
#include "writers/picturewriter.h"
#include "common/bytearray.h"
#include "def/kvdef.h"
#include "def/spritemanifest.h"

namespace {

// Creates missing parent folders too, and replaces a file left by an earlier run. The stream is a
// temporary, closed at the end of its statement, so the bytes are on file when Put returns; main
// relies on this when it reads enc1.def back.
void Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// The first argument names the corpus root. Below it, each subfolder holds the inputs of one
// target, in the byte layout that target expects.
int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : "fuzz-seeds";
    using tovrel::writers::BuildLod;
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    Put(root + "/lod", "empty.lod", BuildLod({}));
    // The third field asks for a compressed entry: this archive mixes a stored entry, a compressed
    // one and an empty one marked for compression.
    Put(root + "/lod", "mixed.lod", BuildLod({{"a.def", text, false}, {"B.PCX", text, true}, {"c.txt", {}, true}}));

    using namespace tovrel::writers;
    // One sprite per frame encoding, enc0.def to enc3.def. The 32x6 picture at margins 3 and 2
    // ends at column 35 and row 8, inside the 40x10 frame.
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
        // Alternates five low indices with six that follow the position: i = 11 to 15 give 4, 5,
        // 6, 0, 1, then i = 16 to 21 give 16 to 21.
        for (int32_t i = 0; i < 32 * 6; ++i) frame.Pixels.push_back(static_cast<uint8_t>(i % 11 < 5 ? i % 7 : i));
        DefSprite sprite;
        sprite.Palette = TestPalette();
        sprite.Groups.push_back({0, {frame}});
        Put(root + "/def", "enc" + std::to_string(encoding) + ".def", WriteDef(sprite));
    }
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 4, 5};
    // 18 bytes are the 3x2 picture's six pixels at three bytes each.
    const std::vector<uint8_t> bgr(18, 0x40);
    Put(root + "/lodimage", "eight.img", LodImage8(3, 2, indices, TestPalette()));
    Put(root + "/lodimage", "twentyfour.img", LodImage24(3, 2, bgr));

    const auto Text = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    // Mixes CR LF, lone LF and lone CR line ends, spaces around an equals sign, a comment, a key
    // with no value and a section name whose capital differs from the "options" the target asks
    // for.
    Put(root + "/ini", "tovrel.ini",
        Text("; demo\r\n[Options]\r\nh3path = game\\\r\nspritelod=h3sprite.lod\nbitmaplod=h3bitmap.lod\r"
             "objectslist=objects.txt\r\nlistsdir=lists\r\n[other]\r\nkey\r\n"));
    // The leading 2 matches the two records below, which have a blank line between them. The 300
    // in the second lies past the 256 types the target expects, as does the 300 in types.txt.
    Put(root + "/objectlists", "objects.txt", Text("2\r\navlwood.def 0 0 0 0 12 3\r\n\r\nmine-1.def 1 2 3 4 300 7\r\n"));
    Put(root + "/objectlists", "types.txt", Text("12\tTrees\r\n300\tMines\r\n7\tA\nB\r\n"));
    // Covers a lone CR, a 0x1A byte inside a line and a last line with no line end.
    Put(root + "/listfile", "sprites.sll", Text("a.def\r\nB.DEF rest\r\n\rx\x1a y\nlast.pcx"));
    // Here 0x1A starts the line. The space after \x1a also ends the escape: without it, the "a" of
    // "after" would be read as another hex digit.
    Put(root + "/listfile", "ctrlz.bll", Text("one.pcx\r\n\x1a after\r\n"));

    // The whole-job target: a choice byte (bits 0-1 the job, bit 2 PNG, bit 3
    // sheets, bit 4 opaque special colours, bit 5 previews), then the archive.
    enum : uint8_t { Sprites = 0, Images = 1, MapObjects = 2, Png = 4, Sheets = 8, Opaque = 16, Previews = 32 };
    // Takes the archive by value, so inserting the choice byte in front leaves the caller's
    // archive unchanged for the next seed.
    const auto Job = [](uint8_t choice, std::vector<uint8_t> archive) {
        archive.insert(archive.begin(), choice);
        return archive;
    };
    // Reads back the sprite written by the loop above, so this must stay after it.
    std::ifstream spriteFile(root + "/def/enc1.def", std::ios::binary);
    const std::vector<uint8_t> sprites{std::istreambuf_iterator<char>(spriteFile), std::istreambuf_iterator<char>()};
    // Two groups of frames in every encoding, one frame shared and one cut to
    // nothing, for the sheets' rows, trimming and group tags.
    DefSprite animated;
    animated.Palette = TestPalette();
    for (int32_t group = 0; group < 2; ++group) {
        DefGroup frames{group, {}};
        for (int32_t encoding = 0; encoding <= 3; ++encoding) {
            DefFrame frame;
            frame.Name = "g" + std::to_string(group) + "e" + std::to_string(encoding) + ".pcx";
            frame.Encoding = encoding;
            frame.FullWidth = 48;
            frame.FullHeight = 12;
            frame.Width = 32;
            // Only the first frame of group 1 gets height 0, and so no pixels; the others are 4 to
            // 7 rows high. The largest has 32 * 7 = 224 pixels, so i still fits a byte in the
            // pattern below.
            frame.Height = group == 1 && encoding == 0 ? 0 : 4 + encoding;
            frame.LeftMargin = 2 + encoding;
            frame.TopMargin = 1 + group;
            for (int32_t i = 0; i < frame.Width * frame.Height; ++i)
                frame.Pixels.push_back(static_cast<uint8_t>((i + encoding) % 9 < 4 ? (i + group) % 8 : i));
            frames.Frames.push_back(frame);
        }
        animated.Groups.push_back(frames);
    }
    // Set once the groups are filled, because push_back stored copies of the frames, and before
    // WriteDef lays out the data. This is the frame named g1e3.pcx.
    animated.Groups[1].Frames[3].SharesDataOf = 1;
    const std::vector<uint8_t> animatedBytes = WriteDef(animated);
    const std::vector<uint8_t> images =
        BuildLod({{"a.pcx", LodImage8(3, 2, indices, TestPalette()), true}, {"b.pcx", LodImage24(3, 2, bgr), false}});
    const std::vector<uint8_t> spriteArchive = BuildLod({{"a.def", sprites, true}, {"b.txt", text, false}});
    const std::vector<uint8_t> animatedArchive = BuildLod({{"anim.def", animatedBytes, true}, {"a.def", sprites, false}});
    const std::vector<uint8_t> objectArchive = BuildLod({{"A.DEF", sprites, false}});
    // Two names that differ only in case hold different sprites. The map object job lists both
    // spellings under the same type number, 0.
    const std::vector<uint8_t> animatedObjects = BuildLod({{"a.def", animatedBytes, true}, {"A.DEF", sprites, false}});
    Put(root + "/archiveinfo", "sprites.lod", spriteArchive);
    Put(root + "/archiveinfo", "images.lod", images);
    Put(root + "/archiveinfo", "animated.lod", animatedArchive);
    {
        // An empty entry whose offset points into the compressed stream of
        // the entry before it, and a stored-length field that is wrong.
        std::vector<uint8_t> overlapping = BuildLod({{"a.def", sprites, true}, {"b.txt", {}, false}});
        // Gives the position of byte "at" in an entry's 32-byte record, the first of which starts
        // at byte 92. For entry 1 and byte 16 that is 92 + 32 + 16 = 140. The vector must not grow
        // while these iterators are in use.
        const auto field = [&](size_t entry, size_t at) { return overlapping.begin() + 92 + 32 * entry + at; };
        // Copies bytes 108 to 111 over bytes 140 to 143, which gives the empty entry the offset of
        // the first one.
        std::copy(field(0, 16), field(0, 20), field(1, 16));
        const std::vector<uint8_t> tooSmall = {4, 0, 0, 0};
        std::copy(tooSmall.begin(), tooSmall.end(), field(0, 24));
        Put(root + "/archiveinfo", "overlapping.lod", overlapping);
    }
    // The choice bits are or-ed together: Sprites, Png, Sheets and Opaque make 0 + 4 + 8 + 16 =
    // 28. Bits 6-7 stay clear in these seeds, so the preview ones run with kMinFrameTime.
    Put(root + "/job", "sprites.bin", Job(Sprites, spriteArchive));
    Put(root + "/job", "images.bin", Job(Images, images));
    Put(root + "/job", "mapobjects.bin", Job(MapObjects, objectArchive));
    Put(root + "/job", "sprites-png.bin", Job(Sprites | Png, spriteArchive));
    Put(root + "/job", "sprites-sheets.bin", Job(Sprites | Sheets, animatedArchive));
    Put(root + "/job", "sprites-png-sheets.bin", Job(Sprites | Png | Sheets, animatedArchive));
    Put(root + "/job", "sprites-png-sheets-opaque.bin", Job(Sprites | Png | Sheets | Opaque, animatedArchive));
    Put(root + "/job", "images-png.bin", Job(Images | Png, images));
    Put(root + "/job", "mapobjects-png-sheets.bin", Job(MapObjects | Png | Sheets, animatedObjects));
    Put(root + "/job", "mapobjects-sheets-opaque.bin", Job(MapObjects | Sheets | Opaque, animatedObjects));
    Put(root + "/job", "sprites-previews.bin", Job(Sprites | Previews, animatedArchive));
    Put(root + "/job", "sprites-png-sheets-previews.bin", Job(Sprites | Png | Sheets | Previews, animatedArchive));
    Put(root + "/job", "mapobjects-previews-opaque.bin", Job(MapObjects | Previews | Opaque, animatedObjects));
    // The way back: pictures of each kind, a sprite's manifest, and a whole
    // sprite folder (its manifest, a zero byte, its one frame's picture).
    const auto palette = TestPalette();
    // The first 54 palette bytes serve as 18 pixels of three bytes, enough for a 6x3 picture.
    const std::vector<uint8_t> rgb(palette.begin(), palette.begin() + 6 * 3 * 3);
    // Three rows of six, with indices from 0 to 255 and short runs (9 three times, 3 four times)
    // that give the run-length seed something to pack.
    const std::vector<uint8_t> cells = {0, 1, 2, 7, 200, 255, 0, 9, 9, 9, 1, 0, 3, 3, 3, 3, 250, 251};
    Put(root + "/picture", "eight.bmp", WriteBmp(6, 3, cells, palette));
    Put(root + "/picture", "rle8.bmp", WriteBmp(6, 3, cells, palette, {8, false, true, false, 256}));
    // A 4-bit picture can only hold indices 0 to 15, so it uses a constant 3 in place of cells.
    Put(root + "/picture", "four-topdown.bmp", WriteBmp(6, 3, std::vector<uint8_t>(18, 3), palette, {4, true, false, false, 16}));
    Put(root + "/picture", "colours.bmp", WriteBmp(6, 3, rgb, {}, {24, false, false, false, 0}));
    Put(root + "/picture", "indexed.png", WritePng(6, 3, cells, palette, {3, 8, 5, 2, {0, 64}}));
    // Two bits reach indices 0 to 3, so the palette is cut to 12 bytes, which is four colours.
    Put(root + "/picture", "two-bits.png", WritePng(6, 3, std::vector<uint8_t>(18, 2), std::span(palette).first(12), {3, 2, 4, 1, {}}));
    Put(root + "/picture", "rgb.png", WritePng(6, 3, rgb, {}, {2, 8, 5, 1, {}}));
    std::vector<uint8_t> rgba;
    // The fourth byte rises by 15 per pixel, from 0 at the first to 17 * 15 = 255 at the last, so
    // alpha covers its whole range.
    for (size_t i = 0; i < 18; ++i) rgba.insert(rgba.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], static_cast<uint8_t>(i * 15)});
    Put(root + "/picture", "rgba.png", WritePng(6, 3, rgba, {}, {6, 8, 4, 1, {}}));
    Put(root + "/picture", "rgba-16-interlaced.png", WritePng(6, 3, rgba, {}, {6, 16, 5, 1, {}, true}));
    Put(root + "/picture", "indexed-interlaced.png", WritePng(6, 3, cells, palette, {3, 8, 5, 1, {0, 64}, true}));
    Put(root + "/picture", "grey-2.png", WritePng(6, 3, std::vector<uint8_t>(18, 2), {}, {0, 2, 1, 1, {0, 1}}));
    Put(root + "/picture", "thirty-two.bmp", WriteBmp(6, 3, rgba, {}, {32, true, false, false, 0}));
    Put(root + "/picture", "thirty-two-masks.bmp", WriteBmp(6, 3, rgba, {}, {32, false, false, false, 0, true}));
    {
        DefFrame frame;
        frame.Name = "frame.pcx";
        frame.Encoding = 2;
        frame.FullWidth = 6;
        frame.FullHeight = 3;
        frame.Width = 5;
        frame.Height = 2;
        frame.LeftMargin = 1;
        frame.Pixels = std::vector<uint8_t>(cells.begin(), cells.begin() + 10);
        DefSprite sprite;
        sprite.Palette = palette;
        // The same frame goes in twice, so the manifest lists two frames that can share one
        // picture file.
        sprite.Groups.push_back({0, {frame, frame}});
        tovrel::TKvDefWrapper wrapper{tovrel::TByteDynArray(WriteDef(sprite))};
        tovrel::TSpriteManifest manifest = tovrel::DescribeSprite(wrapper, "frame.def");
        manifest.Format = "bmp";
        // frame.bmp is a name the pack-def target writes its picture under; with another name the
        // manifest would point at no file there.
        for (auto& f : manifest.Groups[0].Frames) f.File = "frame.bmp";
        const std::string json = tovrel::SpriteManifestJson(manifest);
        Put(root + "/manifest", "sprite.json", Text(json));
        tovrel::TBitmap drawn;
        wrapper.ExtractFrame(0, drawn);
        // One picture is frame 0 as the decoder draws it, the other a 24-bit BMP of the same 6x3
        // size as the full frame.
        for (const auto& [name, picture] : {std::pair{"bmp.bin", drawn.EncodeBmp()},
                                            std::pair{"colours.bin", WriteBmp(6, 3, rgb, {}, {24, false, false, false, 0})}}) {
            std::vector<uint8_t> folder = Text(json);
            // The target splits its input at the first zero byte, so the JSON before it must hold
            // none; zeros in the picture after it do no harm.
            folder.push_back(0);
            folder.insert(folder.end(), picture.begin(), picture.end());
            Put(root + "/packdef", name, folder);
        }
    }
    Put(root + "/spritealpha", "default.txt", Text("0,64,0,0,128,0,64,128"));
    // Eight values like the line above, but with spaces, dashes and a number with leading zeros.
    Put(root + "/spritealpha", "mixed.txt", Text(" - , 255,0 ,-,1,2,3,004"));
    return 0;
}
