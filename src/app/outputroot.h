// Whether a folder can be the output root.
#pragma once

#include <string>

namespace tovrel {

// Why the folder (with its final separator) cannot hold the outputs, in the
// user's terms; empty when it can. It must be known, and it must fit the 255
// characters of a path with its separator, or the cut would take the
// separator and put the outputs beside it.
std::string OutputRootProblem(const std::string& programFolder);

}  // namespace tovrel
