// The entry name a list line holds: the line from its first character up to
// and including the first place where the list's three letters (d, e, f for a
// sprite list; p, c, x for a bitmap list) follow each other, each letter in
// either case. Nothing is trimmed; the rest of the line is ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrel {

inline constexpr std::string_view kSpriteListLetters = "def";
inline constexpr std::string_view kBitmapListLetters = "pcx";

// The name cut from the line, or nothing when the letters do not stand in it.
// letters: three lower-case letters.
std::optional<std::string> CutListName(std::string_view line, std::string_view letters);

}  // namespace tovrel
