// The program's standard streams.
#pragma once

namespace tovrel::platform {

// Whether standard error leads to a terminal that can take a progress line
// (a carriage return and the erase-line sequence).
bool StandardErrorIsTerminal();

// Standard output and error carry bytes as written: no line ends are translated.
void UseBinaryStandardOutput();

}  // namespace tovrel::platform
