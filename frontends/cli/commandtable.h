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
    bool inSynopsis = false;         // named in the first usage line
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
};

struct Subcommand {
    std::string name;
    std::string usage;                       // after "tovrel-cli NAME "
    std::vector<SubcommandOption> options;   // in the order of the usage
    size_t minOperands = 0;
    size_t maxOperands = 0;
    std::function<int(const ParsedWords&)> run;

    const SubcommandOption* Option(const std::string& option) const;
};

// The subcommands, in the order of the help text and the completion.
const std::vector<Subcommand>& Subcommands();
// The subcommand a word names; nullptr for any other word.
const Subcommand* FindSubcommand(const std::string& word);

// tovrel-cli --help.
std::string HelpText();

// Where the table disagrees with itself or with the program (an option that
// its usage does not name, a format that the formats table does not know):
// one line each, none when all agree.
std::vector<std::string> TableDisagreements();

// The words as one line, separator between them.
std::string Joined(const std::vector<std::string>& words, const std::string& separator = " ");
// The words as a choice in a message: "0, 1, 2 or 3".
std::string OneOf(const std::vector<std::string>& words);

}  // namespace tovrel::cli
