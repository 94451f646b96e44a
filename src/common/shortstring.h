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

}  // namespace tovrel
