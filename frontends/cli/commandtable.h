// tovrel-cli's command line in one table: the options of the jobs and the
// subcommands with theirs. Both parsers read it, and the help text and the
// bash completion (tovrel-mkcompletion) are made from it, so that an option
// is added, renamed or dropped in one place.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "jobs/jobport.h"

namespace tovrel::cli {

// What the completion offers for an option's value.
enum class ValueCompletion {
    Files,    // the names of files
    Folders,  // the names of folders
    Words,    // the option's words
    Nothing,  // a name that only the data holds
};

// The command line of the jobs, sorted out.
struct JobArguments {
    std::optional<std::string> root;
    std::optional<std::string> entry;
    std::optional<std::string> init;  // the game folder of --init
    std::optional<OutputFormat> format;
    bool sheets = false;
    bool manifest = false;
    bool previews = false;
    bool gallery = false;
    bool quiet = false;
    bool strict = false;
    bool help = false;
    bool version = false;
};

// One option of the jobs: a flag, or an option with a value (given as the
// next word or after "=").
struct JobOption {
    std::string name;
    bool JobArguments::*flag = nullptr;  // a flag: the field it sets
    // An option with a value: what it needs (for "option 'NAME' needs ..."),
    // and what takes the value: it fills the arguments, or returns the usage
    // error's message.
    std::function<std::string()> needs;
    std::function<std::string(JobArguments&, const std::string& value)> take;
    std::string value;               // the value's name in the help text; the words joined by '|' when empty
    std::vector<std::string> words;  // the values there are, when they are few
    ValueCompletion completion = ValueCompletion::Files;
    std::vector<std::string> help;   // the help text's lines; none: told in the usage lines
    bool inSynopsis = true;          // named in the first usage line; false: it has a usage line of its own
    // The words after its value may be the rest of it (a folder cut at its
    // blanks because it was not written in double quotes).
    bool restMayFollow = false;

    bool TakesValue() const { return flag == nullptr; }
    // "--name VALUE", or "--name" for a flag.
    std::string WithValue() const;
};

// The options of the jobs, in the order of the help text and the completion.
const std::vector<JobOption>& JobOptions();

// The words of one subcommand's command line, sorted out.
struct Subcommand;
struct ParsedWords {
    const Subcommand* command = nullptr;                     // the row of the table they were sorted out by
    std::set<std::string> flags;                            // options without a value that were given
    std::map<std::string, std::vector<std::string>> values;  // options with a value, each time given
    std::vector<std::string> operands;                       // the other words, in order

    bool Has(const std::string& flag) const { return flags.contains(flag); }
    const std::vector<std::string>& All(const std::string& option) const;
};

// One option of a subcommand.
struct SubcommandOption {
    std::string name;
    bool takesValue = false;  // the next word or the text after "=" is its value; it may repeat
    ValueCompletion completion = ValueCompletion::Files;
    std::vector<std::string> words;  // the values there are, when they are few
    bool offered = true;             // false: accepted, but neither told nor completed
    std::string value;               // the value's name in the usage and the help
    std::vector<std::string> help;   // its lines in the subcommand's help

    // "--name VALUE", or "--name" for a flag.
    std::string WithValue() const;
};

struct Subcommand {
    std::string name;
    std::string usage;                       // after "tovrel-cli NAME "
    std::vector<SubcommandOption> options;   // in the order of the usage
    size_t minOperands = 0;
    size_t maxOperands = 0;
    std::function<int(const ParsedWords&)> run;
    std::vector<std::string> about;  // what it does, the lines of its help below the usage
    std::string example;             // a command line of it, for its help

    const SubcommandOption* Option(const std::string& option) const;
};

// A usage error that a subcommand finds in its words beyond their count and
// kinds (a value it does not take, words that do not go together); the
// subcommand's usage follows its message.
struct UsageMistake : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The subcommands, in the order of the help text and the completion.
const std::vector<Subcommand>& Subcommands();
// The subcommand a word names; nullptr for any other word.
const Subcommand* FindSubcommand(const std::string& word);

// tovrel-cli --help.
std::string HelpText();
// tovrel-cli NAME --help: the usage, what it does, a line for each option
// and an example.
std::string SubcommandHelpText(const Subcommand& command);

// The line after "unknown option 'WORD'": "did you mean '--NAME'?" for the
// option of `options` that WORD (without what follows a "=") is a slip of;
// empty when it is none's.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& options);
// The names of the options of the jobs, and of a subcommand's (--help too).
std::vector<std::string> JobOptionNames();
std::vector<std::string> OptionNames(const Subcommand& command);

// Where the table disagrees with itself or with the program (an option that
// its usage does not name, a format that the formats table does not know):
// one line each, none when all agree.
std::vector<std::string> TableDisagreements();

// The words as one line, separator between them.
std::string Joined(const std::vector<std::string>& words, const std::string& separator = " ");
// The words as a choice in a message: "0, 1, 2 or 3".
std::string OneOf(const std::vector<std::string>& words);

}  // namespace tovrel::cli
