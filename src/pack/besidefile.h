// A file that replaces its target only when it is whole: it is written under
// a name of its own beside the target (in the same folder) and moved over the
// target by Commit. Until then, and on every failure, the target is left as
// it was and the new file is removed.
//
// Nothing the user did not name is overwritten: the target is the file of
// exactly the name given (its folders are found in any letter case, like
// every path the program reads); a symbolic link is followed, and the file it
// leads to is replaced; a file with more than one name (hard links) is
// refused. An existing target is claimed for the run (another run that
// writes it is refused), keeps its permissions, and is replaced only when it
// did not change while the new file was written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/partfilename.h"
#include "platform/files.h"
#include "platform/interruptcleanup.h"
#include "platform/outputfile.h"

namespace tovrel {

// Raises EPackError, before anything is written, when out names the same
// file as one of the inputs (by device and file number, links followed).
void RefuseOutputAmongInputs(const std::string& out, const std::vector<std::string>& inputs);

class TFileBeside {
public:
    // Finds the target and claims it when it exists, removes part files that
    // interrupted runs left beside it, and creates the new file beside it.
    // Raises EPackError when it cannot, nothing written.
    explicit TFileBeside(std::string target);
    // Removes the new file unless it was committed.
    ~TFileBeside();
    TFileBeside(const TFileBeside&) = delete;
    TFileBeside& operator=(const TFileBeside&) = delete;

    // The target as the user named it, and as the OS takes it (a link's file).
    const std::string& Target() const { return target_; }
    const std::string& TargetPath() const { return place_.path; }
    bool TargetExists() const { return place_.existing.has_value(); }
    const std::string& PartName() const { return part_; }
    // Bytes written so far (the end of the file).
    int64_t Size() const { return size_; }
    // Whether path names the target or the new file.
    bool IsOwnFile(const std::string& path) const;

    // Appends bytes; raises EPackError (the target untouched) when the OS refuses.
    void Append(std::span<const uint8_t> bytes);
    // Writes bytes at a position already written (a table filled in at the end).
    void WriteAt(int64_t position, std::span<const uint8_t> bytes);
    // Closes the new file and moves it over the target; raises EPackError,
    // the target untouched and the new file removed, when either fails.
    void Commit();

private:
    void Claim();
    void RemoveLeftovers();
    void CreatePart();
    [[noreturn]] void Fail(const std::string& what);
    [[noreturn]] void Abandon(const std::string& message);
    std::string LeftoversNote() const;

    std::string target_;
    platform::OutputPlace place_;
    platform::FileHandle claim_;                   // holds the claim on an existing target
    std::optional<platform::FileIdentity> claimed_;  // the target as it was claimed
    std::vector<std::string> leftovers_;            // part files of earlier runs that could not be removed
    std::string part_;
    platform::FileHandle file_;
    std::optional<platform::FileIdentity> partIdentity_;
    std::optional<platform::PartFileGuard> guard_;
    int64_t size_ = 0;
    int64_t position_ = 0;
    bool finished_ = false;  // committed, or failed and removed
};

}  // namespace tovrel
