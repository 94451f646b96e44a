// Feeds arbitrary bytes to the picture readers of the way back (BMP, PNG):
// what they read goes to the LOD image of pack-image, and again, row by row,
// to the palette indices of pack-def (against a fixed palette; a colour it
// does not hold is the error it is without --nearest, whose look-up
// tests/palettemap_test.cpp checks against a search of the whole palette).
#include <cstdint>
#include <span>

#include "common/spritealpha.h"
#include "pack/imagepacker.h"
#include "pack/palettemap.h"
#include "pack/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    try {
        const tovrel::TPicture picture = tovrel::ReadPicture(file);
        (void)tovrel::LodImageOf(picture);
    } catch (const tovrel::EPictureInvalid&) {
    }
    std::array<uint8_t, 768> palette{};
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 7);
    tovrel::TPaletteMap colours(palette, tovrel::DefaultSpriteAlpha());
    tovrel::TIndexingSink sink([&](const tovrel::TPictureHead&) -> tovrel::TPaletteMap& { return colours; }, false);
    try {
        tovrel::ReadPicture(file, sink);
        (void)sink.Finish();
    } catch (const tovrel::EPictureInvalid&) {
    } catch (const tovrel::EColourNotHeld&) {
    }
    return 0;
}
