// An interrupted writer leaves no part file: SIGINT, SIGTERM and SIGHUP
// remove it and end the program as the signal would; the old file stays.
// Each case runs in a child process, which the signal ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pack/besidefile.h"
#include "support/test_support.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;

class InterruptedWriter : public ::testing::TestWithParam<int> {};

TEST_P(InterruptedWriter, LeavesNoPartFileAndTheOldFile) {
    const int signal = GetParam();
    // A signal this process was started ignoring (nohup; SIGINT of a
    // background command of a script) stays ignored: nothing to test.
    struct sigaction now {};
    ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
    if (now.sa_handler == SIG_IGN) GTEST_SKIP() << "the signal is ignored by this process";
    tt::TempDir dir;
    const std::vector<uint8_t> old{4, 5, 6};
    tt::WriteFileBytes(dir / "x.def", old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            TFileBeside out(dir / "x.def");
            const std::vector<uint8_t> bytes(100000, 1);
            out.Append(bytes);
            if (!fs::exists(out.PartName())) ::_exit(3);
            ::raise(signal);
        } catch (...) {
            ::_exit(4);
        }
        ::_exit(5);  // the signal did not end the program
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"x.def"});
    EXPECT_EQ(tt::ReadFileBytes(dir / "x.def"), old);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedWriter, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGINT ? "Sigint" : info.param == SIGTERM ? "Sigterm" : "Sighup";
                         });

}  // namespace
}  // namespace tovrel
