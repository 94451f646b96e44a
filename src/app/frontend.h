// What a front end (the window, the command line, a test) offers the program:
// the caption, the drop-down entries, the error box, the close question,
// opening a web address and asking for a folder. The start-up and the
// handlers know only this; the jobs see only its JobReporter part.
#pragma once

#include <optional>
#include <string>

#include "jobs/jobport.h"

namespace tovrel {

enum class CloseAnswer { Yes, No, Cancel };

class FrontEnd : public JobReporter {
public:
    virtual std::string Caption() const = 0;
    // The name the system shows for the running program.
    virtual void SetApplicationTitle(const std::string& title) = 0;
    // Appends an entry to the drop-down list (after "ChooseList").
    virtual void AddEntry(const std::string& text) = 0;
    // The modal error box of an exception that left a handler; text as shown.
    virtual void ShowErrorBox(const std::string& text) = 0;
    // The close prompt: an information box with Yes, No and Cancel.
    virtual CloseAnswer AskClose(const std::string& text) = 0;
    // Opens a web address in the user's browser, never through a shell.
    virtual void OpenWebAddress(const std::string& address) = 0;
    // The system's modal folder dialog under this title: the folder chosen,
    // as a path the file services take, or none when the user cancels. A
    // front end with nobody to ask (the command line) answers none.
    virtual std::optional<std::string> AskForFolder(const std::string& /*title*/) { return std::nullopt; }
};

}  // namespace tovrel
