#include "app/outputroot.h"

#include "common/shortstring.h"

namespace tovrel {

std::string OutputRootProblem(const std::string& programFolder) {
    if (programFolder.empty())
        return "the program's folder, the output root, is not known: give the output root as a full path "
               "(tovrel-cli --root DIR)";
    if (programFolder.size() > kShortStringMax)
        return "the output root \"" + programFolder + "\" is " + std::to_string(programFolder.size()) +
               " characters long with its separator, but Tovrel's paths hold at most " +
               std::to_string(kShortStringMax) + ": choose a shorter folder (tovrel-cli --root DIR)";
    return {};
}

}  // namespace tovrel
