// Feeds arbitrary bytes to the picture readers of the way back (BMP, PNG)
// and what they read to the LOD image of pack-image.
#include <cstdint>
#include <span>

#include "pack/imagepacker.h"
#include "pack/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const tovrel::TPicture picture = tovrel::ReadPicture(std::span<const uint8_t>(data, size));
        (void)tovrel::LodImageOf(picture);
    } catch (const tovrel::EPictureInvalid&) {
    }
    return 0;
}
