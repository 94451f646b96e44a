// Output roots of 250 to 300 characters, every job, BMP and PNG, with and
// without sheets: nothing is ever written beside the root. A root that does
// not fit the 255 characters of a path with its separator holds no output
// and is refused before anything is done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_support.h"
#include "support/os_errors.h"
#include "support/test_support.h"

#ifdef TOVREL_CLI_PATH

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

struct LongRootCase {
    size_t length;   // of the root's full path with its final separator
    Strings output;  // options of the output
};

std::string CaseName(const ::testing::TestParamInfo<LongRootCase>& info) {
    std::string name = "Root" + std::to_string(info.param.length);
    for (const std::string& option : info.param.output)
        for (char c : option)
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

class LongRoot : public ::testing::TestWithParam<LongRootCase> {
protected:
    // A root of exactly `length` characters below dir/r/, made of folders of
    // at most 100 characters.
    std::string Root(size_t length) const {
        std::string root = dir / "r/";
        while (root.size() < length) {
            const size_t remaining = length - root.size();
            size_t piece = std::min<size_t>(100, remaining - 1);
            if (remaining - (piece + 1) == 1) --piece;  // never leave room for a separator alone
            root += std::string(piece, 'd') + "/";
        }
        return root;
    }

    tt::TempDir dir;
};

TEST_P(LongRoot, NothingIsWrittenBesideTheRoot) {
    if (tt::kOnWindows) GTEST_SKIP() << "the test writes its own files past 260 characters";
    const std::string run = dir / "run/";
    const std::string scratch = dir / "scratch/";
    tt::WriteGame(run + "game", "data", "sprites.lod", "images.lod");
    tt::WriteFileText(run + "Tovrel.ini",
                      "[options]\r\nh3path=game\r\nspritelod=sprites.lod\r\nbitmaplod=images.lod\r\n"
                      "objectslist=objects.txt\r\nobjectstypeslist=objtypes.txt\r\nlistsdir=\r\n");
    tt::WriteFileText(run + "objects.txt", "2\r\ncircle.def 0 0 0 0 7 0\r\nletters.def 0 0 0 0 8 0\r\n");
    tt::WriteFileText(run + "objtypes.txt", "7\tTrees\r\n");
    tt::WriteFileText(scratch + ".keep", "");
    const std::string root = Root(GetParam().length);
    ASSERT_EQ(tt::OsPath(root).size(), GetParam().length);
    // The lists folder is the root itself (an empty listsdir).
    tt::WriteFileText(root + "some.sll", "letters.def\r\n");
    tt::WriteFileText(root + "some.bll", "sky.pcx\r\n");

    for (const char* entry : {"Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod", "some.sll", "some.bll"}) {
        SCOPED_TRACE(entry);
        Strings args{"--root", root};
        args.insert(args.end(), GetParam().output.begin(), GetParam().output.end());
        args.push_back(entry);
        const tt::ShellRun r = tt::RunCli(run, args, scratch);
        if (GetParam().length > 255) {
            EXPECT_EQ(r.status, 3) << r.err;
            EXPECT_EQ(tt::TextLines(r.out), Strings{"Tovrel - config error!"});
            EXPECT_NE(r.err.find("characters long with its separator"), std::string::npos) << r.err;
            EXPECT_EQ(tt::ListTree(root), (Strings{"some.bll", "some.sll"}));
        } else {
            EXPECT_TRUE(r.status == 0 || r.status == 1) << r.err;
        }
    }
    if (GetParam().length <= 255) {
        EXPECT_GT(tt::ListTree(root).size(), 2u) << "the jobs wrote nothing";
    }
    // Everything written lies in the root; above it only the folders leading to it.
    for (const std::string& p : tt::ListEverything(dir.Path())) {
        if (p.starts_with("run/") || p.starts_with("scratch/")) continue;
        const std::string full = dir.Path() + p;
        const bool insideRoot = full.starts_with(root);
        const std::string folder = full.ends_with("/") ? full : full + "/";
        const bool onTheWay = root.starts_with(folder);
        EXPECT_TRUE(insideRoot || onTheWay) << p;
    }
}

std::vector<LongRootCase> Cases() {
    std::vector<LongRootCase> cases;
    for (size_t length : {250, 253, 254, 255, 256, 260, 300})
        for (const Strings& output : {Strings{}, Strings{"--format", "png", "--sheets"}, Strings{"--sheets"}})
            cases.push_back({length, output});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongRoot, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace tovrel

#endif  // TOVREL_CLI_PATH
