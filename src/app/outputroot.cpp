/*
 * Decides which folder the outputs go under and words the refusal when a folder will not do.
 * DefaultOutputRoot returns a name to take the folder from, not a checked root: the caller still
 * runs FolderPart on it and passes the result to OutputRootProblem.
 */
#include "app/outputroot.h"

#include "common/kvsysutils.h"
#include "common/shortstring.h"
#include "platform/asciicase.h"
#include "platform/files.h"

namespace tovrel {
namespace {

// The last component of a folder given with its final separator.
std::string_view LastComponent(std::string_view folder) {
    while (!folder.empty() && platform::kFolderPartEnds.find(folder.back()) != std::string_view::npos)
        folder.remove_suffix(1);
    // After the trim "/usr/bin/" is "/usr/bin", so the search finds the separator before "bin" and
    // not the final one.
    const size_t start = folder.find_last_of(platform::kFolderPartEnds);
    return start == std::string_view::npos ? folder : folder.substr(start + 1);
}

}  // namespace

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

DefaultRoot DefaultOutputRoot(const std::string& executable) {
    const std::string folder = FolderPart(executable);
    // An unknown executable keeps its empty name: start-up says so.
    if (folder.empty()) return {executable, DefaultRootKind::ProgramFolder};
    // The name is tested first, so a folder called "bin" is never probed for writing.
    if (!SameIgnoringCase(LastComponent(folder), "bin") && platform::FolderWritable(folder))
        return {executable, DefaultRootKind::ProgramFolder};
    std::string current = platform::FullPath(".");
    // A root folder such as "/" already ends in a separator and must not get a second.
    if (!current.empty() && platform::kFolderPartEnds.find(current.back()) == std::string_view::npos)
        current += platform::kPathSeparator;
    return {current, DefaultRootKind::CurrentFolder};
}

}  // namespace tovrel
