// tovrel-cli's bash completion, made from the table of its command line: the
// script's template (packaging/tovrel-cli.bash.in) with its marks filled in.
#pragma once

#include <string>

namespace tovrel::cli {

// The template with every mark filled in from the table. A mark alone on its
// line stands for lines, each indented as the mark is:
//   @COMMAND_OPTIONS@  the case lines "NAME | NAME) options='...' ;;" of the subcommands' options
//   @COMMAND_VALUES@   the branches on the word before the cursor for the
//                      subcommands' values, then the opening of the branch
//                      for an option begun ("[[ $cur == -* ]]")
//   @JOB_VALUES@       the case branches for the values of the jobs' options
// and one inside a line for words:
//   @COMMANDS@ the subcommands, @COMMAND_PATTERN@ the same as a case pattern,
//   @JOB_VALUED@ the jobs' options with a value as a case pattern,
//   @JOB_OPTIONS@ the jobs' options.
// Raises std::invalid_argument for a mark it does not know.
std::string BashCompletion(const std::string& templateText);

}  // namespace tovrel::cli
