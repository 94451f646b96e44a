// Names' bytes as UTF-8 through Windows-1252: a few characters of each range,
// and every byte giving its own valid UTF-8 character.
#include <gtest/gtest.h>

#include <set>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "common/cp1252.h"

namespace tovrel {
namespace {

struct Cp1252Case {
    const char* name;
    std::string bytes;
    std::string utf8;
};

// GoogleTest finds this overload through the namespace of the type; without it, a failure would
// show the struct as raw bytes instead of the case's name.
void PrintTo(const Cp1252Case& c, std::ostream* os) { *os << c.name; }

class Cp1252Mapping : public ::testing::TestWithParam<Cp1252Case> {};

TEST_P(Cp1252Mapping, GivesTheCharacter) { EXPECT_EQ(Cp1252ToUtf8(GetParam().bytes), GetParam().utf8); }

// Bytes 0x80 to 0x9F mostly differ from Latin-1: 0x80 is the euro sign, U+20AC, three bytes in
// UTF-8. The undefined 0x81 and 0x9D become the control characters of the same number, so 0x81
// gives C2 81. From 0xA0 on, byte and code point are equal: 0xE9 is U+00E9, or C3 A9.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Cp1252Mapping,
    ::testing::Values(Cp1252Case{"Empty", "", ""}, Cp1252Case{"Ascii", "Frame01.pcx", "Frame01.pcx"},
                      Cp1252Case{"ControlsStay", std::string("\x01\x1f\x7f", 3), std::string("\x01\x1f\x7f", 3)},
                      Cp1252Case{"Euro", "\x80", "\xE2\x82\xAC"}, Cp1252Case{"Undefined81", "\x81", "\xC2\x81"},
                      Cp1252Case{"Undefined9D", "\x9d", "\xC2\x9D"}, Cp1252Case{"ZCaron", "\x8e", "\xC5\xBD"},
                      Cp1252Case{"YDiaeresis", "\x9f", "\xC5\xB8"}, Cp1252Case{"NoBreakSpace", "\xa0", "\xC2\xA0"},
                      Cp1252Case{"EAcute", "caf\xe9", "caf\xC3\xA9"}, Cp1252Case{"LastByte", "\xff", "\xC3\xBF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cp1252Mapping, EveryByteIsItsOwnValidCharacter) {
    std::set<std::string> seen;
    for (int b = 0; b < 256; ++b) {
        const std::string utf8 = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
        EXPECT_NO_THROW((void)nlohmann::json(utf8).dump()) << b;  // the JSON writer refuses invalid UTF-8
        // insert reports false for a text already in the set, which would mean two bytes sharing
        // one character and no way back.
        EXPECT_TRUE(seen.insert(utf8).second) << b;
    }
}

}  // namespace
}  // namespace tovrel

namespace tovrel {
namespace {

TEST(Cp1252Mapping, EveryByteComesBack) {
    for (int b = 1; b < 256; ++b) {
        // The letters on both sides show that the byte is converted in the middle of a text
        // without touching its neighbours.
        const std::string bytes = "x" + std::string(1, static_cast<char>(b)) + "y";
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(bytes)), bytes) << b;
    }
}

// Text that no byte stands for, or that is no UTF-8, has no bytes.
TEST(Cp1252Mapping, TextWithoutBytes) {
    // In order: a valid character outside the code page, a sequence cut short, an overlong form of
    // zero, a character of four bytes, and U+0080. The last has no byte because 0x80 already
    // stands for the euro sign.
    for (const std::string& text : {std::string("\xE4\xB8\x80"), std::string("\xC3"), std::string("\xC0\x80"),
                                   std::string("\xF0\x9F\x98\x80"), std::string("\xC2\x80")})
        EXPECT_EQ(Utf8ToCp1252(text), std::nullopt) << text;
}

struct TerminalCase {
    const char* name;
    std::string bytes;
    std::string shown;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class Cp1252Terminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(Cp1252Terminal, ShowsNoControlCharacter) { EXPECT_EQ(Cp1252ForTerminal(GetParam().bytes), GetParam().shown); }

// A control character becomes "\x" and two upper-case hex digits, and the text after it stays: the
// escape case keeps its "[2J". Byte 0x9D is shown this way because it maps to a control character,
// while 0x80 in the same range is printed as the euro sign.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Cp1252Terminal,
    ::testing::Values(TerminalCase{"Plain", "a.def", "a.def"}, TerminalCase{"LineBreak", "a\nb", "a\\x0Ab"},
                      TerminalCase{"Tab", "a\tb", "a\\x09b"}, TerminalCase{"Escape", "\x1b[2J", "\\x1B[2J"},
                      TerminalCase{"Delete", "\x7f", "\\x7F"}, TerminalCase{"C1", "\x9d", "\\x9D"},
                      TerminalCase{"EAcute", "caf\xe9", "caf\xC3\xA9"}, TerminalCase{"Euro", "\x80", "\xE2\x82\xAC"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrel
