// The demo installation's sprites (and, on request, the realistic benchmark
// installation's) exported with previews by the built tovrel-cli (the sprite
// archive, a sprite list and the map objects), as BMP and as PNG: every
// preview read back by the tests' own APNG decoder and compared, frame by
// frame, with the BMP frames of its group (the groups from the sprites'
// manifests), with the frame time of Tovrel.ini.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/game_support.h"
#include "support/preview_support.h"
#include "support/test_support.h"

#if defined(TOVREL_CLI_PATH) && defined(TOVREL_MKDEMO_PATH)

namespace tovrel {
namespace {

namespace tt = tovrel::testing;

// The folders below root that hold a sprite's manifest, relative, without a final "/".
std::vector<std::string> ManifestFolders(const std::string& root) {
    std::vector<std::string> folders;
    for (const std::string& f : tt::ListTree(root))
        if (f.ends_with("/sprite.json")) folders.push_back(f.substr(0, f.rfind('/')));
    return folders;
}

struct Installation {
    const char* name;
    const char* program;  // writes it into the folder given last
    std::vector<std::string> args;
    std::vector<std::string> entries;  // the jobs run
    size_t spriteFolders;              // how many the jobs make; 0: not counted
    const char* optIn;                 // an environment variable that must be set to run it, or nullptr
    friend void PrintTo(const Installation& in, std::ostream* os) { *os << in.name; }
};

class InstallationPreviews : public ::testing::TestWithParam<Installation> {};

TEST_P(InstallationPreviews, EveryPreviewShowsItsGroupsBmpFrames) {
    namespace fs = std::filesystem;
    const Installation& in = GetParam();
    if (in.optIn && !std::getenv(in.optIn)) GTEST_SKIP() << "set " << in.optIn << "=1 to run it";
    tt::TempDir dir;
    const std::string inst = dir / "inst/";
    const std::string scratch = dir / "scratch/";
    fs::create_directories(scratch);
    std::vector<std::string> args = in.args;
    args.push_back("inst");
    const tt::ShellRun made = tt::RunProgram(dir.Path(), in.program, args, scratch);
    ASSERT_EQ(made.status, 0) << made.err;
    tt::WriteFileText(inst + "Tovrel.ini", tt::ReadText(inst + "Tovrel.ini") + "frametime=70\r\n");
    for (const std::string root : {"bmp", "png"}) {
        fs::create_directories(inst + root);
        if (fs::exists(inst + "output/lists")) fs::copy(inst + "output/lists", inst + root + "/lists", fs::copy_options::recursive);
    }
    for (const std::string& entry : in.entries) {
        for (const std::string root : {"bmp", "png"}) {
            tt::ShellRun r = tt::RunCli(inst, {"--quiet", "--root", root, "--format", root, "--manifest", "--previews", entry},
                                        scratch);
            EXPECT_EQ(r.status, 0) << entry << ": " << r.out << r.err;
            EXPECT_EQ(r.out, "Tovrel - done !\n") << entry;
        }
    }

    const std::string bmpRoot = inst + "bmp/";
    const std::string pngRoot = inst + "png/";
    std::set<std::string> expected;  // every preview, relative
    const std::vector<std::string> folders = ManifestFolders(bmpRoot);
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        const auto groups = tt::GroupsOfManifest(bmpRoot + folder);
        for (size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].empty()) continue;
            const std::string preview = folder + "-" + std::to_string(g) + ".png";
            expected.insert(preview);
            tt::ExpectPreviewShowsBmps(bmpRoot + preview, groups[g], 70);
            // The PNG run's preview is the same file.
            EXPECT_EQ(tt::ReadFileBytes(pngRoot + preview), tt::ReadFileBytes(bmpRoot + preview)) << preview;
        }
    }
    if (in.spriteFolders > 0) {
        EXPECT_EQ(folders.size(), in.spriteFolders);
    }
    EXPECT_GE(expected.size(), folders.size());
    for (const std::string& root : {bmpRoot, pngRoot}) {
        // No other file is named as a preview is, beside a sprite's folder.
        std::set<std::string> found;
        for (const std::string& f : tt::ListTree(root)) {
            const std::string stem = f.substr(0, f.rfind('-'));
            if (f.ends_with(".png") && f.rfind('-') != std::string::npos && fs::is_directory(root + stem))
                found.insert(f);
        }
        EXPECT_EQ(found, expected) << root;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Installations, InstallationPreviews,
    // The demo: its four sprites below the archive's folder and the object
    // types' folders, and the list's two.
    ::testing::Values(Installation{"Demo", TOVREL_MKDEMO_PATH, {}, {"WholeH3spritelod", "sprites.sll", "Mapobjects"}, 10,
                                   nullptr}
#ifdef TOVREL_MKBENCH_PATH
                      ,
                      Installation{"Realistic", TOVREL_MKBENCH_PATH, {"--realistic"},
                                   {"WholeH3spritelod", "Mapobjects"}, 0, "TOVREL_PREVIEWS_REALISTIC"}
#endif
                      ),
    [](const ::testing::TestParamInfo<Installation>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrel

#endif
