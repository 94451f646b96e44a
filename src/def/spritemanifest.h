// The sprite manifest: one small JSON file per exported sprite that holds
// what its frames' pictures alone do not, so that the sprite can be packed
// back: the words of the header and of the group records that the reader
// does not interpret (kept as read), the groups and their numbers, the frames
// in order with their names, files, encodings, full sizes and rectangles,
// the palette, and the transparency its PNG frames were written with.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "common/spritealpha.h"

namespace tovrel {

class TKvDefWrapper;

// The manifest's file name, in the sprite's folder of frames.
inline constexpr const char* kSpriteManifestName = "sprite.json";
// The manifests read are refused past this length, and past these counts.
inline constexpr int64_t kMaxManifestBytes = int64_t{16} << 20;
inline constexpr int64_t kMaxManifestFrames = int64_t{1} << 16;

struct TManifestFrame {
    std::string Name;       // as stored: at most 13 bytes
    std::string File;       // its picture, relative to the sprite's folder; empty when none was written
    int32_t Encoding = 1;   // 0 to 3
    int32_t FullWidth = 0;
    int32_t FullHeight = 0;
    int32_t Width = 0;      // the stored rectangle, as drawing reads it
    int32_t Height = 0;
    int32_t LeftMargin = 0;
    int32_t TopMargin = 0;
    bool ShortHeader = false;  // encoding 1 with the 16-byte header
    int32_t DataSize = 0;      // the frame's first word, as read (the length of its data, by common use)
    int32_t SharesDataOf = -1; // the first earlier frame (flat number) whose data it shares; -1 for none

    bool operator==(const TManifestFrame&) const = default;
};

struct TManifestGroup {
    int32_t Number = 0;                 // the record's first word
    std::array<int32_t, 2> Words{};     // its third and fourth words, not interpreted
    std::vector<TManifestFrame> Frames;

    bool operator==(const TManifestGroup&) const = default;
};

struct TSpriteManifest {
    std::string Sprite;                  // the archive entry's name
    std::array<int32_t, 3> Header{};     // the file's first three words (type, width, height by common use)
    std::array<uint8_t, 768> Palette{};  // 256 red, green, blue triplets
    std::string Format;                  // "bmp" or "png": the frames' files; empty when none were written
    TSpriteAlpha Alpha = DefaultSpriteAlpha();  // what indices 0 to 7 look like in PNG frames
    std::vector<TManifestGroup> Groups;

    int64_t FramesCount() const;
    bool operator==(const TSpriteManifest&) const = default;
};

// A manifest that cannot be read; the message names the key and what it must be.
class EManifestInvalid : public Exception {
public:
    using Exception::Exception;
};

// What the sprite holds (files and format left empty). Raises as reading
// its frames' headers does (EDefInvalid, EAssertionFailed).
TSpriteManifest DescribeSprite(TKvDefWrapper& sprite, const std::string& name);
// The same where the sprite's bytes are held only in part: sprite holds its
// header and tables, and frameBytes(offset) gives the bytes from a frame's
// offset on (its header, at least), or none when the sprite has none there.
using TFrameBytes = std::function<std::span<const uint8_t>(int64_t offset)>;
TSpriteManifest DescribeSprite(TKvDefWrapper& sprite, const std::string& name, const TFrameBytes& frameBytes);

// The manifest as JSON text, one key a line. Names (the sprite's, the
// frames' and their files') are written in the Windows-1252 characters their
// bytes stand for; one that is not plain ASCII also gets its exact bytes in
// hex under the same key + "Bytes" ("name" and "nameBytes").
std::string SpriteManifestJson(const TSpriteManifest& manifest);

// Reads a manifest; raises EManifestInvalid, naming the key, for a key given
// twice in one object, a value of the wrong kind or a name holding a zero.
// A name is taken from its "Bytes" key when that is there (both must agree),
// otherwise as the Windows-1252 bytes of its characters. Values are checked against what
// a sprite can hold (names of 13 bytes, sizes within the decoder's limits),
// so that a manifest read here always describes a sprite that can be written.
TSpriteManifest ParseSpriteManifest(std::span<const uint8_t> text);

// "0,64,0,0,128,0,64,128": the transparency table as the key "alpha" writes it.
std::string SpriteAlphaText(const TSpriteAlpha& alpha);

}  // namespace tovrel
