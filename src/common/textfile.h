// Line-oriented reading of a plain 8-bit text file (the list files).
//
// Line rules:
// - a UTF-8 byte order mark at the very start is skipped;
// - a line ends at LF; a CR directly before that LF belongs to the line end,
//   any other CR is dropped from the line;
// - the character 26 (Ctrl+Z) at the start of a line ends the file; inside a
//   line it ends that line's text, and the rest of the line is skipped;
// - only the first 255 characters of a line are returned, the rest of the
//   line is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tovrel {

class TextFile {
public:
    static constexpr size_t kMaxLineLength = 255;

    // Opens the file for reading; raises EFOpenError ("Cannot open file "%s". %s",
    // with the full path and the OS's text) when it cannot.
    explicit TextFile(const std::string& path);
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // True at the end of the file, or when the next line starts with Ctrl+Z.
    bool Eof();
    // Reads one line (see the rules above) and moves to the start of the next.
    // At the end of the file it gives the empty string.
    std::string ReadLine();
    // Closes the file; the destructor does it too.
    void Close();
    // Whether the file began with a UTF-8 byte order mark, which was skipped
    // (known once the first line was looked at).
    bool SkippedByteOrderMark() const { return skippedBom_; }

private:
    static constexpr uint8_t kCtrlZ = 26;
    static constexpr size_t kBlockSize = 4096;

    // The next byte without taking it, or -1 at the end of the file.
    int Peek();
    int Take();

    platform::FileHandle file_;
    std::vector<uint8_t> block_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool endOfFile_ = false;
    bool started_ = false;     // the first block was read
    bool skippedBom_ = false;
};

}  // namespace tovrel
