/*
 * Fills a bash completion template with the options and subcommands of the command table.
 * BashCompletion() reads the template line by line: a line that is only a block mark is replaced
 * by generated lines, and marks inside other lines are replaced by lists of words. Both kinds of
 * text are made anew from the table on each call, so a changed row reaches the script without a
 * change here. A mark that nothing fills stops the work with an exception.
 */
#include "completion.h"

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "commandtable.h"

namespace tovrel::cli {
namespace {

using Lines = std::vector<std::string>;

// The completion kinds in the order their branches come: folders, then
// chosen words, then names no file holds, then files.
constexpr ValueCompletion kKinds[] = {ValueCompletion::Folders, ValueCompletion::Words, ValueCompletion::Nothing,
                                      ValueCompletion::Files};

// The bash lines that fill COMPREPLY with what a value of this kind may be.
Lines Answers(ValueCompletion kind, const std::vector<std::string>& words) {
    // The file branch splits at line ends only, so that a name with blanks stays one answer; its
    // "local" needs the lines to stand inside a bash function. The words are put between single
    // quotes, so none of them may hold one.
    switch (kind) {
        case ValueCompletion::Folders: return {"_tovrel_cli_folders \"$cur\""};
        case ValueCompletion::Words: return {"COMPREPLY=($(compgen -W '" + Joined(words) + "' -- \"$cur\"))"};
        case ValueCompletion::Nothing: return {"COMPREPLY=()"};
        case ValueCompletion::Files:
            return {"compopt -o filenames 2>/dev/null", "local IFS=$'\\n'", "COMPREPLY=($(compgen -f -- \"$cur\"))"};
    }
    return {};
}

// The options of the jobs that take a value, grouped by kind: each group of
// folders, names or files shares one branch, each option with words has its own.
std::vector<std::vector<const JobOption*>> JobValueGroups() {
    // With the present table this gives two groups: --root with --init, which complete folders,
    // and --format alone with its words. Kinds that no option has leave no group.
    std::vector<std::vector<const JobOption*>> groups;
    for (ValueCompletion kind : kKinds) {
        std::vector<const JobOption*> group;
        for (const JobOption& option : JobOptions()) {
            if (!option.TakesValue() || option.completion != kind) continue;
            if (kind == ValueCompletion::Words) {
                groups.push_back({&option});
            } else {
                group.push_back(&option);
            }
        }
        if (!group.empty()) groups.push_back(group);
    }
    return groups;
}

std::string Pattern(const std::vector<const JobOption*>& options) {
    std::vector<std::string> names;
    for (const JobOption* option : options) names.push_back(option->name);
    return Joined(names, " | ");
}

Lines JobValues() {
    Lines lines;
    for (const auto& group : JobValueGroups()) {
        lines.push_back(Pattern(group) + ")");
        // The first option can answer for its whole group: one with words is alone in its group,
        // and for the other kinds Answers() does not look at the words.
        for (const std::string& answer : Answers(group.front()->completion, group.front()->words))
            lines.push_back("    " + answer);
        lines.push_back("    return");
        lines.push_back("    ;;");
    }
    return lines;
}

std::string JobValued() {
    std::vector<const JobOption*> all;
    for (const auto& group : JobValueGroups()) all.insert(all.end(), group.begin(), group.end());
    return Pattern(all);
}

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const Subcommand& command : Subcommands()) names.push_back(command.name);
    return names;
}

// Each set of offered options once, with the subcommands that have it, in
// the order of the table.
Lines CommandOptions() {
    // A list searched from the front, not a map, keeps the table's order. Sets are compared as
    // joined text, so the same options in another order count as another set. list and info share
    // one line: "list | info) options='--json --help' ;;".
    std::vector<std::pair<std::string, std::vector<std::string>>> sets;  // options, the commands that have them
    for (const Subcommand& command : Subcommands()) {
        std::vector<std::string> names;
        for (const SubcommandOption& option : command.options)
            if (option.offered) names.push_back(option.name);
        names.push_back("--help");
        const std::string options = Joined(names);
        auto found = sets.begin();
        while (found != sets.end() && found->first != options) ++found;
        if (found == sets.end()) {
            sets.push_back({options, {command.name}});
        } else {
            found->second.push_back(command.name);
        }
    }
    Lines lines;
    for (const auto& [options, commands] : sets)
        lines.push_back(Joined(commands, " | ") + ") options='" + options + "' ;;");
    return lines;
}

// The subcommands' options whose values are no files, each name once.
Lines CommandValues() {
    Lines lines;
    std::set<std::string> seen;
    for (const Subcommand& command : Subcommands()) {
        for (const SubcommandOption& option : command.options) {
            // The name is recorded only after the other two tests, so an option completing files
            // does not block a later one of the same name with another kind. Of several that do
            // get here, the first decides the answer for all.
            if (!option.takesValue || option.completion == ValueCompletion::Files || !seen.insert(option.name).second)
                continue;
            lines.push_back(std::string(lines.empty() ? "if" : "elif") + " [[ $prev == " + option.name + " ]]; then");
            for (const std::string& answer : Answers(option.completion, option.words)) lines.push_back("    " + answer);
        }
    }
    // This branch is left open: its body and the closing "fi" have to come from the template. It
    // starts with "if" when no option came before it.
    lines.push_back(std::string(lines.empty() ? "if" : "elif") + " [[ $cur == -* ]]; then");
    return lines;
}

std::string FillWords(std::string line) {
    const std::pair<std::string, std::string> marks[] = {
        {"@COMMANDS@", Joined(CommandNames())},
        {"@COMMAND_PATTERN@", Joined(CommandNames(), " | ")},
        {"@JOB_VALUED@", JobValued()},
        {"@JOB_OPTIONS@", Joined(JobOptionNames())},
    };
    // The search goes on behind the inserted words, so that a mark within them could not cause an
    // endless loop.
    for (const auto& [mark, words] : marks)
        for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark, at + words.size()))
            line.replace(at, mark.size(), words);
    return line;
}

}  // namespace

std::string BashCompletion(const std::string& templateText) {
    const std::map<std::string, Lines> blocks = {
        {"@COMMAND_OPTIONS@", CommandOptions()},
        {"@COMMAND_VALUES@", CommandValues()},
        {"@JOB_VALUES@", JobValues()},
    };
    std::istringstream in(templateText);
    std::string script;
    std::string line;
    while (std::getline(in, line)) {
        const size_t text = line.find_first_not_of(' ');
        // A block mark counts only when nothing but blanks stands before it and nothing at all
        // behind it. Its indent is repeated before each generated line.
        const auto block = text == std::string::npos ? blocks.end() : blocks.find(line.substr(text));
        if (block != blocks.end()) {
            for (const std::string& filled : block->second) script += line.substr(0, text) + filled + '\n';
            continue;
        }
        line = FillWords(line);
        std::smatch mark;
        // Tested after the words are filled in, so what is left is a misspelt mark, or a block
        // mark that shares its line with other text.
        if (std::regex_search(line, mark, std::regex("@[A-Z_]+@")))
            throw std::invalid_argument("the template holds the unknown mark " + mark.str());
        script += line + '\n';
    }
    return script;
}

}  // namespace tovrel::cli
