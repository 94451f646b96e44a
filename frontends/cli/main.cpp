// tovrel-cli: the window's start-up, entries, Start and captions without a
// window.
//
//   tovrel-cli [OPTIONS] [ENTRY]
//   tovrel-cli [--root DIR] --init GAMEFOLDER
//   tovrel-cli SUBCOMMAND ...   (subcommands.h)
//   tovrel-cli --help | --version
//
// The options and subcommands are those of the table in commandtable.cpp.
//
// Without ENTRY it lists the drop-down entries ("INDEX<TAB>TEXT") and then the
// caption; with ENTRY (an index or an entry's exact text) it chooses that entry,
// presses Start once and prints the caption as the last line.
#include <cstddef>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/entryhelp.h"
#include "app/initconfig.h"
#include "app/outputroot.h"
#include "app/uformtovrel.h"
#include "common/kvsysutils.h"
#include "library/exitstatus.h"
#include "output/outputformat.h"
#include "clifrontend.h"
#include "commandtable.h"
#include "exitstatus.h"
#include "subcommands.h"
#include "platform/files.h"
#include "platform/terminal.h"

namespace {

using tovrel::cli::CliFrontEnd;
using tovrel::cli::JobArguments;
using tovrel::cli::kExitConfig;
using tovrel::cli::kExitFailed;
using tovrel::cli::kExitOk;
using tovrel::cli::kExitUsage;

// The usage error, the lines that explain it, and where to read more.
int UsageError(const std::string& message, const std::vector<std::string>& explanation = {}) {
    std::cerr << "tovrel-cli: " << tovrel::cli::Visible(message) << "\n";
    for (const std::string& line : explanation) std::cerr << "tovrel-cli: " << tovrel::cli::Visible(line) << '\n';
    std::cerr << "Try 'tovrel-cli --help'.\n";
    return kExitUsage;
}

// A usage error: its message and the lines that explain it.
struct UsageProblem {
    std::string message;  // empty when all is well
    std::vector<std::string> explanation;
};

// The option a word gives, and whether its value follows "=" in the word.
const tovrel::cli::JobOption* FindOption(const std::string& word, bool& valueInWord) {
    for (const tovrel::cli::JobOption& option : tovrel::cli::JobOptions()) {
        valueInWord = option.TakesValue() && word.starts_with(option.name + "=");
        if (word == option.name || valueInWord) return &option;
    }
    return nullptr;
}

// Fills args from the table of options; returns the usage error, an empty
// message when all is well.
UsageProblem Parse(const std::vector<std::string>& words, JobArguments& args) {
    std::vector<std::string> loose;  // the words that are no option nor an option's value
    size_t looseBeforeInit = 0;      // how many of them came before --init
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        bool valueInWord = false;
        const tovrel::cli::JobOption* option = optionsEnded ? nullptr : FindOption(w, valueInWord);
        if (!optionsEnded && w == "--") {
            optionsEnded = true;
        } else if (option && !option->TakesValue()) {
            args.*option->flag = true;
        } else if (option) {
            if (!valueInWord && i + 1 == words.size())
                return {"option '" + option->name + "' needs " + option->needs(), {}};
            const std::string value = valueInWord ? w.substr(option->name.size() + 1) : words[++i];
            if (std::string problem = option->take(args, value); !problem.empty()) return {problem, {}};
            if (option->restMayFollow) looseBeforeInit = loose.size();
        } else if (!optionsEnded && w.size() > 1 && w[0] == '-') {
            const std::string near = tovrel::cli::DidYouMean(w, tovrel::cli::JobOptionNames());
            return {"unknown option '" + w + "'", near.empty() ? std::vector<std::string>{} : std::vector{near}};
        } else {
            // With --init the words after it may be the rest of its folder.
            if (!args.init && !loose.empty()) return {"more than one entry given", {}};
            loose.push_back(w);
        }
    }
    if (!loose.empty()) args.entry = loose.front();
    if (args.init && args.entry) {
        // Words after the game folder are most likely the rest of its path,
        // cut at its blanks because it was not written in double quotes.
        const std::vector<std::string> after(loose.begin() + static_cast<std::ptrdiff_t>(looseBeforeInit),
                                             loose.end());
        if (after.empty()) return {"option '--init' takes no entry", {}};
        const std::string folder = *args.init + " " + tovrel::cli::Joined(after);
        return {"option '--init' takes no entry",
                {"the game folder seems to hold blanks, so it must be written in double quotes: --init \"" + folder +
                 "\""}};
    }
    return {};
}

// The word as a shell reads it back: as it stands when it holds nothing a
// shell would take apart, else in double quotes.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_-+.,:/\\@%=") == std::string::npos;
    return plain ? word : "\"" + word + "\"";
}

// How to export the sprite or image an unknown entry names, alone: the
// export command for it, with this run's output root and options of the outputs.
std::string ExportHint(const tovrel::ArchiveEntryNamed& named, const std::string& programFileName,
                       const std::vector<std::string>& outputOptions) {
    const std::string archive = tovrel::PathForMessage(named.Archive);
    // Without its final separator: on Windows a backslash before a closing
    // quote would quote it.
    std::string root = tovrel::platform::DisplayPath(tovrel::FolderPart(programFileName));
    const bool topFolder = root.size() == 1 || (root.size() == 3 && root[1] == ':');
    if (!topFolder && (root.back() == '/' || root.back() == '\\')) root.pop_back();
    std::string command = "tovrel-cli export --root " + ShellWord(root);
    for (const std::string& option : outputOptions) command += ' ' + ShellWord(option);
    command += ' ' + ShellWord(archive) + ' ' + ShellWord(named.Entry);
    return "'" + named.Entry + "' is " +
           (named.Sprite ? "a sprite of the sprite archive \"" : "an image of the bitmap archive \"") + archive +
           "\", not an entry: to export " + (named.Sprite ? "that sprite" : "that image") + " alone, run: " + command;
}

// The word of --format for a format, as the table offers it.
std::string FormatWord(tovrel::OutputFormat format) {
    for (const tovrel::cli::JobOption& option : tovrel::cli::JobOptions())
        for (const std::string& word : option.words)
            if (option.name == "--format" && tovrel::ParseOutputFormat(word, tovrel::LetterCase::Exact) == format)
                return word;
    return {};
}

// The options of the outputs given, as words of a command line.
std::vector<std::string> OutputOptionWords(const JobArguments& args) {
    std::vector<std::string> words;
    if (args.format) words.push_back("--format=" + FormatWord(*args.format));
    if (args.sheets) words.push_back("--sheets");
    if (args.manifest) words.push_back("--manifest");
    if (args.previews) words.push_back("--previews");
    if (args.gallery) words.push_back("--gallery");
    return words;
}

// The program's file name whose folder part is the output root: the root
// given, absolute and with a trailing separator, or else the executable
// itself, or the current folder for an installed program (DefaultOutputRoot).
// Empty, with the OS error saying why, when the root given cannot be made
// absolute (the current folder is gone, or its path is too long).
std::string ProgramFileName(const JobArguments& args) {
    if (!args.root) return tovrel::DefaultOutputRoot(tovrel::platform::ProgramFileName()).ProgramFileName;
    std::string root = tovrel::platform::FullPath(*args.root);
    if (root.empty()) return root;
    if (root.back() != '/' && root.back() != '\\') root += tovrel::platform::kPathSeparator;
    return root;
}

// The usage error of a root that cannot be made absolute.
int UnresolvedRoot(const JobArguments& args) {
    const std::string why = tovrel::platform::OSErrorText(tovrel::platform::LastOSError());
    return UsageError("the output root '" + *args.root + "' cannot be made a full path (" + why +
                      "): the current folder is gone or its path is too long; give --root a full path");
}

// With --strict a run that gave warnings fails, and says why.
int StrictStatus(const JobArguments& args, const CliFrontEnd& frontEnd, int status) {
    if (!args.strict || status != kExitOk || frontEnd.WarningCount() == 0) return status;
    std::cerr << "tovrel-cli: --strict: " << frontEnd.WarningCount()
              << (frontEnd.WarningCount() == 1 ? " warning makes" : " warnings make") << " this run fail\n";
    return kExitFailed;
}

int Run(const JobArguments& args) {
    const std::string programFileName = ProgramFileName(args);
    if (programFileName.empty() && args.root) return UnresolvedRoot(args);
    CliFrontEnd frontEnd(std::cerr, tovrel::platform::StandardErrorIsTerminal(), args.quiet);
    if (args.root && !tovrel::platform::FolderExists(programFileName))
        frontEnd.Note("the output root \"" + programFileName +
                      "\" (--root) does not exist yet: it is made when the first file is written");
    tovrel::UformTovrel form(frontEnd, programFileName);
    form.FormCreate();
    frontEnd.PrintDiagnostics();
    const tovrel::RunOutcome startUp = form.Outcome();

    if (!args.entry) {
        const auto& entries = frontEnd.Entries();
        for (size_t i = 0; i < entries.size(); ++i) std::cout << i << '\t' << entries[i] << '\n';
        std::cout << frontEnd.Caption() << std::endl;
        return StrictStatus(args, frontEnd, tovrel::library::ExitStatusOf(startUp));
    }
    if (startUp != tovrel::RunOutcome::Done) {  // the start-up ended early; no job is run
        std::cout << frontEnd.Caption() << std::endl;
        return tovrel::library::ExitStatusOf(startUp);
    }
    const std::optional<size_t> index = tovrel::FindEntryNamed(frontEnd.Entries(), *args.entry);
    if (!index) {
        std::vector<std::string> explanation = tovrel::ExplainUnknownEntry(form.State(), *args.entry);
        if (const auto named = tovrel::FindArchiveEntry(form.State(), *args.entry))
            explanation.insert(explanation.begin(), ExportHint(*named, programFileName, OutputOptionWords(args)));
        if (tovrel::cli::IsSubcommand(*args.entry))
            explanation.push_back("'" + *args.entry + "' is a subcommand only as the first word: tovrel-cli " +
                                  *args.entry + " --help");
        return UsageError("unknown entry '" + *args.entry + "'", explanation);
    }

    form.OverrideOutput(args.format, args.sheets ? std::optional<bool>(true) : std::nullopt,
                        args.manifest ? std::optional<bool>(true) : std::nullopt,
                        args.previews ? std::optional<bool>(true) : std::nullopt,
                        args.gallery ? std::optional<bool>(true) : std::nullopt);
    form.CBlistsChange(static_cast<int>(*index));
    form.BstartClick();
    frontEnd.PrintDiagnostics();
    std::cout << frontEnd.Caption() << std::endl;
    return StrictStatus(args, frontEnd, tovrel::library::ExitStatusOf(form.Outcome()));
}

// --init: what was done on standard output, notes and the problem on standard error.
int RunInit(const JobArguments& args) {
    const std::string programFileName = ProgramFileName(args);
    if (programFileName.empty() && args.root) return UnresolvedRoot(args);
    const tovrel::InitResult result = tovrel::InitConfiguration(*args.init, programFileName);
    for (const std::string& line : result.Done) std::cout << tovrel::cli::Visible(line) << '\n';
    for (const std::string& line : result.Notes) std::cerr << "tovrel-cli: note: " << tovrel::cli::Visible(line) << '\n';
    if (result.Outcome == tovrel::InitOutcome::Written) {
        const std::string root = tovrel::platform::DisplayPath(tovrel::FolderPart(programFileName));
        // Without --root the files go beside the program (or, for an
        // installed program, below the current folder), which may not be
        // where the user looks.
        if (!args.root) {
            const bool beside = tovrel::DefaultOutputRoot(tovrel::platform::ProgramFileName()).Kind ==
                                tovrel::DefaultRootKind::ProgramFolder;
            std::cerr << "tovrel-cli: note: without --root the output root is "
                      << (beside ? "the program's folder \"" : "the current folder \"") << tovrel::cli::Visible(root)
                      << (beside ? "\"" : "\" (the program is installed, its own folder is not for outputs)")
                      << ": the jobs write their files below it and the lists folder is there; to choose another "
                         "place, remove Tovrel.ini and run --init again with --root DIR, then give that --root at "
                         "every run\n";
        }
        return kExitOk;
    }
    std::cerr << "tovrel-cli: " << tovrel::cli::Visible(result.Problem) << '\n';
    // On Windows a backslash before the closing quote makes it a quote of
    // the path ("C:\Games\My Game\" arrives as C:\Games\My Game").
    const std::string& game = *args.init;
    if (game.back() == '"' && !tovrel::platform::FolderExists(game))
        std::cerr << "tovrel-cli: the game folder ends in a double quote: the final backslash escaped the closing "
                     "quote, so write the path without it: --init \""
                  << tovrel::cli::Visible(game.substr(0, game.find_last_not_of("\"\\") + 1)) << "\"\n";
    return result.Outcome == tovrel::InitOutcome::WriteFailed ? kExitFailed : kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Standard output is compared byte for byte: "\n" stays one byte on every system.
    tovrel::platform::UseBinaryStandardOutput();
    if (argc > 1 && tovrel::cli::IsSubcommand(argv[1]))
        return tovrel::cli::RunSubcommand(std::vector<std::string>(argv + 1, argv + argc));
    JobArguments args;
    const UsageProblem problem = Parse(std::vector<std::string>(argv + 1, argv + argc), args);
    if (!problem.message.empty()) return UsageError(problem.message, problem.explanation);
    if (args.help) {
        std::cout << tovrel::cli::HelpText();
        return kExitOk;
    }
    if (args.version) {
        std::cout << "tovrel-cli " << TOVREL_VERSION << '\n';
        return kExitOk;
    }
    try {
        return args.init ? RunInit(args) : Run(args);
    } catch (const std::exception& e) {
        std::cerr << tovrel::cli::Visible(e.what()) << '\n';
        return kExitFailed;
    }
}
