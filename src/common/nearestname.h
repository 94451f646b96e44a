// The known name a misspelt one was most likely meant to be: Tovrel.ini's
// keys and sections, and tovrel-cli's options, get the same "did you mean".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrel {

// The known name nearest to a misspelt one (a few letters changed, added,
// dropped or swapped, any case), or empty when none is near.
std::string NearestName(std::string_view name, const std::vector<std::string_view>& known);

}  // namespace tovrel
