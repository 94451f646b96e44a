// Reading a whole file into memory, for the readers that take their input in
// one piece (the configuration file, the two object lists).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrel {

enum class WholeFileStatus {
    Ok,
    CannotOpen,  // the file could not be opened; the last OS error says why
    TooLarge,    // longer than the caller's limit; the last OS error is EFBIG's
    CannotRead,  // opened, but reading failed; the last OS error says why
};

// Opens the file for reading only (others may read it meanwhile), reads all
// of it into bytes and closes it. The length is checked against maxBytes
// before anything is allocated. bytes is empty unless the result is Ok.
WholeFileStatus ReadWholeFile(const std::string& path, int64_t maxBytes, std::vector<uint8_t>& bytes);

}  // namespace tovrel
