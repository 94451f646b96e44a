// What both systems' implementations of outputfile.h share.
#include "platform/outputfile.h"

namespace tovrel::platform {

std::string FolderOfPath(const std::string& path) {
    const size_t last = path.find_last_of(kFolderPartEnds);
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

}  // namespace tovrel::platform
