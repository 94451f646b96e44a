// The way back as a whole: an installation exported by tovrel-cli (BMP, and
// PNG, each with manifests), every sprite packed back with pack-def, every
// image with pack-image, the rest of each archive copied as it is, new
// archives made with pack-lod, and the new installation exported again: the
// BMP files are byte for byte those of the first export. The demo always;
// the realistic benchmark installation with TOVREL_ROUNDTRIP_REALISTIC=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "def/spritemanifest.h"
#include "lod/lod.h"
#include "pack/defpacker.h"
#include "pack/imagepacker.h"
#include "pack/lodpacker.h"
#include "support/game_support.h"
#include "support/test_support.h"

#if defined(TOVREL_CLI_PATH) && defined(TOVREL_MKDEMO_PATH)

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

struct Installation {
    std::string name;
    std::string program;  // writes the installation into the folder after its arguments
    Strings args;
    std::string spriteLod;
    std::string bitmapLod;
    const char* optIn;  // an environment variable that must be set, or nullptr
};

// The jobs whose BMP files are compared.
const Strings kJobs = {"WholeH3spritelod", "WholeH3bitmaplod", "Mapobjects"};

void Export(const std::string& run, const std::string& scratch, const Strings& options) {
    for (const std::string& job : kJobs) {
        Strings args = {"--quiet"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(job);
        const tt::ShellRun r = tt::RunCli(run, args, scratch);
        ASSERT_EQ(r.status, 0) << job << ": " << r.out << r.err;
    }
}

// Every file below root but the manifests.
Strings Files(const std::string& root) {
    Strings files;
    for (const std::string& f : tt::ListTree(root))
        if (!f.ends_with(kSpriteManifestName)) files.push_back(f);
    return files;
}

// The entry names of an archive.
Strings EntryNames(const std::string& archive) {
    TLOD lod;
    lod.FileName = archive;
    EXPECT_TRUE(lod.Open()) << archive;
    Strings names;
    for (int32_t i = 0; i < lod.Count(); ++i) names.push_back(LodEntryName(lod.Entry(i)));
    return names;
}

// From the export below root, the files of new archives: the sprites packed
// from their manifests' folders, the images from their pictures, every other
// entry copied from the original archive.
void PackBack(const std::string& inst, const std::string& root, const Installation& in, const std::string& sprites,
              const std::string& images) {
    const std::string data = inst + "game/data/";
    std::map<std::string, std::string> spriteFolders;  // entry -> its folder of frames
    for (const std::string& f : tt::ListTree(root))
        if (f.ends_with(std::string("/") + kSpriteManifestName) && f.starts_with(in.spriteLod.substr(0, in.spriteLod.size() - 4) + "/")) {
            const std::string folder = root + f.substr(0, f.size() - std::string(kSpriteManifestName).size());
            const nlohmann::json manifest = nlohmann::json::parse(tt::ReadText(folder + kSpriteManifestName));
            spriteFolders[manifest["sprite"].get<std::string>()] = folder;
        }
    const std::string imageFolder = root + in.bitmapLod.substr(0, in.bitmapLod.size() - 4) + "/";
    for (const auto& [lodName, target, isImage] :
         {std::tuple{in.spriteLod, sprites, false}, std::tuple{in.bitmapLod, images, true}}) {
        fs::create_directories(target);
        TLOD lod;
        lod.FileName = data + lodName;
        ASSERT_TRUE(lod.Open());
        for (const std::string& name : EntryNames(data + lodName)) {
            const std::string base = name.substr(0, name.size() - 4);
            const bool sprite = !isImage && spriteFolders.contains(name);
            const std::string picture = imageFolder + base + (fs::exists(imageFolder + base + ".png") ? ".png" : ".bmp");
            if (sprite) {
                PackDef(spriteFolders[name], target + name, {});
            } else if (isImage && fs::exists(picture)) {
                PackImage(picture, target + name);
            } else {
                lod.ExtractFileByName(name);
                tt::WriteFileBytes(target + name, {lod.Buffer.Span().begin(), lod.Buffer.Span().end()});
            }
        }
    }
}

class RoundTrip : public ::testing::TestWithParam<Installation> {};

TEST_P(RoundTrip, ExportPackExportGivesTheSameBmpFiles) {
    const Installation& in = GetParam();
    if (in.optIn && !std::getenv(in.optIn)) GTEST_SKIP() << "set " << in.optIn << "=1 to run it";
    tt::TempDir dir;
    const std::string scratch = dir / "scratch/";
    fs::create_directories(scratch);
    const std::string inst = dir / "inst/";
    Strings args = in.args;
    args.push_back(inst);
    ASSERT_EQ(tt::RunProgram(dir.Path(), in.program, args, scratch).status, 0);

    Export(inst, scratch, {"--root", "bmp", "--manifest"});
    Export(inst, scratch, {"--root", "png", "--format", "png", "--manifest"});
    const Strings expected = Files(inst + "bmp/");
    ASSERT_GT(expected.size(), 10u);

    for (const std::string format : {"bmp", "png"}) {
        SCOPED_TRACE(format);
        const std::string again = dir / (format + "-again/");
        fs::create_directories(again + "game/data");
        for (const char* file : {"Tovrel.ini", "objects.txt", "objtypes.txt"})
            if (fs::exists(inst + file)) fs::copy_file(inst + file, again + file);
        PackBack(inst, inst + format + "/", in, dir / (format + "-sprites/"), dir / (format + "-images/"));
        PackLodFolder(dir / (format + "-sprites/"), again + "game/data/" + in.spriteLod, {});
        PackLodFolder(dir / (format + "-images/"), again + "game/data/" + in.bitmapLod, {});
        Export(again, scratch, {"--root", "bmp"});
        EXPECT_EQ(Files(again + "bmp/"), expected);
        int differ = 0;
        for (const std::string& path : expected)  // one file at a time: the realistic output is large
            if (tt::ReadFileBytes(inst + "bmp/" + path) != tt::ReadFileBytes(again + "bmp/" + path) && ++differ <= 5)
                ADD_FAILURE() << path << " differs";
        EXPECT_EQ(differ, 0) << "of " << expected.size();
        fs::remove_all(again);  // the next format's files take the room
    }
}

INSTANTIATE_TEST_SUITE_P(
    Installations, RoundTrip,
    ::testing::Values(Installation{"Demo", TOVREL_MKDEMO_PATH, {}, "gamesprites.lod", "gamebitmaps.lod", nullptr}
#ifdef TOVREL_MKBENCH_PATH
                      ,
                      Installation{"Realistic", TOVREL_MKBENCH_PATH, {"--realistic"}, "h3sprite.lod", "h3bitmap.lod",
                                   "TOVREL_ROUNDTRIP_REALISTIC"}
#endif
                      ),
    [](const ::testing::TestParamInfo<Installation>& info) { return info.param.name; });

}  // namespace
}  // namespace tovrel

#endif
