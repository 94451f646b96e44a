#include "platform/terminal.h"

#include <unistd.h>

namespace tovrel::platform {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void UseBinaryStandardOutput() {}  // POSIX never translates line ends

}  // namespace tovrel::platform
