// The UTF-8 byte order mark that some editors (Notepad's "UTF-8 with BOM")
// put at the start of a text file. It is no part of the text: the readers of
// the configuration and of the lists skip it and say so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tovrel {

inline constexpr size_t kUtf8BomSize = 3;

inline bool StartsWithUtf8Bom(std::span<const uint8_t> bytes) {
    return bytes.size() >= kUtf8BomSize && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

}  // namespace tovrel
