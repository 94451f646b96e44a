// Colours back to palette indices: an opaque colour to the lowest index of
// that colour in the sprite's palette; a fully transparent pixel to index 0
// (the background); a black pixel with the alpha that the transparency table
// gives a special index (the PNG export's shadows) to the lowest such index.
// On request, a colour that matches nothing takes the nearest palette colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "common/spritealpha.h"

namespace tovrel {

class TPaletteMap {
public:
    TPaletteMap(const std::array<uint8_t, 768>& palette, const TSpriteAlpha& alpha);

    // The index of a pixel, or nothing when no index has it.
    std::optional<uint8_t> Exact(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) const;
    // The index whose colour is nearest (by the sum of squared differences of
    // red, green and blue; the lowest index of those as near).
    uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue);

private:
    std::array<uint8_t, 768> palette_;
    std::unordered_map<uint32_t, uint8_t> opaque_;       // colour -> lowest index
    std::array<std::optional<uint8_t>, 256> shadows_{};  // alpha of a black pixel -> lowest special index
    std::unordered_map<uint32_t, uint8_t> nearest_;      // colours already looked up
};

}  // namespace tovrel
