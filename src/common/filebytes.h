// Writing an output's bytes as a file: one gathered write, the file appearing
// under its name only when whole, and the error the exports report.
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

// Writes the bytes as the file at path, replacing a file of that name only
// when the new one is whole: they go to a part file beside it (removed on an
// interruption, or by the next run that writes the same file), which is then
// moved over the target. Raises EFCreateError ("Cannot create file "%s". %s"
// with the full path and the OS's text) when the file cannot be created or
// written; the target is then left as it was. The folder must exist.
void SaveBytesToFile(const std::string& path, std::span<const uint8_t> bytes);
// The same for the pieces one after the other (one gathered write), the file
// found through a run's path cache.
void SaveBytesToFile(const std::string& path, std::span<const platform::WritePiece> pieces,
                     platform::PathCache& paths);
void SaveBytesToFile(const std::string& path, std::span<const uint8_t> bytes, platform::PathCache& paths);

}  // namespace tovrel
