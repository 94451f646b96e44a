// Where the outputs go without --root: beside a program placed where its
// outputs go, below the current folder for an installed one.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/outputroot.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "support/game_support.h"
#include "support/test_support.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;

// Runs DefaultOutputRoot on executable paths below a scratch folder and checks both the kind of
// root and the path it gives. A table row becomes real folders, a changed current folder and,
// where the row asks for it, an injected refusal of write access, so the answer depends on the
// state the test body has just set up. Two plain tests cover the empty executable path and the
// folder check of the platform layer. Where the build supplies the command line program, a copy of
// it runs from a folder named bin to show the same choice from end to end.
struct RootCase {
    const char* name;
    // Ends in a slash, because the test appends the program's file name straight to it.
    std::string folder;          // the executable's folder below the scratch folder
    bool create = true;          // whether that folder exists
    bool refuseWrites = false;   // the OS says the user may not write there
    DefaultRootKind expected;
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class DefaultRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(DefaultRootTest, ChoosesTheProgramsOrTheCurrentFolder) {
    const RootCase& c = GetParam();
    tt::TempDir dir;
    const std::string folder = dir / c.folder;
    if (c.create) fs::create_directories(folder);
    fs::create_directories(dir / "work");
    // Declared after dir and so destroyed before it: the process does not still stand in the
    // scratch folder when dir goes.
    const tt::ScopedCurrentDir current(dir / "work");
    // No file is created here. The choice has to come from the path and its folder, and in the
    // FolderGone row not even the folder exists.
    const std::string executable = folder + "tovrel";

    platform::Fault refusal;
    refusal.point = platform::FaultPoint::WriteAccess;
    // With a count of 0 the fault is in scope but refuses nothing, so one body serves both kinds
    // of row. Injecting the refusal also works for a run as root, which permission bits would not
    // stop.
    refusal.count = c.refuseWrites ? 1 : 0;
    const platform::ScopedFault fault(refusal);
    const DefaultRoot root = DefaultOutputRoot(executable);

    EXPECT_EQ(root.Kind, c.expected);
    // For the current folder the result is a folder path with a trailing separator and no file
    // name; dividing by "" adds that separator. canonical resolves links in the scratch path,
    // which the OS may spell differently when asked for the current folder.
    if (c.expected == DefaultRootKind::ProgramFolder)
        EXPECT_EQ(root.ProgramFileName, executable);
    else
        EXPECT_EQ(fs::path(root.ProgramFileName), fs::canonical(dir / "work") / "");
}

// The last folder of the path decides, compared as a whole name and without regard to letter case:
// usr/bin/ and opt/BIN/ give the current folder, while binaries/ and bin/tovrel/ keep the
// program's own.
INSTANTIATE_TEST_SUITE_P(
    Folders, DefaultRootTest,
    ::testing::Values(RootCase{"WritableFolder", "tools/", true, false, DefaultRootKind::ProgramFolder},
                      RootCase{"FolderNamedBin", "usr/bin/", true, false, DefaultRootKind::CurrentFolder},
                      RootCase{"BinInAnyLetterCase", "opt/BIN/", true, false, DefaultRootKind::CurrentFolder},
                      RootCase{"NameHoldingBin", "binaries/", true, false, DefaultRootKind::ProgramFolder},
                      RootCase{"BinAbove", "bin/tovrel/", true, false, DefaultRootKind::ProgramFolder},
                      RootCase{"FolderNotWritable", "tools/", true, true, DefaultRootKind::CurrentFolder},
                      RootCase{"FolderGone", "gone/", false, false, DefaultRootKind::CurrentFolder}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty path is passed on as empty instead of turning into the current folder, and
// OutputRootProblem then has a message for it.
TEST(DefaultRoot, UnknownExecutableStaysUnknown) {
    const DefaultRoot root = DefaultOutputRoot("");
    EXPECT_EQ(root.ProgramFileName, "");
    EXPECT_NE(OutputRootProblem(""), "");
}

TEST(FolderWritable, OnlyExistingFolders) {
    tt::TempDir dir;
    tt::WriteFileText(dir / "file", "x");
    EXPECT_TRUE(platform::FolderWritable(dir.Path()));
    // A plain file is refused even though the user may write to it.
    EXPECT_FALSE(platform::FolderWritable(dir / "file"));
    EXPECT_FALSE(platform::FolderWritable(dir / "missing/"));
}

#ifdef TOVREL_CLI_PATH
// tovrel-cli installed into a folder named bin, run without --root: --init
// makes the lists folder in the current folder, the job writes below it, and
// nothing is written beside the program.
TEST(InstalledCli, WritesBelowTheCurrentFolder) {
    tt::TempDir dir;
    const std::string bin = dir / "bin/";
    const std::string work = dir / "work/";
    const std::string scratch = dir / "scratch/";
    fs::create_directories(bin);
    fs::create_directories(scratch);
    const std::string program = bin + fs::path(TOVREL_CLI_PATH).filename().string();
    fs::copy_file(TOVREL_CLI_PATH, program);
    tt::WriteGame(work + "game");

    const tt::ProgramRun init = tt::RunProgram(work, program, {"--init", "game"}, scratch);
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_NE(init.err.find("without --root the output root is the current folder"), std::string::npos) << init.err;
    EXPECT_TRUE(fs::is_directory(work + "lists"));

    // Must follow the --init run: it names no game folder and relies on what that run left in
    // work.
    const tt::ProgramRun run = tt::RunProgram(work, program, {"--quiet", "WholeH3bitmaplod"}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(tt::PathExists(work + "gamebitmaps/title.bmp"));
    // Comparing the whole tree of bin with the one copied file catches anything written there by
    // either run.
    EXPECT_EQ(tt::ListTree(bin), std::vector<std::string>{fs::path(program).filename().string()});
}
#endif

}  // namespace
}  // namespace tovrel
