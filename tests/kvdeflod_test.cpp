// Palettes from colour tables: the record's bytes and the OS palette.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "common/kvdeflod.h"

namespace tovrel {
namespace {

// The step from one entry to the next is 3 * 13 = 39, which is odd, so modulo 256 no two entries
// share a red value, and the same holds for green and blue. Entry 0 is 7, 20, 33 and entry 1 is
// 46, 59, 72, so a swapped channel or shifted entry shows up.
std::array<uint8_t, 768> Colours() {
    std::array<uint8_t, 768> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>(i * 13 + 7);
    return colours;
}

TEST(MakeLogPalette, RecordBytesAreVersionCountAndEntriesInOrder) {
    const auto colours = Colours();
    const std::unique_ptr<TLogPalette> record = MakeLogPalette(colours);
    // 1028 is a 4-byte header plus 256 entries of 4 bytes. The copy reads that many bytes from the
    // record, which pins its layout: entry 1 starts at byte 8.
    std::array<uint8_t, 1028> bytes{};
    std::memcpy(bytes.data(), record.get(), bytes.size());
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 0x0300);
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 256);
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(bytes[4 + 4 * i], colours[3 * i]) << i;
        EXPECT_EQ(bytes[5 + 4 * i], colours[3 * i + 1]) << i;
        EXPECT_EQ(bytes[6 + 4 * i], colours[3 * i + 2]) << i;
        EXPECT_EQ(bytes[7 + 4 * i], 0) << i;
    }
}

TEST(MakePalette, HandleHoldsTheColoursInOrder) {
    const auto colours = Colours();
    const PaletteHandle palette = MakePalette(colours);
    ASSERT_NE(palette, nullptr);
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(palette->Entries[i].peRed, colours[3 * i]);
        EXPECT_EQ(palette->Entries[i].peGreen, colours[3 * i + 1]);
        EXPECT_EQ(palette->Entries[i].peBlue, colours[3 * i + 2]);
        EXPECT_EQ(palette->Entries[i].peFlags, 0);
    }
}

}  // namespace
}  // namespace tovrel
