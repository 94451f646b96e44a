// The demo installation's sprites exported with previews by the built
// tovrel-cli (the sprite archive, a sprite list and the map objects), as BMP
// and as PNG: every preview read back by the tests' own APNG decoder and
// compared, frame by frame, with the BMP frames of its group (the groups
// from the sprites' manifests), with the frame time of Tovrel.ini.
#include <gtest/gtest.h>

#include <filesystem>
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

TEST(DemoPreviews, EveryPreviewShowsItsGroupsBmpFrames) {
    namespace fs = std::filesystem;
    tt::TempDir dir;
    const std::string demo = dir / "demo/";
    const std::string scratch = dir / "scratch/";
    fs::create_directories(scratch);
    const tt::ShellRun made = tt::RunProgram(dir.Path(), TOVREL_MKDEMO_PATH, {"demo"}, scratch);
    ASSERT_EQ(made.status, 0) << made.err;
    tt::WriteFileText(demo + "Tovrel.ini", tt::ReadText(demo + "Tovrel.ini") + "frametime=70\r\n");
    fs::rename(demo + "output", demo + "bmp");
    fs::create_directories(demo + "png");
    fs::copy(demo + "bmp/lists", demo + "png/lists", fs::copy_options::recursive);
    for (const std::string entry : {"WholeH3spritelod", "sprites.sll", "Mapobjects"}) {
        for (const std::string root : {"bmp", "png"}) {
            tt::ShellRun r = tt::RunCli(demo, {"--quiet", "--root", root, "--format", root, "--manifest", "--previews", entry},
                                        scratch);
            EXPECT_EQ(r.status, 0) << entry << ": " << r.out << r.err;
            EXPECT_EQ(r.out, "Tovrel - done !\n") << entry;
        }
    }

    const std::string bmpRoot = demo + "bmp/";
    const std::string pngRoot = demo + "png/";
    std::set<std::string> expected;  // every preview, relative
    size_t compared = 0;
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
            ++compared;
        }
    }
    // Both jobs wrote some: the demo's four sprites below the archive's
    // folder and the object types' folders, and the list's two.
    EXPECT_EQ(folders.size(), 10u);
    EXPECT_GE(compared, 12u);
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

}  // namespace
}  // namespace tovrel

#endif
