// pack-def: sprites made by the writers, exported frame by frame as BMP or
// PNG with their manifest, come back through pack-def as the same sprite to
// the decoder: every frame's picture, full size, rectangle and encoding,
// every name, group and word the reader does not interpret. Edited frames
// come back changed exactly where they were edited; pictures of colours are
// mapped to the palette or refused with the pixel that does not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>
#include <random>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/bytereader.h"
#include "common/pngencoder.h"
#include "common/spritealpha.h"
#include "def/kvdef.h"
#include "def/spritemanifest.h"
#include "pack/defpacker.h"
#include "pack/packerror.h"
#include "pack/picture.h"
#include "support/os_errors.h"
#include "support/sprite_export_support.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/picturewriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using Bytes = std::vector<uint8_t>;

// ------------------------------------------------------------ random sprites

class RandomSprites {
public:
    explicit RandomSprites(unsigned seed) : random_(seed) {}

    writers::DefSprite Next() {
        writers::DefSprite s;
        s.Type = Pick(-5, 0x50);
        s.Width = Pick(0, 64);
        s.Height = Pick(0, 64);
        s.Palette = writers::TestPalette();
        const int groups = Pick(1, 3);
        int flat = 0;
        for (int g = 0; g < groups; ++g) {
            writers::DefGroup group;
            group.Type = Pick(0, 20);
            const int frames = Pick(g == 0 ? 1 : 0, 4);
            for (int k = 0; k < frames; ++k, ++flat) {
                writers::DefFrame f = Frame(std::string("f") + std::to_string(flat) + "_" + std::to_string(Pick(0, 999)) + ".pcx");
                if (flat > 0 && Pick(0, 7) == 0) f.SharesDataOf = Pick(0, flat - 1);
                group.Frames.push_back(f);
            }
            s.Groups.push_back(group);
        }
        return s;
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // A frame of any encoding: margins inside, at and past the full size,
    // negative ones; encoding 1 also with the short header.
    writers::DefFrame Frame(const std::string& name) {
        writers::DefFrame f;
        f.Name = name;
        f.Encoding = Pick(0, 3);
        f.FullWidth = Pick(0, 48);
        f.FullHeight = Pick(0, 48);
        if (f.Encoding == 1 && Pick(0, 4) == 0) {
            f.ShortHeader = true;
            f.Width = f.FullWidth;
            f.Height = f.FullHeight;
        } else {
            f.Width = f.Encoding == 3 ? 32 * Pick(0, 2) : Pick(0, f.FullWidth + 6);
            f.Height = Pick(0, f.FullHeight + 6);
            f.LeftMargin = Pick(-10, f.FullWidth + 2);
            f.TopMargin = Pick(-10, f.FullHeight + 2);
            // Larger than the full size both ways reads as a short header.
            if (f.Encoding == 1 && f.Width > f.FullWidth && f.Height > f.FullHeight) f.Height = f.FullHeight;
        }
        f.Pixels = Pixels(f.Width, f.Height);
        return f;
    }

    // Background, runs of the special indices, runs and single pixels of
    // others, 255 (encoding 1's literal code) among them.
    Bytes Pixels(int32_t w, int32_t h) {
        Bytes p;
        while (static_cast<int64_t>(p.size()) < int64_t{w} * h) {
            const int kind = Pick(0, 3);
            const uint8_t value = kind == 0 ? 0 : kind == 1 ? static_cast<uint8_t>(Pick(0, 7))
                                                 : kind == 2 ? 255 : static_cast<uint8_t>(Pick(8, 254));
            const int run = Pick(1, kind == 3 ? 3 : 40);
            for (int i = 0; i < run; ++i) p.push_back(kind == 3 && i > 0 ? static_cast<uint8_t>(Pick(8, 254)) : value);
        }
        p.resize(static_cast<size_t>(int64_t{w} * h));
        return p;
    }

    std::mt19937 random_;
};

// Where two sprites differ for the decoder; empty when they do not.
std::string Difference(TKvDefWrapper& a, TKvDefWrapper& b) {
    const ByteReader ra(a.Data().Span(), RaiseDefInvalid), rb(b.Data().Span(), RaiseDefInvalid);
    for (int k = 0; k < 16 + 768; k += 4)
        if (ra.I32(k) != rb.I32(k)) return "header byte " + std::to_string(k);
    if (a.GroupsCount() != b.GroupsCount()) return "group count";
    for (int32_t g = 0; g < a.GroupsCount(); ++g)
        if (a.GroupRecord(g) != b.GroupRecord(g)) return "group record " + std::to_string(g);
    TBitmap pa, pb;
    for (int32_t f = 0; f < a.FramesCount(); ++f) {
        const std::string at = "frame " + std::to_string(f) + ": ";
        if (a.GetFrameName(f) != b.GetFrameName(f)) return at + "name";
        const TDefFrameHeader ha = a.FrameHeader(f), hb = b.FrameHeader(f);
        if (std::tie(ha.Encoding, ha.FullWidth, ha.FullHeight, ha.FrameWidth, ha.FrameHeight, ha.LeftMargin, ha.TopMargin) !=
            std::tie(hb.Encoding, hb.FullWidth, hb.FullHeight, hb.FrameWidth, hb.FrameHeight, hb.LeftMargin, hb.TopMargin))
            return at + "header";
        if (a.ExtractFrame(f, pa).EncodeBmp() != b.ExtractFrame(f, pb).EncodeBmp()) return at + "picture";
    }
    return {};
}

// How many random sprites: 2,000 by default, TOVREL_RANDOM_SPRITES=N for
// another count (a campaign of 10,000 or more).
int RandomSpriteCount() {
    const char* text = std::getenv("TOVREL_RANDOM_SPRITES");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 2000;
}

TEST(PackDefRoundTrip, RandomSpritesOfEveryEncodingComeBackTheSame) {
    tt::TempDir dir;
    RandomSprites sprites(2024);
    const int count = RandomSpriteCount();
    int mismatches = 0;
    for (int i = 0; i < count; ++i) {
        const std::string folder = dir / (std::string("s") + std::to_string(i % 8) + "/");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const writers::DefSprite written = sprites.Next();
        TKvDefWrapper original{TByteDynArray(writers::WriteDef(written))};
        tt::ExportSpriteWithManifest(original, folder, i % 2 == 1);
        TDefPackResult result;
        TKvDefWrapper packed{TByteDynArray(BuildDef(folder, {}, result))};
        const std::string difference = Difference(original, packed);
        if (!difference.empty() && ++mismatches <= 5) ADD_FAILURE() << "sprite " << i << ": " << difference;
        if (!result.Notes.empty() && mismatches <= 5) ADD_FAILURE() << "sprite " << i << ": " << result.Notes[0];
    }
    EXPECT_EQ(mismatches, 0) << "of " << count;
}


// ------------------------------------------------------------ one sprite, edited

// Two groups: two identical frames of encoding 2 with shadows, one of
// encoding 1, one of encoding 0.
writers::DefSprite SmallSprite() {
    writers::DefSprite s;
    s.Palette = writers::TestPalette();
    auto frame = [](const std::string& name, int32_t encoding) {
        writers::DefFrame f;
        f.Name = name;
        f.Encoding = encoding;
        f.FullWidth = 40;
        f.FullHeight = 30;
        f.Width = 20;
        f.Height = 10;
        f.LeftMargin = 5;
        f.TopMargin = 6;
        for (int32_t i = 0; i < 200; ++i) f.Pixels.push_back(static_cast<uint8_t>(i % 20 < 3 ? 1 : i % 20 < 5 ? 0 : 100 + i % 7));
        return f;
    };
    s.Groups = {{2, {frame("a.pcx", 2), frame("b.pcx", 2)}}, {5, {frame("c.pcx", 1), frame("d.pcx", 0)}}};
    return s;
}

class PackDefTest : public ::testing::Test {
protected:
    void SetUp() override { tt::ExportSpriteWithManifest(original, dir.Path(), false); }

    TPicture Picture(const std::string& file) { return ReadPicture(tt::ReadFileBytes(dir / file)); }
    Bytes Packed(const TDefPackOptions& options = {}) { return BuildDef(dir.Path(), options, result); }
    std::string Refusal(const TDefPackOptions& options = {}) {
        try {
            Packed(options);
        } catch (const EPackError& e) {
            return e.what();
        }
        return "not refused";
    }

    tt::TempDir dir;
    TKvDefWrapper original{TByteDynArray(writers::WriteDef(SmallSprite()))};
    TDefPackResult result;
};

TEST_F(PackDefTest, IdenticalFramesAreStoredOnce) {
    TKvDefWrapper packed{TByteDynArray(Packed())};
    EXPECT_EQ(Difference(original, packed), "");
    EXPECT_EQ(result.Frames, 4);
    EXPECT_EQ(result.StoredFrames, 3);
    EXPECT_EQ(packed.FrameOffset(0), packed.FrameOffset(1));
    EXPECT_TRUE(result.Manifest);
}

// A paint program changed two pixels of frame 0, one outside its rectangle.
TEST_F(PackDefTest, EditedFrameComesBackChangedExactlyThere) {
    TPicture edited = Picture("f0.bmp");
    edited.Pixels[12 * 40 + 10] = 200;
    edited.Pixels[29 * 40 + 39] = 9;
    const Bytes palette(edited.Palette.begin(), edited.Palette.end());
    tt::WriteFileBytes(dir / "f0.bmp", writers::WriteBmp(40, 30, edited.Pixels, palette));
    TKvDefWrapper packed{TByteDynArray(Packed())};
    EXPECT_EQ(tt::Drawn(packed, 0), edited.Pixels);
    for (int32_t f = 1; f < 4; ++f) EXPECT_EQ(tt::Drawn(packed, f), tt::Drawn(original, f)) << f;
    const TDefFrameHeader h = packed.FrameHeader(0);
    EXPECT_EQ((std::array<int32_t, 4>{h.LeftMargin, h.TopMargin, h.FrameWidth, h.FrameHeight}),
              (std::array<int32_t, 4>{5, 6, 35, 24}));  // trimmed to what it now holds
    ASSERT_EQ(result.Notes.size(), 1u);
    EXPECT_NE(result.Notes[0].find("frame 0 (\"a.pcx\")"), std::string::npos) << result.Notes[0];
    EXPECT_NE(result.Notes[0].find("has pixels outside its rectangle of the manifest"), std::string::npos);
}

// The frame saved with colours instead of indices (24-bit BMP, RGBA PNG
// with the PNG export's transparency) maps back to the same indices.
TEST_F(PackDefTest, ColoursMapBackToThePaletteAndTheShadows) {
    const TPicture indexed = Picture("f2.bmp");
    Bytes rgb, rgba;
    for (uint8_t i : indexed.Pixels) {
        const uint8_t* c = indexed.Palette.data() + 3 * i;
        rgb.insert(rgb.end(), {c[0], c[1], c[2]});
        if (i == 0) rgba.insert(rgba.end(), {1, 2, 3, 0});  // any colour, fully transparent
        else if (i == 1) rgba.insert(rgba.end(), {0, 0, 0, 64});  // the default shadow
        else rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
    }
    tt::WriteFileBytes(dir / "f2.bmp", writers::WriteBmp(40, 30, rgb, {}, {24}));
    writers::PngOptions png;
    png.ColourType = 6;
    std::filesystem::remove(dir / "f3.bmp");
    tt::WriteFileBytes(dir / "f3.png", writers::WritePng(40, 30, rgba, {}, png));  // found in place of f3.bmp
    TKvDefWrapper packed{TByteDynArray(Packed())};
    EXPECT_EQ(tt::Drawn(packed, 2), tt::Drawn(original, 2));
    EXPECT_EQ(tt::Drawn(packed, 3), tt::Drawn(original, 2));
}

TEST_F(PackDefTest, AColourNotInThePaletteNamesThePixelOrTakesTheNearest) {
    Bytes rgb(40 * 30 * 3, 0);
    const auto palette = writers::TestPalette();
    for (size_t i = 0; i < 40 * 30; ++i) std::copy(palette.begin() + 3 * 100, palette.begin() + 3 * 101, rgb.begin() + 3 * i);
    rgb[3 * (4 * 40 + 3)] = 101;  // red one above index 100's: (101, 155, 188) is in no entry
    tt::WriteFileBytes(dir / "f1.bmp", writers::WriteBmp(40, 30, rgb, {}, {24}));
    const std::string refusal = Refusal();
    EXPECT_NE(refusal.find("frame 1 (\"b.pcx\")"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("the pixel at 3, 4 of \"" + tt::OsPath(dir / "f1.bmp") + "\" has the colour #659bbc, which the sprite's palette "
                                                            "does not hold"),
              std::string::npos)
        << refusal;
    TDefPackOptions nearest;
    nearest.Nearest = true;
    TKvDefWrapper packed{TByteDynArray(Packed(nearest))};
    EXPECT_EQ(result.NearestPixels, 1);
    EXPECT_EQ(tt::Drawn(packed, 1), Bytes(40 * 30, 100));
}

TEST_F(PackDefTest, AnEncodingTheManifestsRectangleCannotTakeIsAnError) {
    TDefPackOptions three;
    three.Encoding = 3;
    EXPECT_NE(Refusal(three).find("frame 0 (\"a.pcx\") of \"" + tt::OsPath(dir.Path()) +
                                  "\" cannot be stored in encoding 3: encoding 3 needs a width that is a multiple of "
                                  "32, and the frame is 20 pixels wide"),
              std::string::npos)
        << Refusal(three);
    TDefPackOptions one;
    one.Encoding = 1;
    TKvDefWrapper packed{TByteDynArray(Packed(one))};
    for (int32_t f = 0; f < 4; ++f) {
        EXPECT_EQ(packed.FrameHeader(f).Encoding, 1);
        EXPECT_EQ(tt::Drawn(packed, f), tt::Drawn(original, f));
    }
}

TEST_F(PackDefTest, AMissingPictureOrManifestIsNamed) {
    std::filesystem::remove(dir / "f1.bmp");
    EXPECT_NE(Refusal().find("frame 1 (\"b.pcx\") of \"" + tt::OsPath(dir.Path()) + "\": its picture \"" +
                             tt::OsPath(dir / "f1.bmp") +
                             "\" is not there"),
              std::string::npos)
        << Refusal();
    tt::WriteFileText(dir / kSpriteManifestName, "{\"kind\": \"tovrel sprite manifest\", \"version\": 1}");
    EXPECT_NE(Refusal().find("the manifest \"" + tt::OsPath(dir / kSpriteManifestName) + "\": \".sprite\" is missing"),
              std::string::npos)
        << Refusal();
}

// ------------------------------------------------------------ pictures a paint program rewrote

// The picture of frame f as its colours: red, green, blue, alpha.
Bytes Rgba(const TPicture& p, uint8_t fourth) {
    Bytes rgba;
    for (uint8_t i : p.Pixels) rgba.insert(rgba.end(), {p.Palette[3 * i], p.Palette[3 * i + 1], p.Palette[3 * i + 2], fourth});
    return rgba;
}

// The palette turned around (index i is 255 - i), as programs that sort or
// cut palettes do: the indices no longer say the colours, the colours do.
TEST_F(PackDefTest, APaletteInAnotherOrderIsReadByItsColours) {
    const TPicture p = Picture("f2.bmp");
    Bytes reversed(768), pixels;
    for (int i = 0; i < 256; ++i) std::copy_n(p.Palette.begin() + 3 * i, 3, reversed.begin() + 3 * (255 - i));
    for (uint8_t i : p.Pixels) pixels.push_back(static_cast<uint8_t>(255 - i));
    std::filesystem::remove(dir / "f2.bmp");
    tt::WriteFileBytes(dir / "f2.png", writers::WritePng(40, 30, pixels, reversed));
    tt::WriteFileBytes(dir / "f3.bmp", writers::WriteBmp(40, 30, pixels, reversed));
    TKvDefWrapper packed{TByteDynArray(Packed())};
    EXPECT_EQ(tt::Drawn(packed, 2), tt::Drawn(original, 2));
    EXPECT_EQ(tt::Drawn(packed, 3), tt::Drawn(original, 3));
}

// A palette cut to the colours used, with the PNG export's transparency
// (background and shadow) among them: what ImageMagick writes.
TEST_F(PackDefTest, APaletteCutToItsColoursWithTransparencyIsReadByItsColours) {
    const TPicture p = Picture("f0.bmp");
    Bytes palette, alpha, pixels;
    std::map<uint8_t, uint8_t> entry;  // index -> its entry in the cut palette
    for (uint8_t i : p.Pixels) {
        if (!entry.count(i)) {
            entry[i] = static_cast<uint8_t>(entry.size());
            const bool special = i < 8;
            for (int c = 0; c < 3; ++c) palette.push_back(special ? 0 : p.Palette[3 * i + c]);
            alpha.push_back(i == 0 ? 0 : i == 1 ? 64 : 255);
        }
        pixels.push_back(entry[i]);
    }
    writers::PngOptions png;
    png.Trns = alpha;
    std::filesystem::remove(dir / "f0.bmp");
    tt::WriteFileBytes(dir / "f0.png", writers::WritePng(40, 30, pixels, palette, png));
    TKvDefWrapper packed{TByteDynArray(Packed())};
    EXPECT_EQ(tt::Drawn(packed, 0), tt::Drawn(original, 0));
}

// 32 bits a pixel: the fourth byte unused (0), or alpha with the 124-byte
// header's masks, as ImageMagick writes by default.
TEST_F(PackDefTest, ThirtyTwoBitBmpIsReadByItsColours) {
    writers::BmpOptions unused{32};
    writers::BmpOptions masks{32};
    masks.Masks = true;
    tt::WriteFileBytes(dir / "f2.bmp", writers::WriteBmp(40, 30, Rgba(Picture("f2.bmp"), 0), {}, unused));
    tt::WriteFileBytes(dir / "f3.bmp", writers::WriteBmp(40, 30, Rgba(Picture("f3.bmp"), 255), {}, masks));
    TKvDefWrapper packed{TByteDynArray(Packed())};
    EXPECT_EQ(tt::Drawn(packed, 2), tt::Drawn(original, 2));
    EXPECT_EQ(tt::Drawn(packed, 3), tt::Drawn(original, 3));
}

// An indexed picture whose colours are not the palette's is an error like a
// picture of colours, at the first pixel of that colour.
TEST_F(PackDefTest, AnIndexedColourThePaletteDoesNotHoldNamesThePixel) {
    TPicture p = Picture("f1.bmp");
    p.Palette[3 * 100] = 101;  // index 100's red one up: (101, 155, 188) is in no entry
    const Bytes palette(p.Palette.begin(), p.Palette.end());
    tt::WriteFileBytes(dir / "f1.bmp", writers::WriteBmp(40, 30, p.Pixels, palette));
    const std::string refusal = Refusal();
    EXPECT_NE(refusal.find("frame 1 (\"b.pcx\")"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("the pixel at 12, 6 of \"" + tt::OsPath(dir / "f1.bmp") + "\" has the colour #659bbc"),
              std::string::npos)
        << refusal;
}

struct SizeCase {
    std::string name;
    TDefPackOptions options;
    bool refused;
};

class PackDefSizeTest : public PackDefTest, public ::testing::WithParamInterface<SizeCase> {};

// A frame resized by mistake is an error naming it and both sizes; --nearest
// does not hide it, --any-size takes it (trimmed to its pixels, with a note).
TEST_P(PackDefSizeTest, AResizedFrameIsAnErrorUnlessAnySize) {
    const TPicture p = Picture("f1.bmp");
    Bytes wider;
    for (int32_t y = 0; y < 30; ++y) {
        wider.insert(wider.end(), p.Pixels.begin() + y * 40, p.Pixels.begin() + (y + 1) * 40);
        wider.push_back(0);
    }
    const Bytes palette(p.Palette.begin(), p.Palette.end());
    tt::WriteFileBytes(dir / "f1.bmp", writers::WriteBmp(41, 30, wider, palette));
    if (GetParam().refused) {
        const std::string refusal = Refusal(GetParam().options);
        EXPECT_NE(refusal.find("frame 1 (\"b.pcx\") of \"" + tt::OsPath(dir.Path()) + "\": its picture \"" +
                               tt::OsPath(dir / "f1.bmp") +
                               "\" is 41 x 30 pixels, and its full size in the manifest is 40 x 30"),
                  std::string::npos)
            << refusal;
        EXPECT_NE(refusal.find("--any-size"), std::string::npos) << refusal;
        return;
    }
    TKvDefWrapper packed{TByteDynArray(Packed(GetParam().options))};
    EXPECT_EQ(packed.FrameHeader(1).FullWidth, 41);
    ASSERT_EQ(result.Notes.size(), 1u);
    EXPECT_NE(result.Notes[0].find("is no longer its full size of the manifest"), std::string::npos) << result.Notes[0];
}

INSTANTIATE_TEST_SUITE_P(Options, PackDefSizeTest,
                         ::testing::Values(SizeCase{"Default", {}, true},
                                           SizeCase{"Nearest", {std::nullopt, true, false}, true},
                                           SizeCase{"AnySize", {std::nullopt, false, true}, false}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// ------------------------------------------------------------ without a manifest

class PackDefFolderTest : public ::testing::Test {
protected:
    Bytes Packed(const TDefPackOptions& options = {}) { return BuildDef(dir.Path(), options, result); }

    tt::TempDir dir;
    TDefPackResult result;
    Bytes palette = [] {
        const auto p = writers::TestPalette();
        return Bytes(p.begin(), p.end());
    }();
};

TEST_F(PackDefFolderTest, EveryPictureIsAFrameTrimmedToItsPixels) {
    Bytes picture(10 * 8, 0);
    picture[2 * 10 + 3] = 50;
    picture[5 * 10 + 6] = 1;
    tt::WriteFileBytes(dir / "walk2.bmp", writers::WriteBmp(10, 8, picture, palette));
    tt::WriteFileBytes(dir / "walk1.bmp", writers::WriteBmp(10, 8, Bytes(80, 0), palette));
    tt::WriteFileText(dir / "notes.txt", "not a frame");
    TKvDefWrapper packed{TByteDynArray(Packed())};
    EXPECT_FALSE(result.Manifest);
    ASSERT_EQ(packed.FramesCount(), 2);
    EXPECT_EQ(packed.GroupsCount(), 1);
    EXPECT_EQ(packed.GetFrameName(0), "walk1.pcx");
    EXPECT_EQ(packed.GetFrameName(1), "walk2.pcx");
    // An empty frame: no rectangle at all, which the decoder draws as index 0.
    const TDefFrameHeader empty = packed.FrameHeader(0);
    EXPECT_EQ((std::array<int32_t, 6>{empty.FullWidth, empty.FullHeight, empty.FrameWidth, empty.FrameHeight,
                                      empty.LeftMargin, empty.TopMargin}),
              (std::array<int32_t, 6>{10, 8, 0, 0, 0, 0}));
    const TDefFrameHeader h = packed.FrameHeader(1);
    EXPECT_EQ((std::array<int32_t, 4>{h.LeftMargin, h.TopMargin, h.FrameWidth, h.FrameHeight}),
              (std::array<int32_t, 4>{3, 2, 4, 4}));
    TBitmap drawn;
    packed.ExtractFrame(1, drawn);
    EXPECT_EQ(drawn.ScanLine(2)[3], 50);
    EXPECT_EQ(drawn.ScanLine(5)[6], 1);
    packed.ExtractFrame(0, drawn);
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(Bytes(drawn.ScanLine(y), drawn.ScanLine(y) + 10), Bytes(10, 0)) << y;
}

// Each frame in the smallest encoding that keeps its special colours as
// fills: never larger than the sprite packed in any one encoding.
TEST_F(PackDefFolderTest, TheSmallestEncodingIsChosen) {
    std::mt19937 random(7);
    for (int k = 0; k < 4; ++k) {
        Bytes picture(64 * 16);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<uint8_t>(k == 0 ? 8 + random() % 200 : k == 1 ? (i / 9) % 6 : k == 2 ? 9 : 100 + (i / 64) % 3);
        tt::WriteFileBytes(dir / ("f" + std::to_string(k) + ".bmp"), writers::WriteBmp(64, 16, picture, palette));
    }
    const size_t chosen = Packed().size();
    for (int32_t e = 0; e < 4; ++e) {
        TDefPackOptions forced;
        forced.Encoding = e;
        EXPECT_LE(chosen, Packed(forced).size()) << e;
    }
}

TEST_F(PackDefFolderTest, WithoutAManifestAFrameTakesTheNextEncodingThatHoldsIt) {
    std::mt19937 random(3);
    Bytes noise(300 * 300);
    for (uint8_t& p : noise) p = static_cast<uint8_t>(8 + random() % 240);
    tt::WriteFileBytes(dir / "big.bmp", writers::WriteBmp(300, 300, noise, palette));
    TDefPackOptions two;
    two.Encoding = 2;
    TKvDefWrapper packed{TByteDynArray(Packed(two))};
    EXPECT_EQ(packed.FrameHeader(0).Encoding, 1);
    ASSERT_EQ(result.Notes.size(), 1u);
    EXPECT_NE(result.Notes[0].find("is stored in encoding 1: the frame's data pass the 16-bit offsets of encoding 2"),
              std::string::npos)
        << result.Notes[0];
}

// Without a manifest the frames take the first one's size; a palette that
// repeats a colour keeps each index where the picture keeps the palette,
// also the special indices that look alike in a PNG (2, 3 and 5).
TEST_F(PackDefFolderTest, FramesOfAnotherSizeThanTheFirstAreAnErrorUnlessAnySize) {
    palette[600] = palette[300];  // 200 repeats 100
    palette[601] = palette[301];
    palette[602] = palette[302];
    const Bytes picture = {0, 2, 3, 5, 100, 200, 100, 200, 9, 0, 0, 0};
    tt::WriteFileBytes(dir / "a.bmp", writers::WriteBmp(4, 3, picture, palette));
    Bytes exported = palette;  // as the PNG export writes it: black and the shadows' alphas for 0 to 7
    std::fill(exported.begin(), exported.begin() + 24, 0);
    writers::PngOptions png;
    png.Trns = {0, 64, 0, 0, 128, 0, 64, 128};
    tt::WriteFileBytes(dir / "b.png", writers::WritePng(4, 3, picture, exported, png));
    tt::WriteFileBytes(dir / "c.bmp", writers::WriteBmp(3, 4, picture, palette));
    try {
        Packed();
        FAIL();
    } catch (const EPackError& e) {
        EXPECT_NE(std::string(e.what()).find("frame 2 (\"c.pcx\") of \"" + tt::OsPath(dir.Path()) + "\": its picture \"" +
                                             tt::OsPath(dir / "c.bmp") + "\" is 3 x 4 pixels, and the first frame's size is 4 x 3"),
                  std::string::npos)
            << e.what();
    }
    TDefPackOptions any;
    any.AnySize = true;
    TKvDefWrapper packed{TByteDynArray(Packed(any))};
    for (int32_t f = 0; f < 3; ++f) {
        TBitmap drawn;
        packed.ExtractFrame(f, drawn);
        Bytes indices;
        for (int32_t y = 0; y < drawn.Height(); ++y) indices.insert(indices.end(), drawn.ScanLine(y), drawn.ScanLine(y) + drawn.Width());
        EXPECT_EQ(indices, picture) << f;
    }
}

TEST_F(PackDefFolderTest, ColoursWithoutAPaletteAreRefused) {
    tt::WriteFileBytes(dir / "a.bmp", writers::WriteBmp(2, 2, Bytes(12, 5), {}, {24}));
    try {
        Packed();
        FAIL();
    } catch (const EPackError& e) {
        EXPECT_NE(std::string(e.what()).find("has colours, not palette indices, and the sprite has no palette"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace tovrel
