// pack-def: the frames an export wrote for one sprite (BMP or PNG pictures,
// edited or not) back into a DEF sprite. The sprite manifest, when there is
// one, gives the structure: groups, frame names and order, the words the
// reader does not interpret, each frame's encoding and rectangle, and the
// palette. Without it, every picture of the folder is a frame of one group,
// in the order of the file names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrel {

struct TDefPackOptions {
    // Every frame in this encoding (0 to 3), not the manifest's nor the
    // smallest. With a manifest, a frame it cannot hold is an error; without
    // one, the frame takes the next lower encoding that holds it.
    std::optional<int32_t> Encoding;
    // A colour the palette does not hold takes the nearest palette colour,
    // instead of being an error.
    bool Nearest = false;
    // A frame whose picture is not the full size of its manifest (or,
    // without one, of the first frame) is stored at its new size with a
    // note, instead of being an error.
    bool AnySize = false;
};

struct TDefPackResult {
    bool Manifest = false;     // the structure came from a manifest
    int64_t Groups = 0;
    int64_t Frames = 0;
    int64_t StoredFrames = 0;  // frames with data of their own; the others share an identical frame's
    int64_t NearestPixels = 0; // pixels that took the nearest colour (--nearest)
    int64_t Bytes = 0;
    // What was done differently from the manifest: rectangles that no longer
    // hold a frame's pixels, encodings that could not hold a frame.
    std::vector<std::string> Notes;
    // The files it was made of: its manifest, when it has one, and every
    // frame's picture, as read.
    std::vector<std::string> Inputs;
};

// The sprite's bytes. source: a sprite's folder of frames (with its
// sprite.json or without), or the path of a manifest. Raises EPackError
// naming the file, frame, pixel or key and what to do.
std::vector<uint8_t> BuildDef(const std::string& source, const TDefPackOptions& options, TDefPackResult& result);

// BuildDef, written to out (beside it first, moved over it when whole).
TDefPackResult PackDef(const std::string& source, const std::string& out, const TDefPackOptions& options);

}  // namespace tovrel
