// A DEF sprite decoded as the exports draw it: its palette, its groups and
// frames with their names, full sizes, margins and encodings, and each
// frame's pixels as the palette indices of the whole full-size frame, exactly
// those of the BMP file the export writes for it (index 0 around the
// picture, the picture clipped to the full size).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tovrel {

struct Rgb {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
};

struct SpriteFrame {
    int32_t Index = 0;     // flat number, counting the frames of all groups in order
    std::string Name;      // the stored bytes up to the first zero (Windows-1252)
    std::string NameText;  // the same in UTF-8
    int32_t Encoding = 0;  // 0 to 3
    int32_t FullWidth = 0;
    int32_t FullHeight = 0;
    int32_t Left = 0;      // where the stored picture lies in the full frame
    int32_t Top = 0;
    int32_t Width = 0;     // the stored picture
    int32_t Height = 0;
};

struct SpriteGroup {
    int32_t Number = 0;  // the word its record starts with
    std::vector<SpriteFrame> Frames;
};

class Sprite {
public:
    // Reads the container and every frame header. Raises SpriteError with
    // the explanation the export gives ("Def file is invalid", ...), also
    // when drawing every frame would pass the export's output limit.
    explicit Sprite(std::vector<uint8_t> bytes);
    ~Sprite();
    Sprite(Sprite&&) noexcept;
    Sprite& operator=(Sprite&&) noexcept;

    // The 256 colours of the BMP files.
    const std::array<Rgb, 256>& Palette() const;
    const std::vector<SpriteGroup>& Groups() const;
    int32_t FramesCount() const;
    const SpriteFrame& Frame(int32_t index) const;

    // Draws frame index into pixels: FullHeight rows of FullWidth palette
    // indices, top row first, no padding (pixels must hold exactly that).
    // Raises SpriteError as the export would for this frame.
    void Draw(int32_t index, std::span<uint8_t> pixels);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovrel
