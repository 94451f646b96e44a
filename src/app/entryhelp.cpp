/*
 * Matches a text typed for a drop-down entry and, when nothing fits, builds the lines that tell
 * why. FindEntryNamed works on the list it is given, while the other two take names and folders
 * from a ProgramState that start-up has filled, and leave it unchanged. ExplainUnknownEntry
 * returns early for a slip in letter case or a text without a dot, and otherwise goes on to the
 * state of the lists folder. FindArchiveEntry looks into the game's archives instead.
 */
#include "app/entryhelp.h"

#include "app/configuration.h"
#include "app/dispatch.h"
#include "common/kvsysutils.h"
#include "lod/lod.h"
#include "platform/asciicase.h"
#include "platform/files.h"

namespace tovrel {
namespace {


std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::vector<std::string> ExplainUnknownEntry(const ProgramState& state, const std::string& text) {
    std::vector<std::string> lines;
    std::vector<std::string> entries(std::begin(kFixedEntries), std::end(kFixedEntries));
    entries.insert(entries.end(), state.ListFileNames.begin(), state.ListFileNames.end());
    for (const std::string& entry : entries) {
        if (SameIgnoringCase(entry, text)) {
            lines.push_back("entries are matched letter for letter: did you mean '" + entry + "'?");
            return lines;
        }
    }
    const bool looksLikeList = text.find('.') != std::string::npos;
    if (!looksLikeList) {
        // "ChooseList" has index 0 in the drop-down but is not in entries here, so the size is
        // itself the last index: three fixed entries and two lists give 0 to 5.
        lines.push_back("the entries are 0 to " + std::to_string(entries.size()) +
                        " (an index) or their exact texts; tovrel-cli without ENTRY lists them");
        return lines;
    }
    const std::string folder = PathForMessage(state.ListsDir);
    if (!platform::FolderExists(state.ListsDir)) {
        lines.push_back("lists are looked for in the lists folder " + Quoted(folder) + " (key \"listsdir\" in " +
                        kConfigFileName + "), which does not exist: make it and put the list there");
    } else if (state.ListFileNames.empty()) {
        lines.push_back("the lists folder " + Quoted(folder) + " (key \"listsdir\" in " + kConfigFileName +
                        ") holds no list: a list is a file whose name ends in .sll (sprites) or .bll (images)");
    } else {
        std::string names;
        for (const std::string& name : state.ListFileNames) names += (names.empty() ? "" : ", ") + name;
        lines.push_back("the lists folder " + Quoted(folder) + " (key \"listsdir\" in " + kConfigFileName +
                        ") holds: " + names);
    }
    if (platform::FileExists(text))
        lines.push_back("the file " + Quoted(PathForMessage(text)) + " is not in the lists folder: move it to " +
                        Quoted(folder) + " and run again");
    return lines;
}

std::optional<ArchiveEntryNamed> FindArchiveEntry(const ProgramState& state, const std::string& text) {
    const bool sprite = EndsWithIgnoringCase(text, "def");
    if (!sprite && !EndsWithIgnoringCase(text, "pcx")) return std::nullopt;
    TLOD lod;
    // The parts are joined as they stand, so H3Path must already end in a separator.
    lod.FileName = state.H3Path + "data\\" + (sprite ? state.SpriteLod : state.BitmapLod);
    if (!lod.Open()) return std::nullopt;
    const int32_t found = lod.FindFile(text);
    if (found < 0) return std::nullopt;
    return ArchiveEntryNamed{lod.FileName, LodEntryName(lod.Entry(found)), sprite};
}

std::optional<size_t> FindEntryNamed(const std::vector<std::string>& entries, const std::string& text) {
    // At most five digits keep std::stoul far from overflow. The test for empty is needed because
    // an empty text has no non-digit either, and std::stoul throws on it.
    const bool decimal = !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
    if (decimal) {
        const size_t index = std::stoul(text);
        // A number past the end is not refused yet: with six entries "5" is an index, while "6"
        // goes on to be compared as a text.
        if (index < entries.size()) return index;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == text) return i;
    return std::nullopt;
}

}  // namespace tovrel
