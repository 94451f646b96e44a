#include "pack/palettemap.h"

namespace tovrel {
namespace {

uint32_t Key(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }

}  // namespace

TPaletteMap::TPaletteMap(const std::array<uint8_t, 768>& palette, const TSpriteAlpha& alpha) : palette_(palette) {
    for (int i = 255; i >= 0; --i) opaque_[Key(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2])] = static_cast<uint8_t>(i);
    for (int i = static_cast<int>(alpha.size()) - 1; i >= 0; --i)
        if (alpha[static_cast<size_t>(i)]) shadows_[*alpha[static_cast<size_t>(i)]] = static_cast<uint8_t>(i);
}

std::optional<uint8_t> TPaletteMap::Exact(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) const {
    if (alpha == 0) return 0;
    if (alpha == 255) {
        const auto found = opaque_.find(Key(red, green, blue));
        if (found != opaque_.end()) return found->second;
        // An opaque black may be a special index written with alpha 255.
    }
    if (red == 0 && green == 0 && blue == 0) return shadows_[alpha];
    return std::nullopt;
}

uint8_t TPaletteMap::Nearest(uint8_t red, uint8_t green, uint8_t blue) {
    const uint32_t key = Key(red, green, blue);
    if (const auto found = nearest_.find(key); found != nearest_.end()) return found->second;
    int best = 0;
    int64_t bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const int dr = palette_[static_cast<size_t>(3 * i)] - red;
        const int dg = palette_[static_cast<size_t>(3 * i + 1)] - green;
        const int db = palette_[static_cast<size_t>(3 * i + 2)] - blue;
        const int64_t distance = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    nearest_.emplace(key, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
}

}  // namespace tovrel
