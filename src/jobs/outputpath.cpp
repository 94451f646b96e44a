/*
 * Makes output names and folder paths: drops a name's last four characters, passes it through
 * SafeName, and shortens folder paths longer than kShortStringMax.
 */
#include "jobs/outputpath.h"

#include <algorithm>

#include "common/shortstring.h"
#include "platform/safename.h"

namespace tovrel {

// Drops four characters whatever they are: "AB.def" gives "AB", and ".def" gives an empty name.
std::string LessLastFour(std::string_view name) {
    return name.size() <= 4 ? std::string() : std::string(name.substr(0, name.size() - 4));
}

std::string OutputComponent(std::string_view name) { return SafeName(LessLastFour(name)); }

std::string CutOutputFolder(const std::string& root, const std::string& folder) {
    if (folder.size() <= kShortStringMax) return folder;
    std::string cut = folder.size() > root.size() && root.size() >= kShortStringMax
                          ? folder.substr(0, root.size())
                          : CutTo255(folder);
    // The last component may now be a piece of a safe name that is not safe itself.
    const size_t lastSeparator = cut.find_last_of("\\/");
    const size_t start = (lastSeparator == std::string::npos) ? 0 : lastSeparator + 1;
    // Only a piece beyond the root is changed, so the root's own components stay as given.
    if (start < cut.size() && start >= root.size()) {
        const std::string piece = cut.substr(start);
        cut = cut.substr(0, start) + SafeName(piece);
    }
    return cut;
}

}  // namespace tovrel
