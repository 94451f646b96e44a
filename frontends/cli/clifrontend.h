// The command line's front end: it keeps the drop-down entries and the
// caption, writes the error box to standard error as one line, and shows a
// job's progress on one line of standard error that it erases at the end.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/diagnosticlog.h"
#include "app/frontend.h"

namespace tovrel::cli {

class CliFrontEnd final : public FrontEnd {
public:
    // quiet: errors only, no progress, warnings or notes.
    CliFrontEnd(std::ostream& errors, bool showProgress, bool quiet = false);

    void SetCaption(const std::string& caption) override { caption_ = caption; }
    std::string Caption() const override { return caption_; }
    void SetApplicationTitle(const std::string& /*title*/) override {}
    void AddEntry(const std::string& text) override { entries_.push_back(text); }
    void ShowErrorBox(const std::string& text) override;
    // There is no window to close: nothing to ask, nothing to open.
    CloseAnswer AskClose(const std::string& /*text*/) override { return CloseAnswer::No; }
    void OpenWebAddress(const std::string& /*address*/) override {}
    void ShowProgress(const std::string& line) override;
    void Report(const Diagnostic& diagnostic) override { log_.Add(diagnostic); }

    // Erases the progress line, if one is shown.
    void EndProgress();
    // Writes what was reported since the last call, the same cause once, one
    // line each: errors always, warnings and notes unless quiet.
    void PrintDiagnostics();
    // Warnings reported so far, each cause once (also those quiet kept back).
    uint64_t WarningCount() const { return log_.WarningCount(); }

    // The drop-down entries by index, "ChooseList" first.
    const std::vector<std::string>& Entries() const { return entries_; }
    bool ErrorBoxShown() const { return errorBoxShown_; }

private:
    std::ostream& errors_;
    bool showProgress_;
    bool quiet_;
    DiagnosticLog log_;
    bool progressShown_ = false;
    bool errorBoxShown_ = false;
    std::string caption_ = "Tovrel";  // the design caption, until start-up sets one
    std::vector<std::string> entries_{"ChooseList"};
};

// The text on one line, each run of CR and LF one blank, and every other
// control character (names from data and from the user may hold them) shown
// as \xNN, so that the terminal never acts on one.
std::string Visible(std::string_view text);

}  // namespace tovrel::cli
