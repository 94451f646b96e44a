// The export jobs run as tovrel-cli runs them: the start-up over a
// "Tovrel.ini", one entry of the drop-down list chosen, Start pressed once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrel {

// The exit statuses of tovrel-cli, for the jobs and the subcommands alike.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // an error caption, an error box, outputs not written, a failed subcommand
inline constexpr int kExitUsage = 2;   // a usage error
inline constexpr int kExitConfig = 3;  // the configuration error

struct JobRequest {
    // An entry's index in decimal or its exact text ("WholeH3spritelod",
    // "mylist.sll"); empty: no job, only the start-up and its entries.
    std::string Entry;
    // The configuration file. It must be named "Tovrel.ini": the program
    // reads it by that name from the current folder, so the job runs with
    // its folder as the current folder (the folder is the process's: jobs of
    // one process run one at a time).
    std::string Config = "Tovrel.ini";
    // The output root and base of the lists folder (a relative one from the
    // current folder of the caller); none: the folder of the configuration.
    std::optional<std::string> Root;
    // The outputs, instead of the configuration's: "bmp" or "png".
    std::optional<std::string> Format;
    bool Sheets = false;
    bool Previews = false;
    bool Gallery = false;
    bool Manifest = false;
    // Every warning makes the run fail (exit status 1), as --strict does.
    bool Strict = false;
};

struct JobMessage {
    std::string Level;  // "error", "warning" or "note"
    std::string Text;   // as tovrel-cli prints it after its "tovrel-cli: " (and "warning: ", "note: ")
};

struct JobResult {
    std::string Caption;
    int ExitStatus = kExitOk;
    std::vector<JobMessage> Messages;
    std::vector<std::string> Entries;  // the drop-down list, "ChooseList" first
};

// Never raises for what the command line reports by its exit status (a
// configuration error, an unknown entry, a failed job); FileError when the
// configuration's folder cannot be made the current folder.
JobResult RunJob(const JobRequest& request);

}  // namespace tovrel
