// BMP files as paint programs write them: an information header of 12, 40
// or more bytes (the later ones with their colour masks); 1, 4 or 8 bits a
// pixel with a palette, uncompressed or (8 bits) RLE8; 16, 24 and 32 bits a
// pixel of colours, with the default masks or their own (BI_BITFIELDS). The
// fourth byte of 32 bits (or the alpha mask) is alpha only where some pixel
// has a value there: many programs leave it 0 in opaque pictures. Rows
// bottom-up, or top-down for a negative height.
#pragma once

#include <cstdint>
#include <span>

#include "pack/picture.h"

namespace tovrel {

// Raises EPictureInvalid.
void ReadBmp(std::span<const uint8_t> file, TPictureSink& sink);

}  // namespace tovrel
