// tovrel-mkbench says what each of its installations holds: --help on
// standard output with status 0, a wrong call the usage on standard error
// with status 2 and where to read more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/test_support.h"

#ifdef TOVREL_MKBENCH_PATH

namespace tovrel {
namespace {

namespace tt = tovrel::testing;

TEST(MkbenchHelp, SaysWhatEachInstallationHolds) {
    tt::TempDir dir;
    const tt::ProgramRun help = tt::RunProgram(dir.Path(), TOVREL_MKBENCH_PATH, {"--help"}, dir.Path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const std::string said : {"--realistic DIR   an installation shaped like a game's",
                                    "run tovrel-cli in DIR with --root DIR/output", "--hostile DIR", "--scale N DIR"})
        EXPECT_NE(help.out.find(said), std::string::npos) << said << "\n" << help.out;
    const tt::ProgramRun wrong = tt::RunProgram(dir.Path(), TOVREL_MKBENCH_PATH, {"--realistc", "x"}, dir.Path());
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("Try 'tovrel-mkbench --help'."), std::string::npos) << wrong.err;
    EXPECT_TRUE(tt::ListTree(dir.Path()).size() <= 2u);  // the caught output alone
}

}  // namespace
}  // namespace tovrel

#endif  // TOVREL_MKBENCH_PATH
