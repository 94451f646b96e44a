// The way back, as tovrel-cli's pack subcommands do it: frames into a DEF
// sprite, a picture into a LOD image, files into a LOD archive. Every result
// holds the notes the command line prints (what was written, what was done
// differently); failures raise PackError with its explanation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrel {

struct SpritePackOptions {
    std::optional<int32_t> Encoding;  // every frame in this encoding, 0 to 3 (--encoding)
    bool Nearest = false;             // colours off the palette take the nearest (--nearest)
    bool AnySize = false;             // frames of another full size are kept so (--any-size)
};

struct SpritePackResult {
    bool Manifest = false;  // the structure came from a sprite.json
    int64_t Groups = 0;
    int64_t Frames = 0;
    int64_t StoredFrames = 0;
    int64_t NearestPixels = 0;
    int64_t Bytes = 0;
    std::vector<std::string> Notes;
};

// source: a sprite's folder of frames, or its sprite.json; out: the DEF file.
SpritePackResult PackSprite(const std::string& source, const std::string& out, const SpritePackOptions& options);

struct ImagePackResult {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bits = 0;  // 8 or 24
    std::vector<std::string> Notes;
};

// source: a BMP or PNG picture; out: the LOD image.
ImagePackResult PackLodImage(const std::string& source, const std::string& out);

struct ArchivePackOptions {
    bool Store = false;  // every entry stored as it is (--store)
};

struct ArchiveUpdate {
    std::vector<std::string> Add;      // files whose name the archive does not hold yet
    std::vector<std::string> Replace;  // files whose name it holds
    std::vector<std::string> Remove;   // names of entries to leave out
};

struct ArchivePackResult {
    int64_t Entries = 0;
    int64_t Compressed = 0;
    int64_t Stored = 0;
    int64_t Copied = 0;
    int64_t Removed = 0;
    int64_t Bytes = 0;
    std::vector<std::string> Notes;
};

// Every file directly in folder into a new archive out.
ArchivePackResult PackArchive(const std::string& folder, const std::string& out, const ArchivePackOptions& options);
// The archive rewritten with the changes (beside it first, moved over it when whole).
ArchivePackResult UpdateArchive(const std::string& archive, const ArchiveUpdate& update,
                                const ArchivePackOptions& options);

}  // namespace tovrel
