// How the jobs name their output: a name "less its last four characters"
// (its extension with the dot), made safe as one path component, below the
// output root.
#pragma once

#include <string>
#include <string_view>

namespace tovrel {

// The name without its last four characters; empty for four or fewer.
std::string LessLastFour(std::string_view name);

// SafeName(LessLastFour(name)): the shortening comes first, so that what is
// left (for instance ".." of "...def") is what gets checked.
std::string OutputComponent(std::string_view name);

// The output folder of the archive jobs, cut to its first 255 characters as
// the archive jobs do. The cut never reaches into the root, and a component
// that the cut leaves half (such as ".." of "..x") is made safe again, so the
// result stays below root.
std::string CutOutputFolder(const std::string& root, const std::string& folder);

}  // namespace tovrel
