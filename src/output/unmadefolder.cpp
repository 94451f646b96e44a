#include "output/unmadefolder.h"

#include "common/kvsysutils.h"
#include "platform/files.h"

namespace tovrel {
namespace {

// The first folder on the way to `folder` that does not exist: the one that
// could not be made, whatever lies below it.
std::string FirstMissingFolder(const std::string& folder) {
    std::string path = platform::FullPath(folder);
    if (path.empty()) return folder;
    std::string missing = path;
    while (!path.empty()) {
        if (path.back() == '/' || path.back() == '\\') path.pop_back();
        const std::string parent = FolderPart(path);
        if (parent.empty() || parent == path) break;
        if (platform::FolderExists(parent)) return path;
        missing = path;
        path = parent;
    }
    return missing;
}

}  // namespace

void ExplainUnmadeFolder(JobReporter& reporter, const std::string& folder, uint64_t outputs) {
    const int code = platform::LastOSError();
    const std::string why = platform::OSErrorText(code);
    reporter.Report({DiagnosticLevel::Error,
                     "folder \"" + PathForMessage(FirstMissingFolder(folder)) + "\" cannot be created (" + why +
                         "), so the files below it were not written: choose an output root you can write to "
                         "(tovrel-cli --root), or make that folder writable",
                     outputs, "output"});
}

}  // namespace tovrel
