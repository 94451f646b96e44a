/*
 * Turns the pixels of a decoded picture into indices of a sprite's palette. The sink asks its
 * callback for the colour map, then takes the pixels: colours are mapped as they arrive, while the
 * indices of an indexed picture are stored raw and counted. The last step compares the counted
 * indices with the map and either hands the buffer over untouched or rewrites it through a table
 * of 256 entries. Begin, Pixels and Finish must run in that order, since Begin sets the map
 * pointer and the buffer that the other two use.
 */
#include "pack/palettemap.h"

#include <algorithm>
#include <limits>

namespace tovrel {
namespace {

constexpr size_t kSpecials = kSpriteSpecialColours;

// Gives 0xRRGGBB with a zero top byte, so key + 1 in Nearest cannot wrap round to 0, its mark for
// an empty slot.
uint32_t Key(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }

// p must point to four bytes when alpha is true, else three. Bytes 255, 128, 0 give "#ff8000".
std::string ColourText(const uint8_t* p, bool alpha) {
    static const char kHex[] = "0123456789abcdef";
    std::string text = "#";
    for (int c = 0; c < (alpha ? 4 : 3); ++c) {
        text += kHex[p[c] >> 4];
        text += kHex[p[c] & 15];
    }
    return text;
}

}  // namespace

TPaletteMap::TPaletteMap(const std::array<uint8_t, 768>& palette, const TSpriteAlpha& alpha)
    : palette_(palette), alpha_(alpha) {
    // Runs downwards so that a lower index overwrites a higher one of the same colour: with one
    // colour at 12 and 40, 12 stays.
    for (int i = 255; i >= 0; --i) opaque_[Key(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2])] = static_cast<uint8_t>(i);
    // The same downward order leaves the lowest index for each alpha; entries that hold no alpha
    // are passed over.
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
    // Empty when no special index has this alpha, which callers take as no match. An opaque black
    // gets here only when the palette holds no black.
    if (red == 0 && green == 0 && blue == 0) return shadows_[alpha];
    return std::nullopt;
}

bool TPaletteMap::Shows(uint8_t index, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) const {
    const uint8_t* own = palette_.data() + 3 * index;
    if (alpha == 255 && own[0] == red && own[1] == green && own[2] == blue) return true;
    if (alpha == 0 && index == 0) return true;
    // The range test comes first so that alpha_ is not read for an ordinary index.
    if (index >= kSpecials || !alpha_[index] || *alpha_[index] != alpha) return false;
    return alpha == 0 || (red == 0 && green == 0 && blue == 0);
}

// Splits the colour cube into cells and keeps, for each, the indices that
// can be nearest to some colour inside it: those whose least distance to the
// cell is no more than the smallest greatest distance any index has to it.
// Of indices of one colour only the lowest is kept (it wins their ties).
void TPaletteMap::MakeCells() {
    std::array<bool, 256> repeated{};
    for (size_t i = 0; i < 256; ++i)
        for (size_t j = 0; j < i && !repeated[i]; ++j)
            repeated[i] = std::equal(palette_.begin() + 3 * j, palette_.begin() + 3 * j + 3, palette_.begin() + 3 * i);
    constexpr int32_t kSide = 1 << kCellShift;
    cellStarts_.reserve(kCells + 1);
    std::array<int32_t, 256> least{};
    for (size_t cell = 0; cell < kCells; ++cell) {
        cellStarts_.push_back(static_cast<int32_t>(cellIndices_.size()));
        const std::array<int32_t, 3> low = {static_cast<int32_t>(cell / (kCellsPerSide * kCellsPerSide)) * kSide,
                                            static_cast<int32_t>(cell / kCellsPerSide % kCellsPerSide) * kSide,
                                            static_cast<int32_t>(cell % kCellsPerSide) * kSide};
        int32_t bound = std::numeric_limits<int32_t>::max();
        for (size_t i = 0; i < 256; ++i) {
            int32_t nearest = 0, farthest = 0;
            for (size_t c = 0; c < 3; ++c) {
                const int32_t v = palette_[3 * i + c], lo = low[c], hi = low[c] + kSide - 1;
                // One channel's share: in a cell spanning 0 to 15, v = 20 has in = 5 and out = 20,
                // adding 25 to nearest and 400 to farthest. A v inside the span adds nothing to
                // nearest.
                const int32_t in = v < lo ? lo - v : v > hi ? v - hi : 0;
                const int32_t out = std::max(v - lo, hi - v);
                nearest += in * in;
                farthest += out * out;
            }
            least[i] = nearest;
            if (!repeated[i]) bound = std::min(bound, farthest);
        }
        // Needs its own pass, as bound is final only after all indices are weighed. An index
        // exactly at the bound is kept, because it may tie and win by being lower.
        for (size_t i = 0; i < 256; ++i)
            if (!repeated[i] && least[i] <= bound) cellIndices_.push_back(static_cast<uint8_t>(i));
    }
    // The closing entry gives the last cell an end to read at cell + 1, like the others.
    cellStarts_.push_back(static_cast<int32_t>(cellIndices_.size()));
}

uint8_t TPaletteMap::Nearest(uint8_t red, uint8_t green, uint8_t blue) {
    constexpr int kCacheBits = 16;
    const uint32_t key = Key(red, green, blue);
    if (nearest_.empty()) {
        nearestKeys_.assign(size_t{1} << kCacheBits, 0);
        nearest_.assign(size_t{1} << kCacheBits, 0);
    }
    // The product wraps at 32 bits and its top 16 bits pick one of 65,536 slots. Colours sharing a
    // slot replace one another, so the stored key is compared before its answer is used.
    const size_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    if (nearestKeys_[slot] == key + 1) return nearest_[slot];
    if (cellStarts_.empty()) MakeCells();
    // Must number cells as MakeCells does, red first and blue last: the colour 32, 16, 5 lies in
    // cell 2 * 256 + 1 * 16 + 0 = 528.
    const size_t cell = (size_t{red} >> kCellShift) * kCellsPerSide * kCellsPerSide +
                        (size_t{green} >> kCellShift) * kCellsPerSide + (size_t{blue} >> kCellShift);
    int32_t bestDistance = std::numeric_limits<int32_t>::max();
    int best = 0;
    // The list is never empty: the index that set the cell's bound is itself no farther than that
    // bound.
    for (int32_t k = cellStarts_[cell]; k < cellStarts_[cell + 1]; ++k) {
        const uint8_t i = cellIndices_[static_cast<size_t>(k)];
        const int32_t dr = palette_[3 * size_t{i}] - red;
        const int32_t dg = palette_[3 * size_t{i} + 1] - green;
        const int32_t db = palette_[3 * size_t{i} + 2] - blue;
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance || (distance == bestDistance && i < best)) {
            best = i;
            bestDistance = distance;
        }
    }
    nearestKeys_[slot] = key + 1;
    nearest_[slot] = static_cast<uint8_t>(best);
    return static_cast<uint8_t>(best);
}

// The callback runs before the buffer is allocated, so it can refuse a size by raising. The map is
// held by address and must outlive the calls to Pixels and Finish.
void TIndexingSink::Begin(const TPictureHead& head) {
    colours_ = &begin_(head);
    head_ = head;
    indices_.assign(static_cast<size_t>(int64_t{head.Width} * head.Height), 0);
}

// The nearest colour is chosen by red, green and blue alone; alpha plays no part in it. Pixels
// watches nearestPixels_ to learn which way the index was found.
uint8_t TIndexingSink::IndexOf(const uint8_t* rgba, int64_t x, int64_t y) {
    if (const std::optional<uint8_t> index = colours_->Exact(rgba[0], rgba[1], rgba[2], rgba[3])) return *index;
    if (!nearest_) throw EColourNotHeld(x, y, ColourText(rgba, rgba[3] != 255));
    ++nearestPixels_;
    return colours_->Nearest(rgba[0], rgba[1], rgba[2]);
}

void TIndexingSink::Pixels(int32_t y, int32_t first, int32_t step, std::span<const uint8_t> pixels) {
    uint8_t* row = indices_.data() + int64_t{y} * head_.Width;
    int64_t x = first;
    if (head_.Kind == TPictureKind::Indexed) {
        // Kept as they stand until the whole picture shows whether its palette is the sprite's.
        for (uint8_t index : pixels) {
            row[x] = index;
            ++counts_[index];
            x += step;
        }
        return;
    }
    for (size_t i = 0; i < pixels.size(); i += 4, x += step) {
        const uint8_t* p = pixels.data() + i;
        const uint32_t colour = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
        // The test for -1 matters at the first pixel: a transparent black equals the initial
        // lastColour_ of 0 and would otherwise be taken as already looked up.
        if (lastIndex_ < 0 || colour != lastColour_) {
            const int64_t before = nearestPixels_;
            const uint8_t index = IndexOf(p, x, y);
            // A colour that took the nearest is counted at each pixel: not kept as the last one.
            lastIndex_ = nearestPixels_ == before ? index : -1;
            lastColour_ = colour;
            row[x] = index;
            continue;
        }
        row[x] = static_cast<uint8_t>(lastIndex_);
    }
}

std::vector<uint8_t> TIndexingSink::Finish() {
    // These pixels were mapped on arrival. The buffer is moved out, so the result can be taken
    // once.
    if (head_.Kind != TPictureKind::Indexed) return std::move(indices_);
    // The colour each of the picture's indices shows, through its own palette.
    auto colour = [&](int p) {
        const uint8_t* c = head_.Palette.data() + 3 * p;
        return std::array<uint8_t, 4>{c[0], c[1], c[2], head_.PaletteAlpha[static_cast<size_t>(p)]};
    };
    rewritten_ = false;
    for (int p = 0; p < 256; ++p) {
        const auto c = colour(p);
        // An index no pixel uses cannot cause a rewrite, whatever colour its entry has.
        if (counts_[static_cast<size_t>(p)] > 0 && !colours_->Shows(static_cast<uint8_t>(p), c[0], c[1], c[2], c[3]))
            rewritten_ = true;
    }
    if (!rewritten_) return std::move(indices_);
    std::array<uint8_t, 256> to{};
    for (int p = 0; p < 256; ++p) {
        if (counts_[static_cast<size_t>(p)] == 0) continue;
        const auto c = colour(p);
        // Special indices skip this shortcut and go through Exact, which settles look-alikes on
        // the lowest index.
        if (p >= static_cast<int>(kSpecials) && colours_->Shows(static_cast<uint8_t>(p), c[0], c[1], c[2], c[3])) {
            to[static_cast<size_t>(p)] = static_cast<uint8_t>(p);
        } else if (const std::optional<uint8_t> index = colours_->Exact(c[0], c[1], c[2], c[3])) {
            to[static_cast<size_t>(p)] = *index;
        } else if (nearest_) {
            to[static_cast<size_t>(p)] = colours_->Nearest(c[0], c[1], c[2]);
            nearestPixels_ += counts_[static_cast<size_t>(p)];
        } else {
            // The first pixel of that index, for the message.
            const auto at = std::find(indices_.begin(), indices_.end(), static_cast<uint8_t>(p)) - indices_.begin();
            throw EColourNotHeld(at % head_.Width, at / head_.Width, ColourText(c.data(), c[3] != 255));
        }
    }
    // Unused indices keep 0 in the table, but no pixel looks them up.
    for (uint8_t& index : indices_) index = to[index];
    return std::move(indices_);
}

}  // namespace tovrel
