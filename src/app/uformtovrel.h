// The toolkit-free logic of the main window: start-up, the handlers and the
// close prompt, over the program state and a front end. Before FormCreate a
// front end shows the design caption "Tovrel" and the one entry "ChooseList".
// No exception leaves these handlers: whatever one raises goes to the error box.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "app/frontend.h"
#include "app/programstate.h"

namespace tovrel {

// How the last handler (start-up or Start) ended, beside what the front end
// showed: front ends without a person in front of them act on it.
enum class RunOutcome {
    Done,            // nothing failed (also: nothing was run)
    DoneNotWritten,  // the job ended, some outputs could not be written
    ErrorCaption,    // the caption shows an error
    ErrorBox,        // the error box was shown
    ConfigError,     // start-up ended in "Tovrel - config error!"
};

class UformTovrel {
public:
    // programFileName: the program's full file name (ExeFolder is its folder
    // part), or the output root given instead.
    UformTovrel(FrontEnd& frontEnd, std::string programFileName);

    // The start-up sequence; an exception is shown in the error box and ends it.
    // Without a Tovrel.ini in the current folder it first offers to write one
    // (OfferFirstRun): a front end that asks for folders is asked for the game folder.
    void FormCreate();
    // The user chose entry itemIndex of the drop-down list.
    void CBlistsChange(int itemIndex);
    // Start pressed: runs the job of SelectedItem; a map objects exception goes to the error box.
    void BstartClick();
    // The close prompt; true when the window may close.
    bool FormClose();
    // Output settings given beside Tovrel.ini (the command line's options),
    // in force from the next Start on; nothing keeps the configuration's.
    void OverrideOutput(std::optional<OutputFormat> format, std::optional<bool> sheets,
                        std::optional<bool> manifest = std::nullopt, std::optional<bool> previews = std::nullopt,
                        std::optional<bool> gallery = std::nullopt);

    const ProgramState& State() const { return state_; }
    RunOutcome Outcome() const { return outcome_; }

private:
    void RunStartUp();
    void ShowCurrentException() noexcept;

    FrontEnd& frontEnd_;
    std::string programFileName_;
    ProgramState state_;
    RunOutcome outcome_ = RunOutcome::Done;
};

// The error box's text: the message, with a full stop appended when its last
// character sorts after ".".
std::string ErrorBoxText(const std::string& message);

// Shows a message in the error box; when even that fails, nothing more is tried.
void ShowLastResortErrorBox(FrontEnd& frontEnd, const std::string& message) noexcept;

// Runs one handler of a window's logic. No exception may cross a window
// system's event loop: whatever still escapes the logic is shown in the
// error box, and when even that fails the window goes on.
template <typename Handler>
void RunGuarded(FrontEnd& frontEnd, Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowLastResortErrorBox(frontEnd, e.what());
    } catch (...) {
        ShowLastResortErrorBox(frontEnd, "Unknown exception");
    }
}

// The close prompt: two lines separated by a single CR.
std::string ClosePromptText();

}  // namespace tovrel
