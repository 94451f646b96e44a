// LOD images (the entries of the bitmap archive) to bitmaps.
// An image is a 12-byte head (pixel size, width, height), its pixel rows from
// the top and, for 8-bit images, a palette of 256 red-green-blue triplets.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "common/bytearray.h"

namespace tovrel {

class TBitmap;

// What an image's 12-byte head says, checked against the length of its data
// as the converters check it, without its pixels: raises as they do.
struct TLodImageShape {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bits = 8;  // 8 (with a palette) or 24
};
TLodImageShape LodImageShape(std::span<const uint8_t> head, int64_t length);

// Converts LOD image bytes into the given bitmap. An image that does not hold
// what its head promises raises EInvalidImage, before the bitmap is touched.
void ImageToBitmap(const TByteDynArray& image, TBitmap& bitmap);
// Converts LOD image bytes into a new bitmap that the caller owns.
std::unique_ptr<TBitmap> ImageToBitmap(const TByteDynArray& image);

}  // namespace tovrel
