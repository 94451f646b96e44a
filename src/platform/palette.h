// The palette stand-ins: the 1028-byte logical palette record and the OS
// palette made from it, owned by the bitmap it is given to.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace tovrel {

struct TPaletteEntry {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
};

struct TLogPalette {
    uint16_t palVersion = 0;
    uint16_t palNumEntries = 0;
    std::array<TPaletteEntry, 256> palPalEntry{};
};
static_assert(sizeof(TLogPalette) == 1028, "the logical palette record is 1028 bytes");

// The OS palette object: 256 colours. A null handle is a refused creation.
struct PaletteObject {
    std::array<TPaletteEntry, 256> Entries{};
};
using PaletteHandle = std::unique_ptr<const PaletteObject>;

}  // namespace tovrel

namespace tovrel::platform {

// Makes an OS palette from a logical palette record; a null handle (last OS
// error set) when the record is not a version 0x0300 record of 1 to 256 entries.
PaletteHandle CreatePalette(const TLogPalette& record);

}  // namespace tovrel::platform
