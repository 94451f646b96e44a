// Layout of a DEF sprite: the header with its palette, the group records with
// their name and offset tables, and the frame header. Shared by the wrapper,
// the frame decoder and the sprite writer.
#pragma once

#include <cstdint>

namespace tovrel::defformat {

// Sprite header: three words not read, the group count, then 256 RGB triplets.
inline constexpr int64_t kGroupCountOffset = 12;
inline constexpr int64_t kPaletteOffset = 16;
inline constexpr int64_t kPaletteSize = 768;
inline constexpr int64_t kHeaderSize = kPaletteOffset + kPaletteSize;  // 784: the first group record

// Group record: a word not read, the frame count, two words not read, then the
// frames' 13-byte names and their 32-bit offsets from the start of the file.
inline constexpr int64_t kGroupRecordSize = 16;
inline constexpr int64_t kGroupFrameCountOffset = 4;
inline constexpr int64_t kFrameNameSize = 13;
inline constexpr int64_t kFrameOffsetSize = 4;

// Frame header (32 bytes; encoding 1 also knows a 16-byte form).
inline constexpr int64_t kFrameEncodingOffset = 4;
inline constexpr int64_t kFrameFullWidthOffset = 8;
inline constexpr int64_t kFrameFullHeightOffset = 12;
inline constexpr int64_t kFrameWidthOffset = 16;
inline constexpr int64_t kFrameHeightOffset = 20;
inline constexpr int64_t kFrameLeftMarginOffset = 24;
inline constexpr int64_t kFrameTopMarginOffset = 28;
inline constexpr int64_t kFrameHeaderSize = 32;
inline constexpr int64_t kShortFrameHeaderSize = 16;

// Encodings 2 and 3: one segment byte holds the code (top 3 bits) and count - 1
// (low 5 bits); code 7 is a literal run, codes 0 to 6 fill runs of that value.
inline constexpr int32_t kSmallLiteralCode = 7;
inline constexpr int32_t kSmallMaxCount = 32;
// Encoding 1: a code byte and a count - 1 byte; code 255 is a literal run.
inline constexpr int32_t kLiteralCode = 255;
inline constexpr int32_t kMaxCount = 256;
// Encoding 3 cuts the frame's pixels into blocks of this many.
inline constexpr int32_t kBlockWidth = 32;

}  // namespace tovrel::defformat
