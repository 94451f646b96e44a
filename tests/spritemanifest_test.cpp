// The sprite manifest: what a sprite holds besides its pictures, written as
// JSON and read back unchanged; every value a manifest may not hold is
// refused with the key that holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytearray.h"
#include "def/kvdef.h"
#include "def/spritemanifest.h"
#include "support/test_support.h"
#include "writers/defwriter.h"

namespace tovrel {
namespace {

using Bytes = std::vector<uint8_t>;

// Each frame made here has a full size of 64 x 40, while w and h give the stored rectangle and
// left and top its place, which may lie outside the full size. The pixel list must hold w * h
// bytes; all are 7 because these tests look at sizes and headers, not at pictures.
writers::DefFrame Frame(const std::string& name, int32_t encoding, int32_t w, int32_t h, int32_t left, int32_t top) {
    return writers::PlacedFrame(name, encoding, 64, 40, w, h, left, top,
                                std::vector<uint8_t>(static_cast<size_t>(w * h), 7));
}

// Two groups of every kind of frame: a short header, a shared frame, clipping.
Bytes Sprite() {
    writers::DefSprite s;
    s.Type = 0x42;
    s.Width = 64;
    s.Height = 40;
    s.Palette = writers::TestPalette();
    // The name b13characters is exactly 13 bytes, the longest a manifest takes, so the refusal
    // case with one byte more stands right at the limit. Its rectangle starts 4 pixels left of the
    // full size and at row 50, below the 40 rows, so the margins must come through without being
    // clipped.
    writers::DefGroup first{3, {Frame("a.pcx", 0, 5, 4, 1, 2), Frame("b13characters", 3, 32, 2, -4, 50)}};
    writers::DefFrame whole = Frame("c.pcx", 1, 64, 40, 0, 0);
    whole.ShortHeader = true;
    writers::DefFrame again = Frame("d.pcx", 2, 1, 1, 0, 0);
    // The index counts frames through the whole sprite: 0 is a.pcx in the first group, not c.pcx
    // beside this frame. That is why the description below shows encoding 0, a.pcx's, and not the
    // 2 given here.
    again.SharesDataOf = 0;
    writers::DefGroup second{9, {whole, again}};
    s.Groups = {first, second};
    Bytes bytes = writers::WriteDef(s);
    // Offset 784 is the 16-byte sprite header plus 256 palette colours of 3 bytes, where the first
    // group begins. Its number and its frame count fill 8 bytes, so offsets 8 and 12 are the low
    // bytes of the two words that follow, and they read back as 0x11 and 0x22.
    bytes[784 + 8] = 0x11;  // the first group's words that nothing interprets
    bytes[784 + 12] = 0x22;
    return bytes;
}

TSpriteManifest Described() {
    TKvDefWrapper sprite{TByteDynArray(Sprite())};
    return DescribeSprite(sprite, "sprite.def");
}

TEST(SpriteManifest, DescribesWhatTheSpriteHolds) {
    const TSpriteManifest m = Described();
    EXPECT_EQ(m.Sprite, "sprite.def");
    EXPECT_EQ(m.Header, (std::array<int32_t, 3>{0x42, 64, 40}));
    EXPECT_EQ(m.Palette, writers::TestPalette());
    // The checks below index into both groups, so a wrong count has to end the test here.
    ASSERT_EQ(m.Groups.size(), 2u);
    EXPECT_EQ(m.Groups[0].Number, 3);
    EXPECT_EQ(m.Groups[0].Words, (std::array<int32_t, 2>{0x11, 0x22}));
    EXPECT_EQ(m.Groups[1].Number, 9);
    const TManifestFrame& b = m.Groups[0].Frames[1];
    EXPECT_EQ(b.Name, "b13characters");
    EXPECT_EQ((std::array<int32_t, 7>{b.Encoding, b.FullWidth, b.FullHeight, b.Width, b.Height, b.LeftMargin, b.TopMargin}),
              (std::array<int32_t, 7>{3, 64, 40, 32, 2, -4, 50}));
    const TManifestFrame& c = m.Groups[1].Frames[0];
    EXPECT_TRUE(c.ShortHeader);
    EXPECT_EQ(c.Width, 64);
    EXPECT_FALSE(m.Groups[0].Frames[0].ShortHeader);
    EXPECT_EQ(m.Groups[1].Frames[1].SharesDataOf, 0);
    EXPECT_EQ(m.Groups[1].Frames[1].Encoding, 0);  // the shared frame's own header
    EXPECT_EQ(m.Groups[0].Frames[0].DataSize, 20);  // 5 x 4 stored pixels
}

TEST(SpriteManifest, JsonReadsBackAsWritten) {
    // The four fields set below are ones the described sprite leaves at their defaults, so the
    // round trip also covers a format, an absent alpha value, a changed alpha value and a file
    // name.
    TSpriteManifest m = Described();
    m.Format = "png";
    m.Alpha[3] = std::nullopt;
    m.Alpha[4] = 200;
    m.Groups[0].Frames[0].File = "a.png";
    const std::string text = SpriteManifestJson(m);
    EXPECT_EQ(ParseSpriteManifest(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())), m);
    // An absent alpha value is written as a dash and the others as decimal numbers. Entries 3 and
    // 4 are the ones changed above; the other six are the defaults that the AlphaTable refusal
    // case also searches for.
    EXPECT_NE(text.find("\"alpha\": \"0,64,0,-,200,0,64,128\""), std::string::npos) << text;
}

// A manifest changed at one place, and the words its refusal must hold.
struct BadManifest {
    std::string name;
    std::string from;
    std::string to;
    std::string says;
};

class SpriteManifestRefusal : public ::testing::TestWithParam<BadManifest> {};

TEST_P(SpriteManifestRefusal, NamesTheKey) {
    TSpriteManifest m = Described();
    // The described sprite names no picture files. One is set so that the text holds the "file"
    // key which the FileInAnotherFolder case replaces.
    m.Groups[0].Frames[0].File = "a.png";
    std::string text = SpriteManifestJson(m);
    // Only the first occurrence is changed, so each search text has to be unique up to the place
    // it means. For example "encoding": 3 skips frame 0, whose encoding is 0, and lands on
    // groups[0].frames[1].
    const size_t at = text.find(GetParam().from);
    // If the writer's layout changes and the search text is gone, the case stops here; otherwise
    // it would parse an unchanged manifest and prove nothing.
    ASSERT_NE(at, std::string::npos) << GetParam().from;
    text.replace(at, GetParam().from.size(), GetParam().to);
    try {
        ParseSpriteManifest(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        // Reached only when the changed manifest was accepted. An exception of another type is not
        // caught below and fails the test too.
        FAIL() << "read";
    } catch (const EManifestInvalid& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    }
}

// The search texts follow the writer's line breaks and indentation, and its decimal numbers: 66 is
// the header's 0x42 and 17 the group word 0x11. TooLarge uses 32768 for both sides, each allowed
// alone, but 32768 x 32768 is 2^30 pixels, above the limit of 2^26. PaletteShort removes one
// colour, leaving 255 of 256. NumberPast63Bits gives 2^64 - 1, which fits no signed 64-bit number.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteManifestRefusal,
    ::testing::Values(
        BadManifest{"NoJson", "{", "[", "is no JSON"},
        BadManifest{"CutShort", "\"palette\"", "", "is no JSON"},
        BadManifest{"OtherKind", "tovrel sprite manifest", "sheet", "\"kind\" must be"},
        BadManifest{"LaterVersion", "\"version\": 1", "\"version\": 2", "\".version\" must be a whole number from 1 to 1"},
        BadManifest{"NameOf14Bytes", "\"b13characters\"", "\"b14characters!\"", "groups[0].frames[1].name\" must be a text of at most 13 bytes"},
        BadManifest{"UnknownEncoding", "\"encoding\": 3", "\"encoding\": 4", "groups[0].frames[1].encoding\" must be a whole number from 0 to 3"},
        BadManifest{"NegativeWidth", "\"width\": 32", "\"width\": -1", "frames[1].width\" must be a whole number from 0 to 32768"},
        BadManifest{"FractionalMargin", "\"left\": -4", "\"left\": 0.5", "frames[1].left\" must be a whole number"},
        BadManifest{"MissingHeight", "\"height\": 2,", "", "frames[1].height\" is missing"},
        BadManifest{"TooLarge", "\"width\": 32,\n     \"height\": 2,", "\"width\": 32768,\n     \"height\": 32768,",
                    "is larger than 67108864 pixels"},
        BadManifest{"ShortHeaderNotABoolean", "\"shortHeader\": true", "\"shortHeader\": 1", "shortHeader\" must be true or false"},
        BadManifest{"PaletteColour", "\"#00ff00\"", "\"#00ff0g\"", "palette[0]\" must be a colour written #rrggbb"},
        BadManifest{"PaletteShort", "\"#00ff00\",", "", "\"palette\" must be a list of 256 values"},
        BadManifest{"AlphaTable", "\"alpha\": \"0,64,0,0,128,0,64,128\"", "\"alpha\": \"0,64\"", "\"alpha\" 2 values, expected 8"},
        BadManifest{"Format", "\"alpha\"", "\"format\": \"gif\", \"alpha\"", "\"format\" must be \"bmp\" or \"png\""},
        BadManifest{"HeaderWord", "\"header\": [\n  66", "\"header\": [\n  4294967296", "header[0]\" must be a whole number"},
        BadManifest{"FileInAnotherFolder", "\"file\": \"a.png\"", "\"file\": \"../a.png\"",
                    "frames[0].file\" must be a file name in the sprite's folder"},
        BadManifest{"GroupWords", "\"words\": [\n    17,", "\"words\": [", "groups[0].words\" must be a list of 2 values"},
        // A key given twice: the document would keep only one of them.
        BadManifest{"FrameKeyTwice", "\"encoding\": 3", "\"encoding\": 3, \"encoding\": 2",
                    "\"groups[0].frames[1].encoding\" is given twice"},
        BadManifest{"TopKeyTwice", "\"alpha\"", "\"version\": 1, \"alpha\"", "\"version\" is given twice"},
        BadManifest{"PaletteTwice", "\"palette\"", "\"palette\": [], \"palette\"", "\"palette\" is given twice"},
        // A zero in a name would cut it where the sprite stores it.
        BadManifest{"ZeroInAName", "\"b13characters\"", "\"b13\\u0000x\"",
                    "\"groups[0].frames[1].name\" holds the character \\u0000"},
        BadManifest{"ZeroInTheBytes", "\"name\": \"a.pcx\"", "\"name\": \"a.pcx\", \"nameBytes\": \"6100\"",
                    "\"groups[0].frames[0].nameBytes\" holds a zero byte"},
        BadManifest{"NameAndBytesDisagree", "\"name\": \"a.pcx\"", "\"name\": \"a.pcx\", \"nameBytes\": \"62\"",
                    "\"groups[0].frames[0].name\" does not agree with \"groups[0].frames[0].nameBytes\""},
        BadManifest{"BytesNotHex", "\"name\": \"a.pcx\"", "\"name\": \"a\", \"nameBytes\": \"6g\"",
                    "\"groups[0].frames[0].nameBytes\" must be the name's bytes written in hex"},
        BadManifest{"CharacterOutsideTheCodePage", "\"b13characters\"", "\"\\u4e00\"",
                    "\"groups[0].frames[1].name\" holds a character that has no byte in Windows-1252"},
        // Wrong kinds of value.
        BadManifest{"NameANumber", "\"b13characters\"", "13", "\"groups[0].frames[1].name\" must be a text"},
        BadManifest{"NumberPast63Bits", "\"left\": -4", "\"left\": 18446744073709551615",
                    "frames[1].left\" must be a whole number"},
        BadManifest{"GroupsANumber", "\"groups\": [", "\"groups\": 5, \"x\": [", "\"groups\" must be a list"},
        BadManifest{"SpriteANumber", "\"sprite\": \"sprite.def\"", "\"sprite\": 1", "\"sprite\" must be a text"}),
    [](const ::testing::TestParamInfo<BadManifest>& info) { return info.param.name; });

// Names in Windows-1252: written as their characters with the exact bytes
// beside them, and read back byte for byte.
TEST(SpriteManifest, NamesInWindows1252ReadBackByteForByte) {
    TSpriteManifest m = Described();
    m.Sprite = "\xC0rbre.def";
    m.Groups[0].Frames[0].Name = "caf\xE9.pcx";
    m.Groups[0].Frames[0].File = "caf\xE9.png";
    // Bytes 0x81 and 0x9D have no character assigned in Windows-1252, so this name is the hardest
    // one to bring back through text.
    m.Groups[0].Frames[1].Name = "\x80\x81\x9D.pcx";
    const std::string text = SpriteManifestJson(m);
    EXPECT_NE(text.find("\"name\": \"caf\xC3\xA9.pcx\""), std::string::npos) << text;
    // The hex is two digits a byte: 63 61 66 is "caf", e9 the accented letter as one byte, and 2e
    // 70 63 78 is ".pcx". The name itself holds that letter as the two UTF-8 bytes C3 A9.
    EXPECT_NE(text.find("\"nameBytes\": \"636166e92e706378\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"fileBytes\": \"636166e92e706e67\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"spriteBytes\": \"c0726272652e646566\""), std::string::npos) << text;
    // A plain ASCII name has no bytes beside it.
    EXPECT_EQ(text.find("\"nameBytes\": \"632e706378\""), std::string::npos) << text;
    EXPECT_EQ(ParseSpriteManifest(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())), m);
}

// Without its bytes, a name is the Windows-1252 bytes of its characters.
TEST(SpriteManifest, ANameWithoutItsBytesIsTakenInWindows1252) {
    TSpriteManifest m = Described();
    std::string text = SpriteManifestJson(m);
    const size_t at = text.find("\"a.pcx\"");
    ASSERT_NE(at, std::string::npos);
    // The 7 characters replaced are a.pcx and its two quotes. The literal is split after \xAC
    // because the letter a is a hex digit and would be read as part of the escape.
    text.replace(at, 7, "\"\xE2\x82\xAC" "a\xC3\xA9\"");  // the euro sign and e acute
    const TSpriteManifest read = ParseSpriteManifest(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // The euro sign is byte 0x80 in Windows-1252 and e acute is 0xE9, so five UTF-8 bytes and one
    // ASCII letter become a name of three bytes.
    EXPECT_EQ(read.Groups[0].Frames[0].Name, "\x80" "a\xE9");
}

TEST(SpriteManifest, TooManyFramesAreRefusedBeforeTheyAreRead) {
    std::string text = SpriteManifestJson(Described());
    const std::string frame = "{\"name\":\"x\",\"encoding\":1,\"fullWidth\":1,\"fullHeight\":1,\"width\":1,\"height\":1,"
                              "\"left\":0,\"top\":0,\"shortHeader\":false}";
    std::string many = "\"frames\": [";
    // The loop includes 65536, which makes 65537 frames, one above the limit.
    for (int i = 0; i <= 65536; ++i) many += (i ? "," : "") + frame;
    const size_t at = text.find("\"frames\": [");
    // The 11 characters replaced are the key, the colon, the space and the opening bracket. The
    // closing comma joins the new frames to the group's own ones, so the text stays valid JSON and
    // only the count can be refused.
    text.replace(at, 11, many + ",");
    try {
        ParseSpriteManifest(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        FAIL();
    } catch (const EManifestInvalid& e) {
        EXPECT_NE(std::string(e.what()).find("more than 65536 frames"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tovrel
