// The exit status of how a job's handler ended, as tovrel-cli gives it and
// the library face's results carry it.
#pragma once

#include "app/uformtovrel.h"

namespace tovrel::library {

int ExitStatusOf(RunOutcome outcome);

}  // namespace tovrel::library
