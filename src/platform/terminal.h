// Whether the program's standard streams lead to a terminal.
#pragma once

namespace tovrel::platform {

bool StandardErrorIsTerminal();

}  // namespace tovrel::platform
