/*
 * Compares the loaded ini with what start-up made of it and appends a warning to
 * state.ConfigWarnings for each oddity found. CheckConfiguration builds a short-lived Checker,
 * whose Run goes from the text of the file to the three archive and folder values and last to the
 * lists folder on disk. The ini is only read, and in the state only the warnings change. The
 * folder checks rely on ExeFolder, ListsDir and ListFileNames, so these must be filled in before
 * the call.
 */
#include "app/configcheck.h"

#include <algorithm>
#include <map>

#include "app/configuration.h"
#include "app/dispatch.h"
#include "common/kvsysutils.h"
#include "platform/asciicase.h"
#include "platform/files.h"

namespace tovrel {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string AtLine(size_t line) { return std::string(kConfigFileName) + " line " + std::to_string(line) + ": "; }

// The length test guards front() and back() on an empty value and keeps a lone quote mark from
// counting as both ends. The two marks must match: "lists' is not in quotes.
bool InQuotes(const std::string& value) {
    return value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                                 (value.front() == '\'' && value.back() == '\''));
}

// An absolute path on either system: a leading separator or a drive letter.
bool LooksAbsolute(const std::string& value) {
    if (!value.empty() && (value[0] == '\\' || value[0] == '/')) return true;
    return value.size() >= 2 && value[1] == ':' &&
           ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
}

// Holds references only, so the ini and the state must outlive it.
class Checker {
public:
    Checker(const TMemIniFile& ini, ProgramState& state) : ini_(ini), state_(state) {}

    void Run() {
        CheckSectionsAndKeys();
        CheckValues();
        CheckListsFolder();
    }

private:
    // Appends only, so a note LoadConfiguration added earlier stays ahead of the warnings.
    void Warn(const std::string& text) { state_.ConfigWarnings.push_back({DiagnosticLevel::Warning, text, 1, {}}); }

    void CheckSectionsAndKeys() {
        const std::vector<std::string_view> known(std::begin(kKnownKeys), std::end(kKnownKeys));
        const auto& sections = ini_.Sections();
        // The last section of a name is the one that counts.
        const TMemIniFile::Section* counting = nullptr;
        for (const auto& section : sections)
            if (SameIgnoringCase(section.name, kOptionsSection)) counting = &section;
        for (const auto& section : sections) {
            if (!SameIgnoringCase(section.name, kOptionsSection)) {
                const std::string near = NearestName(section.name, {kOptionsSection});
                Warn(AtLine(section.lineNumber) + "section [" + section.name + "] is not read" +
                     (near.empty() ? std::string() : " (did you mean [" + near + "]?)") +
                     ": Tovrel reads only [options], so its keys are ignored");
                continue;
            }
            // Compares addresses, not names, so both loops must walk the same sections object.
            if (&section != counting) {
                Warn(AtLine(section.lineNumber) + "[" + section.name + "] is given again on line " +
                     std::to_string(counting->lineNumber) +
                     ": only the last one is read, so the keys of this one are ignored; keep one [options]");
                continue;
            }
            std::map<std::string, size_t> lastLineOfKey;
            for (const auto& line : section.lines) {
                if (!line.hasValue) {
                    Warn(AtLine(line.lineNumber) + Quoted(line.text) +
                         " holds no \"=\" and is ignored: write each setting as KEY=VALUE");
                    continue;
                }
                std::string folded;
                // The known keys are in small letters and std::find compares exactly, so H3Path is
                // folded before the search. Messages still show the key as the user wrote it.
                for (char c : line.key) folded.push_back(FoldAscii(c));
                const auto isKnown = std::find(known.begin(), known.end(), folded) != known.end();
                if (!isKnown) {
                    const std::string near = NearestName(line.key, known);
                    Warn(AtLine(line.lineNumber) + "key " + Quoted(line.key) + " is not known" +
                         (near.empty() ? std::string() : " (did you mean " + Quoted(near) + "?)") +
                         ", so it is ignored");
                    continue;
                }
                if (const auto earlier = lastLineOfKey.find(folded); earlier != lastLineOfKey.end())
                    Warn(AtLine(earlier->second) + "key " + Quoted(line.key) + " is given again on line " +
                         std::to_string(line.lineNumber) + ": only the later one is read");
                // Set after the test above, which needs the line of the previous occurrence.
                lastLineOfKey[folded] = line.lineNumber;
                // The advice drops one character at each end: 'lists' has 7 characters, so
                // substr(1, 5) gives lists. InQuotes ensures at least two, so the length cannot
                // wrap below zero.
                if (InQuotes(line.value))
                    Warn(AtLine(line.lineNumber) + "the value of " + Quoted(line.key) +
                         " is in quotes, and Tovrel takes them as part of it: write " + line.key + "=" +
                         line.value.substr(1, line.value.size() - 2) + " without quotes, blanks and all");
            }
        }
    }

    void CheckValues() {
        if (ini_.SectionLineCount(kOptionsSection) == 0) return;  // the configuration error says it
        // The empty default makes a missing key and an empty one look the same. The text comes
        // from the ini because state.H3Path has already been through CutTo255 and
        // WithFinalBackslash.
        auto raw = [this](const char* key) { return ini_.ReadString(kOptionsSection, key, std::string()); };
        if (raw("h3path").empty())
            Warn(std::string("key \"h3path\" in ") + kConfigFileName +
                 " is missing or empty: set it to the game folder, the one that holds the data folder "
                 "with the archives");
        if (raw("spritelod").empty())
            Warn(std::string("key \"spritelod\" in ") + kConfigFileName +
                 " is missing or empty: Mapobjects, WholeH3spritelod and the .sll lists have no sprite archive; "
                 "set it to the sprite archive's file name in the game's data folder");
        if (raw("bitmaplod").empty())
            Warn(std::string("key \"bitmaplod\" in ") + kConfigFileName +
                 " is missing or empty: WholeH3bitmaplod and the .bll lists have no bitmap archive; "
                 "set it to the bitmap archive's file name in the game's data folder");
    }

    void CheckListsFolder() {
        // Without settings LoadConfiguration calls this before it builds ListsDir, so there is no
        // folder to judge yet.
        if (ini_.SectionLineCount(kOptionsSection) == 0) return;
        const std::string value = ini_.ReadString(kOptionsSection, "listsdir", std::string());
        // Both paths go through PathForMessage so that the prefix test below compares like with
        // like, in the form the user sees.
        const std::string shown = PathForMessage(state_.ListsDir);
        const std::string root = PathForMessage(state_.ExeFolder);
        if (LooksAbsolute(value)) {
            Warn(std::string("key \"listsdir\" in ") + kConfigFileName + " is " + Quoted(value) +
                 ", but it is always taken below the program's folder " + Quoted(root) +
                 ", so the lists folder is " + Quoted(shown) +
                 ": give a folder relative to the program's folder, such as listsdir=lists");
            return;
        }
        // No return here: a folder outside is still scanned for lists, so its existence and names
        // are checked too.
        if (!shown.starts_with(root)) {
            Warn(std::string("the lists folder ") + Quoted(shown) + " (key \"listsdir\" in " + kConfigFileName +
                 ") lies outside the program's folder " + Quoted(root) +
                 ": give a folder below it, such as listsdir=lists");
        }
        if (!platform::FolderExists(state_.ListsDir)) {
            Warn(std::string("the lists folder ") + Quoted(shown) + " (key \"listsdir\" in " + kConfigFileName +
                 ") does not exist, so no list is offered: make it and put your .sll and .bll lists in it");
            return;
        }
        CheckListNames(shown);
    }

    // Names the scan offers that Start cannot run, and files that look like
    // lists but are not offered.
    void CheckListNames(const std::string& shown) {
        // Empty if an output key was wrong, since the scan is then left out; the second loop reads
        // the folder itself and still runs.
        for (const std::string& name : state_.ListFileNames) {
            // The name can follow directly because ListsDir was given its final backslash when it
            // was loaded.
            if (platform::FolderExists(state_.ListsDir + name)) {
                Warn("the lists folder " + Quoted(shown) + " holds a folder " + Quoted(name) +
                     ": it is offered as a list, but Start shows \"Tovrel - file error!\"; lists must be files");
            } else if (ListKindOf(name) == ListKind::None) {
                Warn("list " + Quoted(name) + " in " + Quoted(shown) +
                     " is offered, but Start runs nothing for it: a list's name must end in .sll (sprites) or "
                     ".bll (images), in small letters; rename it");
            }
        }
        // Lists everything with "*", because the scan's own pattern would hide the very files
        // looked for here.
        for (const std::string& name : platform::ListFolder(state_.ListsDir, "*", platform::kAnyFileMask)) {
            std::string folded;
            for (char c : name) folded.push_back(FoldAscii(c));
            const bool looksLikeList = folded.find(".sll") != std::string::npos || folded.find(".bll") != std::string::npos;
            // castle.sll.txt contains .sll but does not end in ll, so it is reported. castle.sll
            // ends in ll and is left to the loop above.
            if (!looksLikeList || EndsWithIgnoringCase(name, "ll")) continue;
            Warn("file " + Quoted(name) + " in the lists folder " + Quoted(shown) +
                 " is not offered: a list's name must end in .sll or .bll (an editor may have added an "
                 "extension such as .txt); rename it");
        }
    }

    const TMemIniFile& ini_;
    ProgramState& state_;
};

}  // namespace

void CheckConfiguration(const TMemIniFile& ini, ProgramState& state) { Checker(ini, state).Run(); }

}  // namespace tovrel
