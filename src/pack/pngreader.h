// PNG files as paint programs write them: indexed (1, 2, 4 or 8 bits),
// RGB, RGBA, grey and grey with alpha, 8 bits a sample, not interlaced.
// Chunks are checked against their CRC; the image data are inflated through
// the project's zlib wrapper.
#pragma once

#include <cstdint>
#include <span>

#include "pack/picture.h"

namespace tovrel {

// Raises EPictureInvalid.
TPicture ReadPng(std::span<const uint8_t> file);

// Whether the file starts with the PNG signature.
bool IsPng(std::span<const uint8_t> file);

}  // namespace tovrel
