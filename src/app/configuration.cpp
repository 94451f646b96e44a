#include "app/configuration.h"

#include <string>

#include "common/kvsysutils.h"
#include "common/shortstring.h"
#include "platform/files.h"
#include "common/memini.h"

namespace tovrel {
namespace {

// A folder value ends in "\": one is appended unless the value already ends
// in it. The appended "\" is subject to the 255 cut too, so a value of 255
// characters keeps none.
std::string WithFinalBackslash(const std::string& value) {
    if (!value.empty() && value.back() == '\\') return value;
    return CutTo255(value + "\\");
}

}  // namespace

void LoadConfiguration(ProgramState& state) {
    state.ConfigOk = platform::FileExists(kConfigFileName);
    if (!state.ConfigOk) {
        state.ConfigProblem = std::string(kConfigFileName) + " is missing from the current folder \"" +
                              PathForMessage(".") + "\"";
        return;
    }

    TMemIniFile ini;
    if (!ini.LoadFromFile(kConfigFileName)) {
        state.ConfigOk = false;  // an unreadable file is the configuration error, nothing more
        const int code = platform::LastOSError();
        state.ConfigProblem = std::string(kConfigFileName) + " cannot be read (" + platform::OSErrorText(code) +
                              "); it must be a readable text file of at most 16 MiB";
        return;
    }

    // A missing or empty section leaves ConfigOk set and every value empty;
    // the empty objects list path then names no file.
    if (ini.SectionLineCount(kOptionsSection) == 0) return;

    auto read = [&ini](const char* key) { return ini.ReadString(kOptionsSection, key, std::string()); };
    state.H3Path = WithFinalBackslash(CutTo255(read("h3path")));
    state.SpriteLod = CutTo255(read("spritelod"));
    state.BitmapLod = CutTo255(read("bitmaplod"));
    state.ObjectsList = CutTo255(read("objectslist"));
    state.ObjectsTypesList = CutTo255(read("objectstypeslist"));
    state.ListsDir = WithFinalBackslash(CutTo255(state.ExeFolder + read("listsdir")));

    ScanListsDir(state);
}

void ScanListsDir(ProgramState& state) {
    if (!platform::FolderExists(state.ListsDir)) return;
    for (const std::string& name : platform::ListFolder(state.ListsDir, "*.*ll")) {
        if (state.ListFileNames.size() >= kMaxListFileNames) break;
        state.ListFileNames.push_back(CutTo255(name));
    }
}

}  // namespace tovrel
