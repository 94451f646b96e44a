// Pictures back to LOD images, the inverse of their conversion to bitmaps:
// an indexed picture becomes an 8-bit image with its palette, a picture of
// colours a 24-bit image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/picture.h"

namespace tovrel {

// The LOD image of a picture: the 12-byte head (pixel size, width, height),
// the rows from the top and, for 8 bits, the 256 colours. A picture with
// transparent pixels raises EPictureInvalid: a LOD image has none.
std::vector<uint8_t> LodImageOf(const TPicture& picture);

struct TImagePackResult {
    int32_t Width = 0;
    int32_t Height = 0;
    int Bits = 0;  // 8 or 24
};

// Reads the BMP or PNG file source and writes its LOD image to out (beside
// it first, moved over it when whole). Raises EPackError.
TImagePackResult PackImage(const std::string& source, const std::string& out);

}  // namespace tovrel
