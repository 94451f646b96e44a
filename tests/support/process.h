// Runs a program as a child process, as a user would from a command line:
// in a given folder, standard input empty, its standard output and error
// caught whole. No shell is involved, so no argument needs quoting.
#pragma once

#include <string>
#include <vector>

namespace tovrel::testing {

struct ProgramRun {
    int status = -1;  // the exit status; -1 when the program could not be started
    std::string out;
    std::string err;
};

// scratch: a folder ending in "/" for the files that catch the output.
ProgramRun RunProgram(const std::string& cwd, const std::string& program, const std::vector<std::string>& args,
                      const std::string& scratch);

// Whether the tests run on Windows, where some cases differ (see each use).
#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

}  // namespace tovrel::testing
