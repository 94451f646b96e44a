// What both systems' implementations of outputfile.h and interruptcleanup.h share.
#include "platform/outputfile.h"

#include "platform/interruptcleanup.h"

namespace tovrel::platform {

std::string FolderOfPath(const std::string& path) {
    const size_t last = path.find_last_of(kFolderPartEnds);
    // The separator stays: in "out/a.bmp" it is at index 3, so 4 characters are kept, "out/".
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

FileHandle CreateGuardedPartFile(const std::string& path, bool privately, std::optional<PartFileGuard>& guard) {
    // Must outlive the emplace below: on POSIX a signal that comes meanwhile is delivered when
    // this is destroyed at the return, after guard is set.
    const InterruptionsHeld held;
    FileHandle file = CreatePartFile(path, privately);
    if (file.Valid()) guard.emplace(path, file);
    return file;
}

}  // namespace tovrel::platform
