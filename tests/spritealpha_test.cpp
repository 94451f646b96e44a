// The "alpha" value: eight values, each 0 to 255 or "-", and what is said when
// the text is anything else; the PNG colour table a table gives.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "common/spritealpha.h"

namespace tovrel {
namespace {

// Feeds texts to ParseSpriteAlpha and compares both the table and the error message, then checks
// the PNG palette that such a table produces. The parsing cases stand in one list, run by one
// parameterised test; the palette tests call SpritePngPalette directly. An empty optional stands
// for "-" throughout, which is different from alpha 0: it keeps the palette's colour opaque, while
// a number makes the index black with that alpha.
constexpr std::nullopt_t Own = std::nullopt;  // "-": the palette's own colour

// A case expects either a table with an empty error or no table with a message, never both.
struct ParseCase {
    const char* name;
    std::string text;
    std::optional<TSpriteAlpha> table;  // nothing: an error
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it a failure would print the case as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class SpriteAlphaParsing : public ::testing::TestWithParam<ParseCase> {};

// Both fields are compared in each case, so a refusal that still hands out a table fails, and so
// does a success that leaves a message.
TEST_P(SpriteAlphaParsing, GivesTheTableOrSaysWhatIsWrong) {
    const ParseCase& c = GetParam();
    const TSpriteAlphaParse parsed = ParseSpriteAlpha(c.text);
    EXPECT_EQ(parsed.Table, c.table);
    EXPECT_EQ(parsed.Error, c.error);
}

// Eight separate parameters make a row with one value too few or too many fail to compile.
TSpriteAlpha Table(std::optional<uint8_t> a, std::optional<uint8_t> b, std::optional<uint8_t> c,
                   std::optional<uint8_t> d, std::optional<uint8_t> e, std::optional<uint8_t> f,
                   std::optional<uint8_t> g, std::optional<uint8_t> h) {
    return TSpriteAlpha{a, b, c, d, e, f, g, h};
}

// Written out by hand and not taken from DefaultSpriteAlpha, so that a changed default is noticed
// by the cases below.
const TSpriteAlpha kDefault = Table(0, 64, 0, 0, 128, 0, 64, 128);

// The rows fix the order of the checks: an empty or blank text is the default, then the values are
// counted, then each is read. So "x,2,3" is reported for its count and not for the x, and a
// trailing comma counts as a ninth value. Values are numbered from 1 and the first faulty one is
// named. Blanks are dropped around a value but not inside it, leading zeros are allowed ("0255" is
// 255), and a quoted value is cut after 32 characters.
INSTANTIATE_TEST_SUITE_P(
    Values, SpriteAlphaParsing,
    ::testing::Values(
        ParseCase{"EmptyIsTheDefault", "", kDefault, ""},
        ParseCase{"BlanksAreTheDefault", " \t ", kDefault, ""},
        ParseCase{"DefaultWrittenOut", "0,64,0,0,128,0,64,128", kDefault, ""},
        ParseCase{"AllOwnColours", "-,-,-,-,-,-,-,-", Table(Own, Own, Own, Own, Own, Own, Own, Own), ""},
        ParseCase{"Mixed", "0,-,255,1,-,200,-,9", Table(0, Own, 255, 1, Own, 200, Own, 9), ""},
        ParseCase{"BlanksAroundValues", " 1 , 2 ,\t3,4,5,6,7, - ", Table(1, 2, 3, 4, 5, 6, 7, Own), ""},
        ParseCase{"LeadingZeros", "000,0255,00,0,0,0,0,0", Table(0, 255, 0, 0, 0, 0, 0, 0), ""},
        ParseCase{"TooFew", "1,2,3,4,5,6,7", std::nullopt, "7 values, expected 8"},
        ParseCase{"TooMany", "1,2,3,4,5,6,7,8,9", std::nullopt, "9 values, expected 8"},
        ParseCase{"TrailingComma", "1,2,3,4,5,6,7,8,", std::nullopt, "9 values, expected 8"},
        ParseCase{"OneValue", "5", std::nullopt, "1 value, expected 8"},
        ParseCase{"CountBeforeValue", "x,2,3", std::nullopt, "3 values, expected 8"},
        ParseCase{"Above255", "1,2,3,4,5,6,7,256", std::nullopt, "value 8 is \"256\", expected 0 to 255 or -"},
        ParseCase{"Huge", "99999999999999999999,2,3,4,5,6,7,8", std::nullopt,
                  "value 1 is \"99999999999999999999\", expected 0 to 255 or -"},
        ParseCase{"Word", "1,2,3,x,5,6,7,8", std::nullopt, "value 4 is \"x\", expected 0 to 255 or -"},
        ParseCase{"EmptyValue", "1,2,3,,5,6,7,8", std::nullopt, "value 4 is \"\", expected 0 to 255 or -"},
        ParseCase{"Negative", "-1,2,3,4,5,6,7,8", std::nullopt, "value 1 is \"-1\", expected 0 to 255 or -"},
        ParseCase{"Plus", "+1,2,3,4,5,6,7,8", std::nullopt, "value 1 is \"+1\", expected 0 to 255 or -"},
        ParseCase{"Hex", "0x10,2,3,4,5,6,7,8", std::nullopt, "value 1 is \"0x10\", expected 0 to 255 or -"},
        ParseCase{"TwoDashes", "--,2,3,4,5,6,7,8", std::nullopt, "value 1 is \"--\", expected 0 to 255 or -"},
        ParseCase{"BlankInside", "1 2,2,3,4,5,6,7,8", std::nullopt, "value 1 is \"1 2\", expected 0 to 255 or -"},
        ParseCase{"Semicolon", "1,2,3,4,5,6,7,8;", std::nullopt, "value 8 is \"8;\", expected 0 to 255 or -"},
        ParseCase{"FirstFaultIsNamed", "1,a,3,b,5,6,7,8", std::nullopt, "value 2 is \"a\", expected 0 to 255 or -"},
        ParseCase{"LongValueIsCut", "1,2,3,4,5,6,7,0123456789012345678901234567890123456789", std::nullopt,
                  "value 8 is \"01234567890123456789012345678901...\", expected 0 to 255 or -"}),
    [](const auto& info) { return std::string(info.param.name); });

// The three channels of an entry differ by one, so a swapped order is noticed; at i = 255 they
// wrap to 255, 0, 1.
TEST(SpritePngPalette, SpecialIndicesByTheTableTheRestOpaquePaletteColours) {
    PaletteObject palette;
    for (int i = 0; i < 256; ++i)
        palette.Entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 2), 0};
    const TPngPalette png = SpritePngPalette(&palette, Table(0, Own, 64, Own, 128, 255, Own, 7));
    const std::optional<uint8_t> expectedAlpha[8] = {0, Own, 64, Own, 128, 255, Own, 7};
    for (int i = 0; i < 256; ++i) {
        // The question is whether there is a value, not whether it is nonzero: index 0 has alpha 0
        // and must turn black, index 1 has none and keeps its colour. Index 5 has alpha 255 and is
        // still black, which sets it apart from an index with its own colour.
        const bool black = i < 8 && expectedAlpha[i].has_value();
        const TPngColour own{static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 2)};
        EXPECT_EQ(png.Colours[i], (black ? TPngColour{0, 0, 0} : own)) << i;
        EXPECT_EQ(png.Alpha[i], black ? *expectedAlpha[i] : 255) << i;
    }
}

// A null palette is allowed and gives entry i the grey i. The alpha table still applies on top:
// index 1 is black with alpha 64, not the grey 1.
TEST(SpritePngPalette, WithoutPaletteTheGreyRamp) {
    const TPngPalette png = SpritePngPalette(nullptr, DefaultSpriteAlpha());
    EXPECT_EQ(png.Colours[200], (TPngColour{200, 200, 200}));
    EXPECT_EQ(png.Colours[1], (TPngColour{0, 0, 0}));
    EXPECT_EQ(png.Alpha[1], 64);
}

}  // namespace
}  // namespace tovrel
