// tovrel-cli's subcommands, the way back and inspection for scripts:
//
//   tovrel-cli list [--json] ARCHIVE
//   tovrel-cli info [--json] ARCHIVE ENTRY
//   tovrel-cli info [--json] FILE
//   tovrel-cli pack-def [--encoding N] [--nearest] [--any-size] SOURCE OUT.def
//   tovrel-cli pack-image SOURCE OUT
//   tovrel-cli pack-lod [--store] FOLDER OUT.lod
//   tovrel-cli pack-lod [--store] --update ARCHIVE [--add FILE]... [--replace FILE]... [--remove NAME]...
//   tovrel-cli unpack-lod [--force] ARCHIVE FOLDER
//   tovrel-cli extract [--force] [--to FOLDER] ARCHIVE NAME...
//
// A subcommand is the first word of the command line and nothing else: an
// entry of the jobs is never taken for one, and an entry that has a
// subcommand's name is reached with any option or "--" before it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovrel::cli {

// Whether word names a subcommand.
bool IsSubcommand(const std::string& word);

// Runs the subcommand words[0] with the words after it; returns the exit
// status (0 done, 1 failed, 2 a usage error).
int RunSubcommand(const std::vector<std::string>& words);

// The usage lines of the subcommands, for --help.
std::string SubcommandUsage();

}  // namespace tovrel::cli
