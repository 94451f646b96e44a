// BMP files as paint programs write them: an information header of 12, 40
// or more bytes; 1, 4 or 8 bits a pixel with a palette, uncompressed or (8
// bits) RLE8; 24 bits a pixel; rows bottom-up, or top-down for a negative
// height.
#pragma once

#include <cstdint>
#include <span>

#include "pack/picture.h"

namespace tovrel {

// Raises EPictureInvalid.
TPicture ReadBmp(std::span<const uint8_t> file);

}  // namespace tovrel
