// The order in which the gallery shows names: runs of digits compare as the
// numbers they write (pic2 before pic10), everything else byte by byte in
// the archives' letter case rule (A to Z as a to z). Names that this makes
// equal ("pic01" and "pic1", "A" and "a") are then told apart by their bytes,
// so the order is total and a page does not depend on the order of its cards.
#pragma once

#include <string_view>

namespace tovrel {

// Less than 0, 0 or more than 0 as a comes before, with or after b.
int NaturalCompare(std::string_view a, std::string_view b);

inline bool NaturalLess(std::string_view a, std::string_view b) { return NaturalCompare(a, b) < 0; }

}  // namespace tovrel
