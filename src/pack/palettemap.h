// Colours back to palette indices: an opaque colour to the lowest index of
// that colour in the sprite's palette; a fully transparent pixel to index 0
// (the background); a black pixel with the alpha that the transparency table
// gives a special index (the PNG export's shadows) to the lowest such index.
// On request, a colour that matches nothing takes the nearest palette colour.
//
// A picture is read as the colours it shows, through its own palette when
// it has one: an indexed picture whose colours are the sprite's at every
// index it uses keeps its indices as they stand (colours repeated in the
// palette, and the special indices that look alike, stay exact); one whose
// palette a program rewrote (reordered, cut to the colours used) is mapped
// colour by colour, each of its palette entries once, and an entry whose
// colour the sprite has at that very index (an index of 8 or more) keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/spritealpha.h"
#include "pack/picture.h"

namespace tovrel {

class TPaletteMap {
public:
    TPaletteMap(const std::array<uint8_t, 768>& palette, const TSpriteAlpha& alpha);

    // The index of a pixel, or nothing when no index has it.
    std::optional<uint8_t> Exact(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) const;
    // Whether the sprite's index shows that pixel: its palette colour,
    // opaque; for index 0 any fully transparent pixel; for a special index
    // the black (any colour at alpha 0) with the alpha its table gives.
    bool Shows(uint8_t index, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) const;
    // The index whose colour is nearest (by the sum of squared differences of
    // red, green and blue; the lowest index of those as near). A look-up
    // weighs only the few indices that can be nearest in the colour's part of
    // the colour cube; recent colours are remembered.
    uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue);

private:
    std::array<uint8_t, 768> palette_;
    static constexpr int kCellShift = 4;  // cells of 16 x 16 x 16 colours
    static constexpr size_t kCellsPerSide = 256 >> kCellShift;
    static constexpr size_t kCells = kCellsPerSide * kCellsPerSide * kCellsPerSide;
    void MakeCells();
    // For Nearest, made at its first look-up: each cell's candidates are
    // cellIndices_[cellStarts_[cell] .. cellStarts_[cell + 1]).
    std::vector<int32_t> cellStarts_;
    std::vector<uint8_t> cellIndices_;
    TSpriteAlpha alpha_;
    std::unordered_map<uint32_t, uint8_t> opaque_;       // colour -> lowest index
    std::array<std::optional<uint8_t>, 256> shadows_{};  // alpha of a black pixel -> lowest special index
    // Colours already looked up, by a hash of the colour: a bounded cache
    // (a picture may hold millions of colours), made at the first look-up.
    std::vector<uint32_t> nearestKeys_;  // the colour + 1; 0 for none
    std::vector<uint8_t> nearest_;
};

// A pixel whose colour the sprite's palette does not hold (without --nearest).
class EColourNotHeld : public Exception {
public:
    EColourNotHeld(int64_t x, int64_t y, std::string colour)
        : Exception("the pixel at " + std::to_string(x) + ", " + std::to_string(y) + " has the colour " + colour),
          X(x), Y(y), Colour(std::move(colour)) {}
    int64_t X;
    int64_t Y;
    std::string Colour;  // #rrggbb, or #rrggbbaa when not opaque
};

// Reads a picture as the sprite's indices, rows from the top, one byte a
// pixel: no other copy of the picture is held. begin sees the picture's head
// first (to check its size, or take its palette) and gives the map to use.
class TIndexingSink : public TPictureSink {
public:
    using BeginFn = std::function<TPaletteMap&(const TPictureHead&)>;
    TIndexingSink(BeginFn begin, bool nearest) : begin_(std::move(begin)), nearest_(nearest) {}

    void Begin(const TPictureHead& head) override;
    void Pixels(int32_t y, int32_t first, int32_t step, std::span<const uint8_t> pixels) override;
    // After the picture is read: the indices. Raises EColourNotHeld.
    std::vector<uint8_t> Finish();

    int64_t NearestPixels() const { return nearestPixels_; }
    bool PaletteRewritten() const { return rewritten_; }

private:
    uint8_t IndexOf(const uint8_t* rgba, int64_t x, int64_t y);

    BeginFn begin_;
    bool nearest_;
    TPaletteMap* colours_ = nullptr;
    TPictureHead head_;
    std::vector<uint8_t> indices_;
    std::array<int64_t, 256> counts_{};  // of an indexed picture: pixels of each of its indices
    int64_t nearestPixels_ = 0;
    bool rewritten_ = false;
    uint32_t lastColour_ = 0;  // the last colour looked up, and its index
    int lastIndex_ = -1;
};

}  // namespace tovrel
