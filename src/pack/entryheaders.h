// What info tells of a sprite or an image, read from the start of its
// contents and no further than the answer needs: an image's 12-byte head; a
// sprite's header, group tables and the 32 bytes of each frame header, the
// bytes between frame headers passed through a block at a time. An entry
// claiming 900 MiB whose headers lie in its first kilobytes costs those.
#pragma once

#include <string>

#include "def/spritemanifest.h"
#include "lod/lodimage.h"

namespace tovrel {

class TEntryStream;

// Sprites with more groups or frames than this are not described (the
// manifest's own limit); refused before their tables are read.
inline constexpr int64_t kMaxDescribedFrames = kMaxManifestFrames;

// The sprite's description (as DescribeSprite gives it). Raises EPackError
// for the stream or too many frames, and the sprite reader's errors.
TSpriteManifest DescribeSpriteHeaders(TEntryStream& stream, const std::string& name);

// The image's size and depth (as LodImageShape gives them).
TLodImageShape ReadImageShape(TEntryStream& stream);

}  // namespace tovrel
