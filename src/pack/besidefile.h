// A file that replaces its target only when it is whole: it is written under
// a name of its own beside the target (in the same folder) and moved over the
// target by Commit. Until then, and on every failure, the target is left as
// it was and the new file is removed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"

namespace tovrel {

class TFileBeside {
public:
    // Creates the new file beside target (target + ".part", or ".part1" and
    // so on when that name is taken). Raises EPackError when it cannot.
    explicit TFileBeside(std::string target);
    // Removes the new file unless it was committed.
    ~TFileBeside();
    TFileBeside(const TFileBeside&) = delete;
    TFileBeside& operator=(const TFileBeside&) = delete;

    const std::string& Target() const { return target_; }
    const std::string& PartName() const { return part_; }
    // Bytes written so far (the end of the file).
    int64_t Size() const { return size_; }

    // Appends bytes; raises EPackError (the target untouched) when the OS refuses.
    void Append(std::span<const uint8_t> bytes);
    // Writes bytes at a position already written (a table filled in at the end).
    void WriteAt(int64_t position, std::span<const uint8_t> bytes);
    // Closes the new file and moves it over the target; raises EPackError,
    // the target untouched and the new file removed, when either fails.
    void Commit();

private:
    [[noreturn]] void Fail(const std::string& what);

    std::string target_;
    std::string part_;
    platform::FileHandle file_;
    int64_t size_ = 0;
    int64_t position_ = 0;
    bool finished_ = false;  // committed, or failed and removed
};

}  // namespace tovrel
