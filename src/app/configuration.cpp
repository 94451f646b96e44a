/*
 * Fills ProgramState from the ini file in the current folder. LoadConfiguration loads the file,
 * stores the paths, lets ReadOutputOptions parse the output keys, scans the lists folder and ends
 * with CheckConfiguration. A problem that stops the program's settings from being used clears
 * ConfigOk and puts its text in ConfigProblem; a file without settings fills only ConfigProblem.
 * ExeFolder must be set before the call, because the lists folder is built from it.
 */
#include "app/configuration.h"

#include "app/configcheck.h"
#include <optional>
#include <string>

#include "common/kvsysutils.h"
#include "common/shortstring.h"
#include "common/spritealpha.h"
#include "platform/asciicase.h"
#include "platform/files.h"
#include "common/memini.h"
#include "output/outputformat.h"

namespace tovrel {
namespace {

// A key of 0 (or missing) or 1; anything else is the configuration error.
template <class Read>
bool ReadSwitch(ProgramState& state, const Read& read, const char* key, bool& value) {
    // Only the exact texts 0 and 1 pass, so yes or 01 is refused and value keeps what it held.
    const std::string text = read(key);
    if (!text.empty() && text != "0" && text != "1") {
        state.ConfigProblem = std::string("key \"") + key + "\" in " + kConfigFileName + " is \"" + text +
                              "\", expected 0 or 1";
        return false;
    }
    // An empty text also ends here and sets false, so a missing key overwrites whatever the state
    // held.
    value = text == "1";
    return true;
}

// The output keys, added after the others: each may be missing (the default),
// anything else than what it allows is the configuration error.
template <class Read>
bool ReadOutputOptions(ProgramState& state, const Read& read) {
    // Stops at the first bad key, so ConfigProblem names just that one; the values stored before
    // it stay in the state.
    const std::string format = read(kFormatKey);
    // An empty optional therefore means that a format was given but not recognised, never that the
    // key is missing.
    const std::optional<OutputFormat> parsed = format.empty() ? OutputFormat::Bmp : ParseOutputFormat(format, LetterCase::Any);
    if (!parsed) {
        state.ConfigProblem = std::string("key \"") + kFormatKey + "\" in " + kConfigFileName + " is \"" + format +
                              "\", expected " + OutputFormatChoices();
        return false;
    }
    state.Format = *parsed;
    if (!ReadSwitch(state, read, kSheetsKey, state.Sheets)) return false;
    // Unlike the format and frame time, an empty text is passed to the parser too, which decides
    // what a missing key means.
    const TSpriteAlphaParse alpha = ParseSpriteAlpha(read(kSpriteAlphaKey));
    if (!alpha.Table) {
        state.ConfigProblem = std::string("key \"") + kSpriteAlphaKey + "\" in " + kConfigFileName + ": " +
                              alpha.Error + " (" + kSpriteAlphaExpected + ")";
        return false;
    }
    state.Alpha = *alpha.Table;
    if (!ReadSwitch(state, read, kManifestKey, state.Manifest)) return false;
    if (!ReadSwitch(state, read, kPreviewsKey, state.Previews)) return false;
    const std::string frameTime = read(kFrameTimeKey);
    const std::optional<int32_t> milliseconds = frameTime.empty() ? kDefaultFrameTime : ParseFrameTime(frameTime);
    if (!milliseconds) {
        state.ConfigProblem = std::string("key \"") + kFrameTimeKey + "\" in " + kConfigFileName + " is \"" +
                              frameTime + "\", expected " + FrameTimeChoices();
        return false;
    }
    state.FrameTime = *milliseconds;
    return ReadSwitch(state, read, kGalleryKey, state.Gallery);
}

}  // namespace

std::optional<int32_t> ParseFrameTime(std::string_view text) {
    // Nine digits at most keep the sum below within int32_t: 999999999 fits, while ten digits
    // could overflow. Leading zeros count towards the nine, and signs, blanks and points are
    // refused.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int32_t value = 0;
    // For "40" value goes from 0 to 4 and then to 40.
    for (char c : text) value = value * 10 + (c - '0');
    if (value < kMinFrameTime || value > kMaxFrameTime) return std::nullopt;
    return value;
}

// Built from the same limits ParseFrameTime tests, so the message follows when they change.
std::string FrameTimeChoices() {
    return "a number of milliseconds from " + std::to_string(kMinFrameTime) + " to " + std::to_string(kMaxFrameTime);
}

void LoadConfiguration(ProgramState& state) {
    state.ConfigOk = platform::FileExists(kConfigFileName);
    if (!state.ConfigOk) {
        state.ConfigProblem = std::string(kConfigFileName) + " is missing from the current folder \"" +
                              PathForMessage(".") + "\": start Tovrel from the folder that holds it, or write one "
                              "there with tovrel-cli --init GAMEFOLDER";
        return;
    }

    TMemIniFile ini;
    if (!ini.LoadFromFile(kConfigFileName)) {
        state.ConfigOk = false;  // an unreadable file is the configuration error, nothing more
        // Fetched before the message is put together, since later system calls could replace the
        // error code.
        const int code = platform::LastOSError();
        state.ConfigProblem = std::string(kConfigFileName) + " cannot be read (" + platform::OSErrorText(code) +
                              "); it must be a readable text file of at most 16 MiB";
        return;
    }

    if (ini.SkippedByteOrderMark())
        state.ConfigWarnings.push_back({DiagnosticLevel::Note,
                                        std::string(kConfigFileName) + " starts with a UTF-8 byte order mark (saved as "
                                        "\"UTF-8 with BOM\"), which was skipped",
                                        1,
                                        {}});
    // A missing or empty section leaves ConfigOk set and every value empty;
    // the empty objects list path then names no file.
    if (ini.SectionLineCount(kOptionsSection) == 0) {
        state.ConfigProblem = std::string(kConfigFileName) + " in \"" + PathForMessage(".") +
                              "\" holds no [options] section with settings: its first line must be [options], "
                              "followed by the keys (see Tovrel.ini.example, or write a new one with "
                              "tovrel-cli --init GAMEFOLDER)";
        // Still worth running: a file whose only section is a misspelt [option] gets its warning
        // from the section check, while the other two checks return at once.
        CheckConfiguration(ini, state);
        return;
    }

    auto read = [&ini](const char* key) { return ini.ReadString(kOptionsSection, key, std::string()); };
    state.H3Path = WithFinalBackslash(CutTo255(read("h3path")));
    state.SpriteLod = CutTo255(read("spritelod"));
    state.BitmapLod = CutTo255(read("bitmaplod"));
    state.ObjectsList = CutTo255(read("objectslist"));
    state.ObjectsTypesList = CutTo255(read("objectstypeslist"));
    // The cut applies to the joined path, so a long ExeFolder leaves less room for listsdir: 30
    // characters leave 225. An empty listsdir makes the program's folder itself the lists folder.
    state.ListsDir = WithFinalBackslash(CutTo255(state.ExeFolder + read("listsdir")));

    // A bad output key leaves the paths set but skips the scan, so no list is offered.
    if (!ReadOutputOptions(state, read)) {
        state.ConfigOk = false;
    } else {
        ScanListsDir(state);
    }
    // Comes after the scan because the list name check reads ListFileNames.
    CheckConfiguration(ini, state);
}

// Appends without emptying ListFileNames first, so it expects to run once for each state. A
// missing folder adds nothing here; CheckListsFolder reports it.
void ScanListsDir(ProgramState& state) {
    if (!platform::FolderExists(state.ListsDir)) return;
    // The pattern lets in more than lists, such as help.dll or a folder named old.sll;
    // CheckListNames warns about those.
    for (const std::string& name : platform::ListFolder(state.ListsDir, "*.*ll", platform::kAnyFileMask)) {
        // Tested before the push, so the list stops at exactly kMaxListFileNames and further names
        // are dropped.
        if (state.ListFileNames.size() >= kMaxListFileNames) break;
        state.ListFileNames.push_back(CutTo255(name));
    }
}

}  // namespace tovrel
