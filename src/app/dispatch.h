// Start: the job that belongs to the chosen drop-down entry.
//
// Entry 0 ("ChooseList") runs nothing, 1 the map objects, 2 the whole sprite
// archive, 3 the whole bitmap archive, 4 + n list file n of ListFileNames by
// its name's last three characters, letter case significant: "sll" a sprite
// list, "bll" a bitmap list, anything else nothing. A list file that is gone
// (or is a folder) shows "Tovrel - file error!" and runs nothing.
#pragma once

#include <string>

#include "app/frontend.h"
#include "app/programstate.h"

namespace tovrel {

inline constexpr uint16_t kFirstListEntry = 4;
// The entries 1 to 3, before the lists.
inline constexpr const char* kFixedEntries[] = {"Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod"};

enum class ListKind { None, Sprites, Bitmaps };

// By the last three characters of the name (the whole name when shorter).
ListKind ListKindOf(const std::string& listFileName);

// Runs the job of state.SelectedItem and returns how it ended (Done when
// nothing was run). The map objects job's exceptions pass on to the caller.
JobOutcome RunSelectedJob(const ProgramState& state, FrontEnd& frontEnd);

}  // namespace tovrel
