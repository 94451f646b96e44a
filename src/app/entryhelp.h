// Why an entry asked for by name is not offered: the entry it was likely
// meant to be, and for list names which lists folder was searched, what it
// holds, and where the file really is.
#pragma once

#include <string>
#include <vector>

#include "app/programstate.h"

namespace tovrel {

// Lines explaining that `text` names no entry, after a successful start-up.
std::vector<std::string> ExplainUnknownEntry(const ProgramState& state, const std::string& text);

}  // namespace tovrel
