// What start-up tells the user about Tovrel.ini beside the configuration
// error: keys and sections it does not know (with the nearest known name),
// values in quotes, empty archive names, a missing game folder key, and a
// lists folder that is not there or lies outside the program's folder. Only
// words: the values are read exactly as before.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/programstate.h"
#include "common/memini.h"
#include "common/nearestname.h"  // NearestName, which the checks use

namespace tovrel {

// Every key that section "options" may hold, in the order they are read.
inline constexpr std::string_view kKnownKeys[] = {"h3path",   "spritelod",        "bitmaplod", "objectslist",
                                                  "objectstypeslist", "listsdir", "format",    "sheets",
                                                  "alpha",    "manifest",         "previews",  "frametime",
                                                  "gallery"};

// Appends to state.ConfigWarnings what the loaded file and the values read
// from it call for. ExeFolder and the values must be set.
void CheckConfiguration(const TMemIniFile& ini, ProgramState& state);

}  // namespace tovrel
