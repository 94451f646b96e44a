// Diagnostics gathered while a handler runs, the same cause once: reports of
// equal level and text are merged and their counts added up, in the order
// each cause first came. Front ends show them as lines after the handler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/jobport.h"

namespace tovrel {

class DiagnosticLog {
public:
    void Add(const Diagnostic& diagnostic);
    // The causes gathered since the last Take, merged, and forgets them.
    std::vector<Diagnostic> Take();

    // Every warning since the log was made, merged causes counted once.
    uint64_t WarningCount() const { return warnings_; }
    // The last warning or error reported, for displays that show one.
    const std::optional<Diagnostic>& LastProblem() const { return lastProblem_; }

private:
    std::vector<Diagnostic> pending_;
    uint64_t warnings_ = 0;
    std::optional<Diagnostic> lastProblem_;
};

// "TEXT", with " (N units)" when it stands for more than one thing or its
// unit is named.
std::string DiagnosticLine(const Diagnostic& diagnostic);

// What a window shows beside its captions and its error box: the last
// warning or error as the tooltip of its controls, and the problems reported
// during one handler as the error box's details. Notes are not shown.
class WindowExplanation {
public:
    void Add(const Diagnostic& diagnostic) { log_.Add(diagnostic); }
    // A handler begins: what the handlers before it reported is not its own.
    void BeginHandler() { log_.Take(); }
    // Start is pressed. A Start that runs a job forgets the explanation of
    // the run before it, so that the tooltip tells about this run only; a
    // Start with nothing chosen runs nothing and keeps it (the configuration
    // error's explanation stays until the program is started again).
    void BeginStart(bool runsAJob) {
        if (runsAJob) log_ = DiagnosticLog();
        BeginHandler();
    }
    // The tooltip: the last warning or error (DiagnosticLine), empty when none.
    std::string Tooltip() const { return log_.LastProblem() ? DiagnosticLine(*log_.LastProblem()) : std::string(); }
    // The errors and warnings reported since the handler began, one line each
    // ("warning: " before a warning), and forgets them.
    std::string TakeDetails();

private:
    DiagnosticLog log_;
};

}  // namespace tovrel
