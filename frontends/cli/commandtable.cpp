#include "commandtable.h"

#include <algorithm>
#include <limits>

#include "output/outputformat.h"
#include "subcommands.h"

namespace tovrel::cli {
namespace {

// The help text's options: each name (and value) in a column of this width,
// its text beside it, or after two blanks when the name is wider.
constexpr size_t kHelpColumn = 14;

constexpr const char* kInitSynopsis = "       tovrel-cli [--root DIR] --init GAMEFOLDER\n";
constexpr const char* kVersionSynopsis = "       tovrel-cli --help | --version\n";
constexpr const char* kAbout =
    "\n"
    "Reads Tovrel.ini from the current folder, like the Tovrel window.\n"
    "Without ENTRY: lists the entries of the drop-down list (INDEX<TAB>TEXT),\n"
    "then the caption. With ENTRY (an entry's index or its exact text): runs\n"
    "that entry's job as Start would, then prints the caption.\n"
    "\n";
constexpr const char* kExitStatuses =
    "\n"
    "Exit status: 0 done, 1 an error caption, an error box or outputs not\n"
    "written, 2 a usage error, 3 the configuration error. --init: 0 written,\n"
    "1 a file or folder could not be written, 2 nothing written (a Tovrel.ini\n"
    "is there already, or no game folder, data folder or archive).\n"
    "\n"
    "A subcommand is the first word only: tovrel-cli SUBCOMMAND --help tells\n"
    "more. An entry named like a subcommand is reached with -- before it.\n";

JobOption Flag(std::string name, bool JobArguments::*field, std::vector<std::string> help) {
    JobOption option;
    option.name = std::move(name);
    option.flag = field;
    option.help = std::move(help);
    return option;
}

// An option whose value names a folder; an empty one is refused.
JobOption FolderOption(std::string name, std::string needs, std::optional<std::string> JobArguments::*field) {
    JobOption option;
    option.name = name;
    option.needs = [needs] { return needs; };
    option.take = [name, needs, field](JobArguments& args, const std::string& value) -> std::string {
        if (value.empty()) return "option '" + name + "' needs " + needs;
        args.*field = value;
        return {};
    };
    option.completion = ValueCompletion::Folders;
    return option;
}

std::vector<JobOption> MakeJobOptions() {
    JobOption root = FolderOption("--root", "a folder", &JobArguments::root);
    root.value = "DIR";
    root.help = {"output root and base of the lists folder, instead of the", "program's folder"};
    root.inSynopsis = true;

    JobOption quiet = Flag("--quiet", &JobArguments::quiet, {"errors only: no progress line, warnings or notes"});
    quiet.inSynopsis = true;
    JobOption strict =
        Flag("--strict", &JobArguments::strict, {"every warning is an error: exit status 1 when any was given"});
    strict.inSynopsis = true;

    JobOption format;
    format.name = "--format";
    format.needs = [] { return OutputFormatChoices(); };
    // In any letter case, as the key "format" of Tovrel.ini takes it.
    format.take = [](JobArguments& args, const std::string& value) -> std::string {
        args.format = ParseOutputFormat(value, LetterCase::Any);
        if (!args.format) return "option '--format' needs " + OutputFormatChoices() + ", not '" + value + "'";
        return {};
    };
    format.words = {"bmp", "png"};  // the formats' names (tovrel-mkcompletion checks them against the formats)
    format.completion = ValueCompletion::Words;
    format.help = {"the files written, instead of Tovrel.ini's format"};

    JobOption init = FolderOption("--init", "a game folder", &JobArguments::init);
    init.value = "GAMEFOLDER";
    init.help = {"writes Tovrel.ini into the current folder for that",
                 "game folder, and the lists folder and object lists it names",
                 "when missing; never replaces a Tovrel.ini"};
    init.restMayFollow = true;

    return {root,
            quiet,
            strict,
            format,
            Flag("--sheets", &JobArguments::sheets, {"a sprite sheet (PNG and JSON) beside each sprite's frames"}),
            Flag("--manifest", &JobArguments::manifest, {"a sprite.json in each sprite's folder, for pack-def"}),
            Flag("--previews", &JobArguments::previews, {"an animated PNG of each group beside each sprite's frames"}),
            Flag("--gallery", &JobArguments::gallery, {"a gallery page, index.html, in the output root"}),
            init,
            Flag("--help", &JobArguments::help, {}),
            Flag("--version", &JobArguments::version, {})};
}

SubcommandOption Shown(std::string name) {
    SubcommandOption option;
    option.name = std::move(name);
    return option;
}
SubcommandOption Valued(std::string name, ValueCompletion completion = ValueCompletion::Files,
                        std::vector<std::string> words = {}) {
    return {std::move(name), true, completion, std::move(words)};
}
// --quiet keeps a subcommand's notes back; it is not told in the usage.
const SubcommandOption kQuiet{"--quiet", false, ValueCompletion::Files, {}, false};

std::vector<Subcommand> MakeSubcommands() {
    return {
        {"list", "[--json] ARCHIVE", {Shown("--json")}, 1, 1, ListCommand},
        {"info", "[--json] ARCHIVE ENTRY\n       tovrel-cli info [--json] FILE", {Shown("--json")}, 1, 2, InfoCommand},
        {"pack-def",
         "[--encoding N] [--nearest] [--any-size] SOURCE OUT.def",
         {Valued("--encoding", ValueCompletion::Words, {"0", "1", "2", "3"}), Shown("--nearest"), Shown("--any-size"),
          kQuiet},
         2,
         2,
         PackDefCommand},
        {"pack-image", "SOURCE OUT", {kQuiet}, 2, 2, PackImageCommand},
        {"pack-lod",
         "[--store] FOLDER OUT.lod\n"
         "       tovrel-cli pack-lod [--store] --update ARCHIVE [--add FILE]... [--replace FILE]... [--remove NAME]...",
         {Shown("--store"), Valued("--update"), Valued("--add"), Valued("--replace"),
          Valued("--remove", ValueCompletion::Nothing), kQuiet},
         0,
         2,
         PackLodCommand},
        {"unpack-lod", "[--force] ARCHIVE FOLDER", {Shown("--force"), kQuiet}, 2, 2, UnpackLodCommand},
        {"extract",
         "[--force] [--to FOLDER] ARCHIVE NAME...",
         {Shown("--force"), Valued("--to", ValueCompletion::Folders), kQuiet},
         2,
         std::numeric_limits<size_t>::max(),
         ExtractCommand},
    };
}

}  // namespace

std::string JobOption::WithValue() const {
    if (!TakesValue()) return name;
    return name + ' ' + (value.empty() ? Joined(words, "|") : value);
}

const std::vector<JobOption>& JobOptions() {
    static const std::vector<JobOption> table = MakeJobOptions();
    return table;
}

const std::vector<std::string>& ParsedWords::All(const std::string& option) const {
    static const std::vector<std::string> none;
    const auto found = values.find(option);
    return found == values.end() ? none : found->second;
}

const SubcommandOption* Subcommand::Option(const std::string& option) const {
    for (const SubcommandOption& o : options)
        if (o.name == option) return &o;
    return nullptr;
}

const std::vector<Subcommand>& Subcommands() {
    static const std::vector<Subcommand> table = MakeSubcommands();
    return table;
}

const Subcommand* FindSubcommand(const std::string& word) {
    for (const Subcommand& command : Subcommands())
        if (command.name == word) return &command;
    return nullptr;
}

std::string HelpText() {
    std::string text = "Usage: tovrel-cli";
    for (const JobOption& option : JobOptions())
        if (option.inSynopsis) text += " [" + option.WithValue() + "]";
    text += " [ENTRY]\n";
    text += kInitSynopsis;
    for (const Subcommand& command : Subcommands()) text += "       tovrel-cli " + command.name + ' ' + command.usage + '\n';
    text += kVersionSynopsis;
    text += kAbout;
    for (const JobOption& option : JobOptions()) {
        if (option.help.empty()) continue;
        std::string head = "  " + option.WithValue();
        head.resize(std::max(head.size() + 2, kHelpColumn), ' ');
        text += head + option.help.front() + '\n';
        for (size_t i = 1; i < option.help.size(); ++i) text += std::string(kHelpColumn, ' ') + option.help[i] + '\n';
    }
    text += kExitStatuses;
    return text;
}

std::vector<std::string> TableDisagreements() {
    std::vector<std::string> problems;
    for (const JobOption& option : JobOptions()) {
        if (option.name == "--format") {
            for (const std::string& word : option.words)
                if (!ParseOutputFormat(word, LetterCase::Exact))
                    problems.push_back("--format offers '" + word + "', which names no output format");
            if (OneOf(option.words) != OutputFormatChoices())
                problems.push_back("--format offers " + OneOf(option.words) + ", the formats are " +
                                   OutputFormatChoices());
        }
        if (option.TakesValue() && (option.completion == ValueCompletion::Words) == option.words.empty())
            problems.push_back(option.name + " completes words, but has none, or has words it does not complete");
    }
    for (const Subcommand& command : Subcommands())
        for (const SubcommandOption& option : command.options)
            if (option.offered && command.usage.find(option.name) == std::string::npos)
                problems.push_back(command.name + " offers " + option.name + ", which its usage does not name");
    return problems;
}

std::string Joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : separator) + w;
    return line;
}

std::string OneOf(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

}  // namespace tovrel::cli
