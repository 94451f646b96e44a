// Little-endian writes, the counterpart of the byte reader: the 16- and 32-bit
// fields of the formats written (LOD archives and images, DEF sprites, BMP
// files), put into bytes already there or appended to a growing file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovrel {

// The two bytes of value at `at`, low byte first.
inline void PutU16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// The low 32 bits of value (as the reader's I32 reads them back) at `at`, low byte first.
inline void PutI32(uint8_t* at, int64_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(v >> (8 * k));
}

// The same at offset `at` of out, which must hold those four bytes.
inline void PutI32(std::vector<uint8_t>& out, size_t at, int64_t value) { PutI32(out.data() + at, value); }

// The same appended to out.
inline void AppendI32(std::vector<uint8_t>& out, int64_t value) {
    out.resize(out.size() + 4);
    PutI32(out, out.size() - 4, value);
}

}  // namespace tovrel
