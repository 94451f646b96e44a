// Writing an encoded image's bytes as a file, the way TBitmap::SaveToFile
// writes its BMP: one write, replacing a file of that name, and the same error.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"

namespace tovrel {

// Writes the pieces one after the other into a file just opened for writing
// at path, ends the file after them (cutting off what it held beyond) and
// closes it. A file not written whole is removed, so that no damaged file is
// left behind; false then, with the last OS error saying why.
bool WriteWholeOrRemove(platform::FileHandle& file, const std::string& path,
                        std::span<const platform::WritePiece> pieces);

// Creates the file (an existing one is replaced) and writes the bytes; raises
// EFCreateError ("Cannot create file "%s". %s" with the full path and the OS's
// text) when the file cannot be created or written; a file that could not be
// written whole is removed. The folder must exist.
void SaveBytesToFile(const std::string& path, std::span<const uint8_t> bytes);
// The same for the pieces one after the other (one gathered write), the file
// found through a run's path cache.
void SaveBytesToFile(const std::string& path, std::span<const platform::WritePiece> pieces,
                     platform::PathCache& paths);
void SaveBytesToFile(const std::string& path, std::span<const uint8_t> bytes, platform::PathCache& paths);

}  // namespace tovrel
