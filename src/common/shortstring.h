// Names, paths and configuration values hold at most 255 characters.
#pragma once

#include <string>
#include <string_view>

namespace tovrel {

inline constexpr size_t kShortStringMax = 255;

// Cuts a text to its first 255 characters, silently.
inline std::string CutTo255(std::string_view text) {
    return std::string(text.substr(0, kShortStringMax));
}

// A folder value as the configuration makes it: a "\" appended unless it
// already ends in one; the appended "\" is subject to the 255 cut, so a value
// of 255 characters keeps none.
inline std::string WithFinalBackslash(std::string_view value) {
    if (!value.empty() && value.back() == '\\') return std::string(value);
    return CutTo255(std::string(value) + "\\");
}

}  // namespace tovrel
