// Writes the plain files of an installation that the tools make: text files
// with their folders, and the smallest installation that holds one sprite
// archive (game/data/ARCHIVE, an empty objects list and a Tovrel.ini that
// names both).
#pragma once

#include <string>
#include <vector>

#include "writers/lodwriter.h"

namespace tovrel::writers {

// Writes text as the file's bytes, making its folders; raises std::runtime_error when it cannot.
void WriteTextFile(const std::string& path, const std::string& text);

// An installation in dir of one sprite archive holding entries.
void WriteSpriteArchiveInstallation(const std::string& dir, const std::string& archive,
                                    std::vector<LodWriterEntry> entries);

}  // namespace tovrel::writers
