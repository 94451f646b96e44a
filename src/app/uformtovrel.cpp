/*
 * Runs the main window's logic against a front end, with one ProgramState shared by start-up and
 * the handlers. Start-up checks the output root, offers the first run, loads the configuration and
 * then the lists; each step relies on what the ones before it left in the state. The handlers then
 * record the chosen entry, run its job and answer the close prompt. An exception ends the current
 * handler in the error box, and outcome_ keeps the result for front ends that have nobody
 * watching.
 */
#include "app/uformtovrel.h"


#include "app/configuration.h"
#include "app/dispatch.h"
#include "app/firstrun.h"
#include "app/objectlists.h"
#include "app/outputroot.h"
#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "common/shortstring.h"
#include "platform/files.h"

namespace tovrel {
namespace {

constexpr const char* kTitle = "Tovrel";
constexpr const char* kConfigErrorCaption = "Tovrel - config error!";

// Why the objects list cannot be read, and what to do.
std::string ObjectsListProblem(const std::string& path) {
    const std::string where = "(key \"objectslist\" in " + std::string(kConfigFileName) + ", relative to the current folder \"" +
                              PathForMessage(".") + "\")";
    // The caller comes here only after FileExists said no, so a path that is neither empty nor a
    // folder is reported as missing.
    if (path.empty())
        return "key \"objectslist\" in " + std::string(kConfigFileName) +
               " is missing or empty: name the objects list there (tovrel-cli --init GAMEFOLDER writes an empty one)";
    if (platform::FolderExists(path))
        return "the objects list \"" + PathForMessage(path) + "\" " + where + " is a folder: name a file";
    return "the objects list \"" + PathForMessage(path) + "\" " + where +
           " does not exist: make it (it may hold just the line 0) or correct the key";
}

}  // namespace

std::string ErrorBoxText(const std::string& message) {
    std::string text = message;
    // Compared as unsigned bytes, so a message ending in a non-ASCII character also gets its stop:
    // "t" (116) is above "." (46) and gets one, ")" (41) does not.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

// RunGuarded calls this from its catch clauses, where another exception would end the program;
// building the text can throw too, so it is inside the try.
void ShowLastResortErrorBox(FrontEnd& frontEnd, const std::string& message) noexcept {
    try {
        frontEnd.ShowErrorBox(ErrorBoxText(message));
    } catch (...) {
        // Nothing is left to show it with; the window goes on.
    }
}

std::string ClosePromptText() {
    return std::string("Tovrel v0.1.1.00, ") + TOVREL_AUTHOR_CREDIT + "\r" + "Wish to visit " + TOVREL_WEB_ADDRESS +
           " and get info or updates? ";
}

UformTovrel::UformTovrel(FrontEnd& frontEnd, std::string programFileName)
    : frontEnd_(frontEnd), programFileName_(std::move(programFileName)) {}

// Call it only from a catch block, since the message comes from the exception being handled. The
// outcome is set first, so it holds even when the box cannot be shown.
void UformTovrel::ShowCurrentException() noexcept {
    outcome_ = RunOutcome::ErrorBox;
    try {
        frontEnd_.ShowErrorBox(ErrorBoxText(CurrentExceptionMessage()));
    } catch (...) {
        // A front end that cannot show the box has nowhere else to report it.
    }
}

void UformTovrel::FormCreate() {
    outcome_ = RunOutcome::Done;
    try {
        RunStartUp();
    } catch (...) {
        // The sequence ends where it stands; the window keeps what it has.
        ShowCurrentException();
    }
}

void UformTovrel::RunStartUp() {
    // The root check gets the whole folder, not the copy cut for ExeFolder, so it never judges a
    // shortened path.
    const std::string programFolder = FolderPart(programFileName_);
    state_.ExeFolder = CutTo255(programFolder);
    if (const std::string problem = OutputRootProblem(programFolder); !problem.empty()) {
        // No output could be written inside such a root: nothing is read or offered.
        frontEnd_.SetApplicationTitle(kTitle);
        frontEnd_.SetCaption(kTitle);
        state_.ConfigOk = false;
        state_.ConfigProblem = problem;
        outcome_ = RunOutcome::ConfigError;
        frontEnd_.SetCaption(kConfigErrorCaption);
        frontEnd_.ExplainFailure(problem);
        return;
    }
    // Without a Tovrel.ini a window asks for the game folder and writes one.
    const FirstRunResult firstRun = OfferFirstRun(frontEnd_, programFileName_);
    // Loaded after the first-run offer, so that a file written there already counts in this
    // start-up.
    LoadConfiguration(state_);
    // A failed write explains the missing configuration better than the loader's own problem, but
    // it is no error when the configuration loaded anyway.
    if (firstRun.Outcome == FirstRunOutcome::NotWritten && !state_.ConfigOk)
        state_.ConfigProblem = NotWrittenExplanation(firstRun.Problem);
    if (state_.ConfigOk) {
        // A types list that is named but missing costs only a warning, and an empty key not even
        // that; start-up goes on either way.
        state_.ListsOk = platform::FileExists(state_.ObjectsTypesList);
        if (state_.ListsOk)
            LoadObjectsTypesList(state_);
        else if (!state_.ObjectsTypesList.empty())
            state_.ConfigWarnings.push_back(
                {DiagnosticLevel::Warning,
                 "the objects types list \"" + PathForMessage(state_.ObjectsTypesList) +
                     "\" (key \"objectstypeslist\" in " + kConfigFileName +
                     ") does not exist, so Mapobjects names the type folders by their numbers",
                 1,
                 {}});
        // Only the objects list decides ListsOk.
        state_.ListsOk = platform::FileExists(state_.ObjectsList);
        // A problem recorded earlier is kept; the text about the objects list only fills an empty
        // one.
        if (state_.ListsOk)
            LoadObjectsList(state_);
        else if (state_.ConfigProblem.empty())
            state_.ConfigProblem = ObjectsListProblem(state_.ObjectsList);
    }
    // Reported before the failure test, so the warnings appear even when start-up ends in the
    // configuration error.
    for (const Diagnostic& warning : state_.ConfigWarnings) frontEnd_.Report(warning);
    frontEnd_.SetApplicationTitle(kTitle);
    frontEnd_.SetCaption(kTitle);
    if (!state_.ConfigOk || !state_.ListsOk) {
        outcome_ = RunOutcome::ConfigError;
        frontEnd_.SetCaption(kConfigErrorCaption);
        frontEnd_.ExplainFailure(state_.ConfigProblem);
        return;
    }
    // Reached only with a good configuration and objects list; the fixed entries go in before the
    // list files.
    for (const char* entry : kFixedEntries) frontEnd_.AddEntry(entry);
    for (const std::string& name : state_.ListFileNames) frontEnd_.AddEntry(name);
}

void UformTovrel::CBlistsChange(int itemIndex) {
    // Stored before the caption call, so the choice stands even if that call throws. The cast
    // wraps: -1 is kept as 65535.
    state_.SelectedItem = static_cast<uint16_t>(itemIndex);
    try {
        frontEnd_.SetCaption(kTitle);
    } catch (...) {
        ShowCurrentException();
    }
}

void UformTovrel::BstartClick() {
    try {
        // Without a default, a compiler can warn when a new JobOutcome has no case here; such a
        // value would leave the previous outcome in place.
        switch (RunSelectedJob(state_, frontEnd_)) {
            case JobOutcome::Done: outcome_ = RunOutcome::Done; break;
            case JobOutcome::DoneNotWritten: outcome_ = RunOutcome::DoneNotWritten; break;
            case JobOutcome::Failed: outcome_ = RunOutcome::ErrorCaption; break;
        }
    } catch (...) {
        // The window stays open and the next Start works as before.
        ShowCurrentException();
    }
}

void UformTovrel::OverrideOutput(std::optional<OutputFormat> format, std::optional<bool> sheets,
                                 std::optional<bool> manifest, std::optional<bool> previews,
                                 std::optional<bool> gallery) {
    // An empty optional means "not given", which differs from false: previews = false turns them
    // off, nullopt keeps the configured value.
    if (format) state_.Format = *format;
    if (sheets) state_.Sheets = *sheets;
    if (manifest) state_.Manifest = *manifest;
    if (previews) state_.Previews = *previews;
    if (gallery) state_.Gallery = *gallery;
}

bool UformTovrel::FormClose() {
    CloseAnswer answer;
    try {
        answer = frontEnd_.AskClose(ClosePromptText());
    } catch (...) {
        ShowCurrentException();
        // A prompt that cannot be shown must not keep the window from closing.
        return true;
    }
    switch (answer) {
        case CloseAnswer::Yes:
            try {
                frontEnd_.OpenWebAddress(TOVREL_WEB_ADDRESS);
            } catch (...) {
                // Whether the browser started is not examined.
            }
            return true;
        case CloseAnswer::No:
            return true;
        case CloseAnswer::Cancel:
            return false;
    }
    // Reached only by a value outside the three answers; the window may then close.
    return true;
}

}  // namespace tovrel
