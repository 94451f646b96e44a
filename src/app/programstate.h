// The program state set during start-up; the jobs read its JobSettings part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/jobport.h"

namespace tovrel {

// The program state set during start-up: the jobs' settings and what only
// the application keeps.
struct ProgramState : JobSettings {
    std::string ObjectsList;
    std::string ObjectsTypesList;
    bool ConfigOk = false;
    bool ListsOk = false;
    // Why start-up ended in the configuration error: which file, key or
    // folder, and what was expected.
    std::string ConfigProblem;
    // What start-up found odd in the configuration (unknown keys, empty
    // archive names, a lists folder that is not there), in file order.
    std::vector<Diagnostic> ConfigWarnings;

    // The drop-down entry chosen last.
    uint16_t SelectedItem = 0;
};

}  // namespace tovrel
