// tovrel-cli's subcommands, the way back and inspection for scripts: list,
// info, pack-def, pack-image, pack-lod, unpack-lod and extract, and export
// (the archive jobs for the entries named), whose words the table in
// commandtable.cpp gives.
//
// A subcommand is the first word of the command line and nothing else: an
// entry of the jobs is never taken for one, and an entry that has a
// subcommand's name is reached with any option or "--" before it.
#pragma once

#include <string>
#include <vector>

#include "commandtable.h"

namespace tovrel::cli {

// Whether word names a subcommand.
bool IsSubcommand(const std::string& word);

// Runs the subcommand words[0] with the words after it; returns the exit
// status (0 done, 1 failed, 2 a usage error).
int RunSubcommand(const std::vector<std::string>& words);

// What each subcommand does with its words, sorted out as its row of the
// table (commandtable.cpp) allows; the status, or one of the usage errors
// below that the words' count and kinds alone do not show (or UsageMistake
// raised with its message).
inline constexpr int kWordsDoNotGoTogether = -1;
inline constexpr int kNoSuchEncoding = -2;
int ListCommand(const ParsedWords& args);
int InfoCommand(const ParsedWords& args);
int PackDefCommand(const ParsedWords& args);
int PackImageCommand(const ParsedWords& args);
int PackLodCommand(const ParsedWords& args);
int UnpackLodCommand(const ParsedWords& args);
int ExtractCommand(const ParsedWords& args);
int ExportCommand(const ParsedWords& args);  // exportcommand.cpp

}  // namespace tovrel::cli
