// PNG files as paint programs write them: every colour type at every depth
// PNG defines (indexed 1 to 8 bits, grey 1 to 16, the others 8 and 16),
// interlaced (Adam7) or not. Samples of 16 bits are read when each is an
// 8-bit value scaled (its high byte equals its low byte), which is what a
// program writes when it widens an 8-bit picture; others are refused. Grey
// of fewer than 8 bits is scaled to 0..255. Chunks are checked against their
// CRC; the image data are inflated through the project's zlib wrapper, a row
// at a time.
#pragma once

#include <cstdint>
#include <span>

#include "pack/picture.h"

namespace tovrel {

// Raises EPictureInvalid.
void ReadPng(std::span<const uint8_t> file, TPictureSink& sink);

// Whether the file starts with the PNG signature.
bool IsPng(std::span<const uint8_t> file);

}  // namespace tovrel
