// The transparency of sprite frames: how the first eight palette indices, the
// sprites' special colours, look in a PNG. Each is either a black pixel with
// an alpha of 0 to 255 (transparent background, shadows) or the palette's own
// opaque colour. The table comes from the key "alpha", or is the default.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/pngencoder.h"
#include "platform/palette.h"

namespace tovrel {

inline constexpr size_t kSpriteSpecialColours = 8;

// Per special index: the alpha of a black pixel, or nothing for the palette's
// own opaque colour ("-").
using TSpriteAlpha = std::array<std::optional<uint8_t>, kSpriteSpecialColours>;

// Index 0 (background) and 2, 3, 5 fully transparent; 1 and 6 shadow at 64;
// 4 and 7 shadow at 128.
TSpriteAlpha DefaultSpriteAlpha();

// The key in the options section and what its value must be, for the
// configuration loader's message.
inline constexpr const char* kSpriteAlphaKey = "alpha";
inline constexpr const char* kSpriteAlphaExpected = "eight comma-separated values, each 0 to 255 or -";

// The outcome of reading the value: the table, or what is wrong with it.
struct TSpriteAlphaParse {
    std::optional<TSpriteAlpha> Table;
    // Empty with a table; otherwise one sentence, such as
    // "value 3 is "x", expected 0 to 255 or -", or "7 values, expected 8"
    // (the count is named first, then the first faulty value).
    std::string Error;
};

// Reads the value of "alpha": exactly eight values separated by commas, each
// decimal digits only (leading zeros allowed, no sign) with a value of 0 to
// 255, or "-". Blanks and tabs around each value are allowed. An empty value
// (the key missing or written without a value) gives the default table.
TSpriteAlphaParse ParseSpriteAlpha(std::string_view text);

// The colour table of a sprite frame's PNG: indices 0 to 7 by the table (a
// value v: black with alpha v; "-": the palette's colour, opaque), indices 8
// to 255 the palette's colours, opaque. For no palette, the BMP's grey ramp.
TPngPalette SpritePngPalette(const PaletteObject* palette, const TSpriteAlpha& alpha);

}  // namespace tovrel
