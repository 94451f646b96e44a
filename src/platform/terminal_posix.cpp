#include "platform/terminal.h"

#include <unistd.h>

namespace tovrel::platform {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace tovrel::platform
