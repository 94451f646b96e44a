// Opening a web address in the user's browser.
#pragma once

#include <string>

namespace tovrel::platform {

// Whether the address is one the program hands on: http or https, nothing
// that could act as a command line (no control characters, no blanks, no quotes).
bool IsOpenableWebAddress(const std::string& address);

// Opens an openable address with the system's handler for its scheme (on
// Windows the shell's "open" verb, never a command line built from it).
// Returns whether it was handed on; false where the system has no such
// handler of its own (the Qt window opens addresses through its toolkit).
bool OpenWebAddress(const std::string& address);

}  // namespace tovrel::platform
