// kvdeflod: the palettes of sprites and images. From a table of 256
// red-green-blue triplets, the logical palette record and the OS palette made
// from it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/palette.h"

namespace tovrel {

// 256 colours, three bytes each (red, green, blue); triplet i is colour index i.
using TColourTable = std::span<const uint8_t, 768>;

// The 1028-byte record: version 0x0300, 256 entries, entry i from triplet i
// with flags 0. The caller owns it.
std::unique_ptr<TLogPalette> MakeLogPalette(TColourTable colours);

// The OS palette of those colours; a refused creation raises EOSError. The
// caller hands the handle to a bitmap, which owns it from then on.
PaletteHandle MakePalette(TColourTable colours);

}  // namespace tovrel
