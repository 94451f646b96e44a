// Why an entry asked for by name is not offered: the entry it was likely
// meant to be, and for list names which lists folder was searched, what it
// holds, and where the file really is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/programstate.h"

namespace tovrel {

// The entry of the drop-down list that text names, as the command line takes
// it: its index in decimal, or its exact text.
std::optional<size_t> FindEntryNamed(const std::vector<std::string>& entries, const std::string& text);

// Lines explaining that `text` names no entry, after a successful start-up.
std::vector<std::string> ExplainUnknownEntry(const ProgramState& state, const std::string& text);

// A sprite of the sprite archive, or an image of the bitmap archive, that
// an unknown entry names: one that a front end can offer to export alone.
struct ArchiveEntryNamed {
    std::string Archive;  // the archive's file, as Tovrel.ini names it
    std::string Entry;    // the entry's name as the archive's index spells it
    bool Sprite = false;  // of the sprite archive; false: of the bitmap archive
};

// The entry of that name (any letter case): for a name ending in def, of the
// sprite archive; for one ending in pcx, of the bitmap archive. None when
// the archive does not hold it or cannot be read.
std::optional<ArchiveEntryNamed> FindArchiveEntry(const ProgramState& state, const std::string& text);

}  // namespace tovrel
