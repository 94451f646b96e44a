// What a run's outputs are: the root they lie below, the file format, and
// which files beside the frames each sprite gets. Fixed for a run.
#pragma once

#include <cstdint>
#include <string>

#include "common/spritealpha.h"
#include "output/outputformat.h"

namespace tovrel {

// How long a preview shows each frame, in milliseconds: the default and the
// values allowed.
inline constexpr int32_t kDefaultFrameTime = 100;
inline constexpr int32_t kMinFrameTime = 10;
inline constexpr int32_t kMaxFrameTime = 10000;

struct OutputSettings {
    std::string ExeFolder;  // the output root, ending in "\"
    // The output: file format, a sheet per sprite beside its folder of
    // frames, and the transparency of the sprites' special colours in PNG files.
    OutputFormat Format = OutputFormat::Bmp;
    bool Sheets = false;
    // A manifest (what the frames' pictures do not hold) in each sprite's
    // folder of frames, so that the sprite can be packed back.
    bool Manifest = false;
    // An animated preview of each group of each sprite with a folder of its
    // own, beside the folder, each frame shown FrameTime milliseconds.
    bool Previews = false;
    int32_t FrameTime = kDefaultFrameTime;
    // A gallery page (index.html) in the output root after each run.
    bool Gallery = false;
    // PNG files encoded on a second thread while the job goes on; the files,
    // their order and every message are those of one thread (false: one
    // thread does it all, as the tests compare).
    bool EncodeAhead = true;
    TSpriteAlpha Alpha = DefaultSpriteAlpha();
};

}  // namespace tovrel
