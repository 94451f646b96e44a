// Where the outputs go: whether a folder can be the output root, and which
// folder it is when none is given.
#pragma once

#include <string>

namespace tovrel {

// Why the folder (with its final separator) cannot hold the outputs, in the
// user's terms; empty when it can. It must be known, and it must fit the 255
// characters of a path with its separator, or the cut would take the
// separator and put the outputs beside it.
std::string OutputRootProblem(const std::string& programFolder);

// Whose folder is the output root when none is given (the window, and
// tovrel-cli without --root).
enum class DefaultRootKind {
    ProgramFolder,  // the executable's own folder: a copy placed where its outputs go
    CurrentFolder,  // an installed program's: the current folder, whose Tovrel.ini is read
};

struct DefaultRoot {
    // The name start-up takes the program's folder from: the executable, or
    // the current folder as a full path with its final separator. Empty when
    // the current folder cannot be had (start-up then says the root is unknown).
    std::string ProgramFileName;
    DefaultRootKind Kind = DefaultRootKind::ProgramFolder;
};

// The executable's folder is the output root when the user may write there
// and it is not a folder named "bin" (where installed programs lie: /usr/bin,
// /usr/local/bin, ~/.local/bin, whether or not the user may write there).
// Otherwise the outputs go below the current folder, the folder of the
// Tovrel.ini in use, as does the lists folder.
DefaultRoot DefaultOutputRoot(const std::string& executable);

}  // namespace tovrel
