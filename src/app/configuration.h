// The configuration file "Tovrel.ini" and the scan of the lists folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/programstate.h"

namespace tovrel {

// Opened by this bare name, so it is looked for in the current folder.
inline constexpr const char* kConfigFileName = "Tovrel.ini";
inline constexpr const char* kOptionsSection = "options";
// The output keys: "format" bmp (the default) or png; "sheets" 0 (the
// default) or 1; "alpha" the sprites' transparency in PNG files.
inline constexpr const char* kFormatKey = "format";
inline constexpr const char* kSheetsKey = "sheets";
// "manifest" 1: a sprite manifest (sprite.json) in each sprite's folder of
// frames, for packing it back; 0 (the default): none.
inline constexpr const char* kManifestKey = "manifest";
// "previews" 1: an animated preview of each group beside each sprite's
// folder; 0 (the default): none. "frametime": how long a preview shows each
// frame, 10 to 10000 milliseconds (default 100).
inline constexpr const char* kPreviewsKey = "previews";
inline constexpr const char* kFrameTimeKey = "frametime";

// A frame time as the key "frametime" takes it: decimal digits only (leading
// zeros allowed), 10 to 10000; none for anything else.
std::optional<int32_t> ParseFrameTime(std::string_view text);
// What the key allows, for messages.
std::string FrameTimeChoices();
// "gallery" 1: a gallery page (index.html) in the output root after each
// run; 0 (the default): none.
inline constexpr const char* kGalleryKey = "gallery";

// Most list files offered. A list's position n is its ListNumber and its
// drop-down entry is 4 + n, kept in 16 bits: so n stays below 65532, which
// also keeps it clear of the whole-archive markers 65534 and 65535.
inline constexpr size_t kMaxListFileNames = 65536 - 4;

// Sets ConfigOk, the six configuration values and ListFileNames from
// "Tovrel.ini". ExeFolder must be set. Never raises for a missing or
// unreadable file: ConfigOk says so.
void LoadConfiguration(ProgramState& state);

// Appends to ListFileNames the names in ListsDir matching "*.*ll" (files and
// folders alike, any letter case), in the order the OS lists them.
void ScanListsDir(ProgramState& state);

}  // namespace tovrel
