/*
 * Cuts a list line after the first match of the letters, trying each position from the left: with
 * "def", "aDeF.def" gives "aDeF".
 */
#include "jobs/listname.h"

#include "platform/asciicase.h"

namespace tovrel {
namespace {

// Does not check bounds; CutListName's loop condition keeps at + letters.size() within the line.
bool LettersAt(std::string_view line, size_t at, std::string_view letters) {
    for (size_t k = 0; k < letters.size(); ++k)
        if (FoldAscii(line[at + k]) != letters[k]) return false;
    return true;
}

}  // namespace

std::optional<std::string> CutListName(std::string_view line, std::string_view letters) {
    if (letters.empty() || line.size() < letters.size()) return std::nullopt;
    for (size_t at = 0; at + letters.size() <= line.size(); ++at)
        if (LettersAt(line, at, letters)) return std::string(line.substr(0, at + letters.size()));
    return std::nullopt;
}

}  // namespace tovrel
