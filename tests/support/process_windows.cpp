/*
 * Builds one command line from the program and its arguments, starts it with CreateProcess on
 * inheritable handles, waits for it and reads back the two files that caught its output. Windows
 * passes a child a single string, so each word is quoted to come apart again as it was given.
 */
#include "support/process.h"

#include "platform/files.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

namespace tovrel::testing {
namespace {

// The waits between the tries are 100, 200, 300 and 400 ms, so a start that keeps failing costs
// about a second.
constexpr int kStartAttempts = 5;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& word) {
    // An empty word needs the quotes too, or it would vanish from the command line.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special just before a quote: there each is doubled and one more escapes
        // the quote, so one backslash and a quote become three and a quote. Before other
        // characters they stay as they are.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    // The closing quote follows, so backslashes at the end are doubled to keep it from being
    // escaped.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE h) : h_(h) {}
    ~OwnedHandle() {
        if (h_ != INVALID_HANDLE_VALUE && h_ != nullptr) ::CloseHandle(h_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Sharing matters because RunProgram still holds its own handles to the output files when
    // Slurp opens them.
    return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramRun RunProgram(const std::string& cwd, const std::string& program, const std::vector<std::string>& args,
                      const std::string& scratch) {
    ProgramRun run;
    OwnedHandle in(Inheritable("NUL", GENERIC_READ, OPEN_EXISTING));
    OwnedHandle out(Inheritable(scratch + "out", GENERIC_WRITE, CREATE_ALWAYS));
    OwnedHandle err(Inheritable(scratch + "err", GENERIC_WRITE, CREATE_ALWAYS));
    std::string line = Quoted(program);
    for (const std::string& a : args) {
        line += ' ';
        line += Quoted(a);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    // Wine now and then fails to start a process when the host is short of
    // a resource for a moment; a few tries tell that from a program that
    // cannot start at all, whose error is then given in place of its output.
    PROCESS_INFORMATION process{};
    for (int attempt = 1;; ++attempt) {
        if (::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, cwd.c_str(), &startup,
                             &process))
            break;
        const DWORD error = ::GetLastError();
        // These errors would come back on each try, so they end the loop at once.
        const bool lasting = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                             error == ERROR_BAD_EXE_FORMAT || error == ERROR_DIRECTORY;
        if (lasting || attempt == kStartAttempts) {
            run.err = "could not start " + program + ": " + platform::OSErrorText(static_cast<int>(error));
            return run;
        }
        ::Sleep(100 * attempt);
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // The exit code is an unsigned 32-bit number; from 0x80000000 up it turns negative here.
    run.status = static_cast<int>(status);
    run.out = Slurp(scratch + "out");
    run.err = Slurp(scratch + "err");
    return run;
}

}  // namespace tovrel::testing
