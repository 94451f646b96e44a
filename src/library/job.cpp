// The jobs run as tovrel-cli runs them, over a front end that keeps the
// caption, the entries and every explanation instead of printing them.
#include "tovrel/job.h"

#include <mutex>

#include "app/diagnosticlog.h"
#include "app/entryhelp.h"
#include "app/frontend.h"
#include "app/uformtovrel.h"
#include "library/exitstatus.h"
#include "common/kvsysutils.h"
#include "output/outputformat.h"
#include "platform/files.h"
#include "tovrel/error.h"

namespace tovrel {
namespace {

constexpr const char* kConfigName = "Tovrel.ini";

// Reports wait in the log, while error boxes and added lines go straight to the messages.
// TakeDiagnostics moves the waiting ones over, so it has to run before a line that should follow
// them.
class CollectingFrontEnd final : public FrontEnd {
public:
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    std::string Caption() const override { return caption_; }
    void SetApplicationTitle(const std::string& /*title*/) override {}
    void AddEntry(const std::string& text) override { entries_.push_back(text); }
    void ShowErrorBox(const std::string& text) override {
        TakeDiagnostics();  // what led to it comes first
        messages_.push_back({"error", text});
    }
    // Nobody is there to be asked, so the answer is fixed and a job never waits for one.
    CloseAnswer AskClose(const std::string& /*text*/) override { return CloseAnswer::No; }
    void OpenWebAddress(const std::string& /*address*/) override {}
    void Report(const Diagnostic& diagnostic) override { log_.Add(diagnostic); }

    // What was reported since the last call, the same cause once, as messages.
    void TakeDiagnostics() {
        for (const Diagnostic& d : log_.Take()) {
            const char* level = d.Level == DiagnosticLevel::Error     ? "error"
                                : d.Level == DiagnosticLevel::Warning ? "warning"
                                                                      : "note";
            messages_.push_back({level, DiagnosticLine(d)});
        }
    }
    void Add(const std::string& level, const std::string& text) { messages_.push_back({level, text}); }
    // The strict check asks for this after TakeDiagnostics has emptied the log, so the count has
    // to include warnings already taken.
    uint64_t WarningCount() const { return log_.WarningCount(); }
    const std::vector<std::string>& Entries() const { return entries_; }

    // Moves the messages out, so it is the last call on a front end; a second would return none of
    // the earlier ones.
    JobResult Result(int exitStatus) {
        TakeDiagnostics();
        return JobResult{caption_, exitStatus, std::move(messages_), entries_};
    }

private:
    DiagnosticLog log_;
    std::string caption_ = "Tovrel";
    // The list starts with one entry of its own, so those the form adds begin at index 1. The
    // index found here is passed to the form as its selection, so both must count alike.
    std::vector<std::string> entries_{"ChooseList"};
    std::vector<JobMessage> messages_;
};

// The current folder is the process's: one job at a time moves it, and puts
// it back when the job ends.
class CurrentFolderFor {
public:
    // The lock is taken even when the folder is empty and nothing moves, since that job too
    // depends on the current folder staying put.
    explicit CurrentFolderFor(const std::string& folder) : lock_(Mutex()) {
        if (folder.empty()) return;
        before_ = platform::FullPath(".");
        // A throw here skips the destructor, which is harmless: the folder has not moved, and the
        // lock, already built, is released.
        if (before_.empty() || !platform::SetCurrentFolder(folder))
            throw FileError("the folder of the configuration \"" + PathForMessage(folder) +
                            "\" cannot be made the current folder (" +
                            platform::OSErrorText(platform::LastOSError()) + "): check that it exists");
    }
    ~CurrentFolderFor() {
        // This body runs before the members are destroyed, so the folder is back in place before
        // the lock lets the next job in.
        if (!before_.empty()) platform::SetCurrentFolder(before_);
    }
    CurrentFolderFor(const CurrentFolderFor&) = delete;
    CurrentFolderFor& operator=(const CurrentFolderFor&) = delete;

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    std::lock_guard<std::mutex> lock_;
    std::string before_;
};

}  // namespace

// A wrong configuration name or an unusable folder throws FileError; a bad root, format or entry
// instead comes back as a result with error messages and the usage status.
JobResult RunJob(const JobRequest& request) {
    const std::string folder = FolderPart(request.Config);
    // What follows the folder part must match exactly, letter case included: "maps/Tovrel.ini"
    // passes, "maps/tovrel.ini" does not.
    if (request.Config.substr(folder.size()) != kConfigName)
        throw FileError("the configuration \"" + request.Config + "\" must be a file named " + kConfigName +
                        ": the program reads it by that name from its folder");
    // A root given is taken from the caller's current folder; none is the
    // configuration's folder.
    std::string programFileName = platform::FullPath(request.Root.value_or(folder.empty() ? "." : folder));
    // Built after the root was made a full path, as a relative root would otherwise be resolved
    // against the configuration's folder. Declared before the form, it also outlives it, so the
    // form is destroyed while the folder is still the job's.
    CurrentFolderFor current(folder);
    CollectingFrontEnd frontEnd;
    if (programFileName.empty()) {
        frontEnd.Add("error", "the output root '" + request.Root.value_or(".") + "' cannot be made a full path (" +
                                  platform::OSErrorText(platform::LastOSError()) +
                                  "): the current folder is gone or its path is too long; give a full path");
        return frontEnd.Result(kExitUsage);
    }
    // The form is given a folder path ending in a separator, so "/out" and "/out/" come to the
    // same.
    if (programFileName.back() != '/' && programFileName.back() != '\\') programFileName += platform::kPathSeparator;
    if (request.Root && !platform::FolderExists(programFileName))
        frontEnd.Note("the output root \"" + programFileName +
                      "\" (--root) does not exist yet: it is made when the first file is written");

    std::optional<OutputFormat> format;
    if (request.Format) {
        format = ParseOutputFormat(*request.Format, LetterCase::Exact);
        if (!format) {
            frontEnd.Add("error", "the format needs " + OutputFormatChoices() + ", not '" + *request.Format + "'");
            return frontEnd.Result(kExitUsage);
        }
    }

    UformTovrel form(frontEnd, programFileName);
    form.FormCreate();
    frontEnd.TakeDiagnostics();
    // Kept now because the outcome is read again after the start click, for the job itself.
    const RunOutcome startUp = form.Outcome();
    // Turns only a success into a failure; a status that already tells of an error is kept. It
    // adds its line after the diagnostics were taken, so that line comes last.
    const auto strict = [&](int status) {
        if (!request.Strict || status != kExitOk || frontEnd.WarningCount() == 0) return status;
        const uint64_t n = frontEnd.WarningCount();
        frontEnd.Add("error", "strict: " + std::to_string(n) + (n == 1 ? " warning makes" : " warnings make") +
                                  " this run fail");
        return kExitFailed;
    };
    // Without an entry the run ends after start-up, and the result carries the entries that can be
    // chosen.
    if (request.Entry.empty()) return frontEnd.Result(strict(library::ExitStatusOf(startUp)));
    if (startUp != RunOutcome::Done) return frontEnd.Result(library::ExitStatusOf(startUp));

    const std::optional<size_t> index = FindEntryNamed(frontEnd.Entries(), request.Entry);
    if (!index) {
        frontEnd.Add("error", "unknown entry '" + request.Entry + "'");
        for (const std::string& line : ExplainUnknownEntry(form.State(), request.Entry)) frontEnd.Add("error", line);
        return frontEnd.Result(kExitUsage);
    }
    // A flag that is not set passes no value rather than false, so a request can switch an output
    // on but never off.
    form.OverrideOutput(format, request.Sheets ? std::optional<bool>(true) : std::nullopt,
                        request.Manifest ? std::optional<bool>(true) : std::nullopt,
                        request.Previews ? std::optional<bool>(true) : std::nullopt,
                        request.Gallery ? std::optional<bool>(true) : std::nullopt);
    form.CBlistsChange(static_cast<int>(*index));
    form.BstartClick();
    frontEnd.TakeDiagnostics();
    return frontEnd.Result(strict(library::ExitStatusOf(form.Outcome())));
}

namespace library {

// A run that finished but left files unwritten counts as failed. The switch has no default, so
// compilers can warn of an outcome without a case; the last return covers values outside the
// enumeration.
int ExitStatusOf(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Done: return kExitOk;
        case RunOutcome::DoneNotWritten:
        case RunOutcome::ErrorCaption:
        case RunOutcome::ErrorBox: return kExitFailed;
        case RunOutcome::ConfigError: return kExitConfig;
    }
    return kExitFailed;
}

}  // namespace library

}  // namespace tovrel
