// The colour map of pack-def: the nearest colour it finds through its cells
// of the colour cube is the one a search of the whole palette finds (the
// lowest index on a tie), for palettes spread, clustered and repeating.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "common/spritealpha.h"
#include "pack/palettemap.h"

namespace tovrel {
namespace {

using Palette = std::array<uint8_t, 768>;

uint8_t NearestByEveryIndex(const Palette& p, int r, int g, int b) {
    int best = 0;
    int bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const int dr = p[3 * i] - r, dg = p[3 * i + 1] - g, db = p[3 * i + 2] - b;
        const int d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

struct PaletteCase {
    std::string name;
    int spread;   // colours drawn from 0 .. spread - 1 (a small spread repeats colours)
    int offset;
};

class NearestColour : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(NearestColour, IsTheOneASearchOfTheWholePaletteFinds) {
    std::mt19937 random(17);
    Palette palette{};
    for (uint8_t& v : palette) v = static_cast<uint8_t>(GetParam().offset + random() % GetParam().spread);
    TPaletteMap colours(palette, DefaultSpriteAlpha());
    int wrong = 0;
    for (int k = 0; k < 20000; ++k) {
        const int r = static_cast<int>(random() % 256), g = static_cast<int>(random() % 256),
                  b = static_cast<int>(random() % 256);
        const uint8_t got = colours.Nearest(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
        if (got != NearestByEveryIndex(palette, r, g, b) && ++wrong <= 3)
            ADD_FAILURE() << r << ", " << g << ", " << b << ": " << int{got};
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Palettes, NearestColour,
                         ::testing::Values(PaletteCase{"Spread", 256, 0}, PaletteCase{"Clustered", 24, 100},
                                           PaletteCase{"FewColoursRepeated", 2, 250},
                                           PaletteCase{"AtOneCorner", 8, 0}),
                         [](const ::testing::TestParamInfo<PaletteCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tovrel
