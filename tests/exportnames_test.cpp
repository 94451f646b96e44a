// The archive jobs run for names given instead of a list (tovrel-cli export):
// each entry named, in any letter case, gets the very files the
// whole-archive run writes for it, in the archive's run folder; a name the
// archive does not hold stops the run before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/programstate.h"
#include "jobs/exportjobs.h"
#include "support/jobs_support.h"
#include "support/one_frame_sprite.h"
#include "support/test_support.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using Strings = std::vector<std::string>;

enum class Archive { Sprites, Images };

struct NamesCase {
    const char* name;
    Archive archive;
    Strings names;
    JobOutcome outcome;
    std::string caption;
    Strings files;      // below the root: what the whole-archive run wrote there, byte for byte
    std::string said;   // a part of the explanation of a failure; "" for none
};

// An installation whose archives hold sprites and images in both cases and
// an entry of neither kind; each run of a case goes to a root of its own.
class ExportNamesTest : public ::testing::TestWithParam<NamesCase> {
protected:
    void SetUp() override {
        const auto palette = writers::TestPalette();
        writers::WriteLod(dir / "game/data/h3sprite.lod",
                          {{"a.def", tt::OneFrameSprite("a0.pcx", 4, 3, tt::TestPicture(4, 3, 1)), true},
                           {"B.DEF", tt::OneFrameSprite("b0.pcx", 5, 2, tt::TestPicture(5, 2, 3)), false},
                           {"readme.txt", {1, 2, 3}, false}});
        writers::WriteLod(dir / "game/data/h3bitmap.lod",
                          {{"p.pcx", writers::LodImage8(2, 2, tt::TestPicture(2, 2, 2), palette), true},
                           {"Q.PCX", writers::LodImage8(3, 1, tt::TestPicture(3, 1, 5), palette), false}});
    }
    // The whole-archive run of that archive into dir/whole/.
    void RunWhole(Archive archive) {
        ProgramState state;
        tt::PointAtInstallation(state, dir.Path());
        state.ExeFolder = dir / "whole/";
        tt::RecordingFrontEnd frontEnd;
        const JobOutcome outcome = archive == Archive::Sprites ? ExportSpriteLod(state, frontEnd, WholeSpriteArchive)
                                                               : ExportBitmapLod(state, frontEnd, WholeBitmapArchive);
        ASSERT_EQ(outcome, JobOutcome::Done);
    }

    tt::TempDir dir;
};

TEST_P(ExportNamesTest, WritesTheWholeArchiveRunsFilesOfTheEntriesNamed) {
    const NamesCase& c = GetParam();
    RunWhole(c.archive);
    JobSettings settings;
    settings.ExeFolder = dir / "names/";
    tt::RecordingFrontEnd frontEnd;
    const std::string archive = dir / (c.archive == Archive::Sprites ? "game/data/h3sprite.lod" : "game/data/h3bitmap.lod");
    const JobOutcome outcome = c.archive == Archive::Sprites ? ExportSpriteEntries(settings, frontEnd, archive, c.names)
                                                             : ExportBitmapEntries(settings, frontEnd, archive, c.names);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(frontEnd.Caption(), c.caption);
    const Strings written = tt::PathExists(dir / "names/") ? tt::ListTree(dir / "names/") : Strings{};
    EXPECT_EQ(written, c.files);
    for (const std::string& file : c.files)
        EXPECT_EQ(tt::ReadFileBytes(dir / "names/" + file), tt::ReadFileBytes(dir / "whole/" + file)) << file;
    if (c.said.empty()) {
        EXPECT_EQ(frontEnd.explanations, Strings{});
        ASSERT_EQ(frontEnd.notes.size(), 1u);
        EXPECT_NE(frontEnd.notes[0].find("wrote " + std::to_string(c.files.size()) + " file"), std::string::npos)
            << frontEnd.notes[0];
    } else {
        ASSERT_EQ(frontEnd.explanations.size(), 1u);
        EXPECT_NE(frontEnd.explanations[0].find(c.said), std::string::npos) << frontEnd.explanations[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNamesTest,
    ::testing::Values(
        NamesCase{"OneSprite", Archive::Sprites, {"a.def"}, JobOutcome::Done, "Tovrel - done !", {"h3sprite/a/a0.bmp"}, ""},
        // Found in any letter case, written under the index's spelling.
        NamesCase{"SpritesInTheOtherCase", Archive::Sprites, {"b.def", "A.DEF"}, JobOutcome::Done, "Tovrel - done !",
                  {"h3sprite/B/b0.bmp", "h3sprite/a/a0.bmp"}, ""},
        NamesCase{"ASpriteNamedTwiceIsWrittenOnce", Archive::Sprites, {"a.def", "A.def"}, JobOutcome::Done,
                  "Tovrel - done !", {"h3sprite/a/a0.bmp"}, ""},
        NamesCase{"Images", Archive::Images, {"q.pcx", "p.pcx"}, JobOutcome::Done, "Tovrel - done !",
                  {"h3bitmap/Q.bmp", "h3bitmap/p.bmp"}, ""},
        NamesCase{"AMissingNameWritesNothing", Archive::Sprites, {"a.def", "nothere.def"}, JobOutcome::Failed,
                  "Tovrel - ERROR", {}, "h3sprite.lod\" holds no entry \"nothere.def\", so nothing was exported"},
        NamesCase{"MissingNamesAreToldTogether", Archive::Images, {"x.pcx", "p.pcx", "y.pcx"}, JobOutcome::Failed,
                  "Tovrel - ERROR", {}, "holds no entries \"x.pcx\", \"y.pcx\", so nothing was exported"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnreadableCase {
    const char* name;
    std::string archive;  // below the scratch folder
    std::string said;
};

class ExportNamesOfNoArchive : public ::testing::TestWithParam<UnreadableCase> {};

// The archive is a path given, not a key of Tovrel.ini: its LOD error says so.
TEST_P(ExportNamesOfNoArchive, IsTheLodErrorAndSaysWhy) {
    tt::TempDir dir;
    tt::WriteFileText(dir / "folder.lod/.keep", "");
    tt::WriteFileText(dir / "text.lod", "no archive at all, just some text");
    JobSettings settings;
    settings.ExeFolder = dir / "out/";
    tt::RecordingFrontEnd frontEnd;
    EXPECT_EQ(ExportSpriteEntries(settings, frontEnd, dir / GetParam().archive, {"a.def"}), JobOutcome::Failed);
    EXPECT_EQ(frontEnd.Caption(), "Tovrel LOD error");
    ASSERT_EQ(frontEnd.explanations.size(), 1u);
    EXPECT_NE(frontEnd.explanations[0].find(GetParam().said), std::string::npos) << frontEnd.explanations[0];
    EXPECT_EQ(frontEnd.explanations[0].find("Tovrel.ini"), std::string::npos) << frontEnd.explanations[0];
    EXPECT_FALSE(tt::PathExists(dir / "out/"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNamesOfNoArchive,
    ::testing::Values(UnreadableCase{"Missing", "none.lod", "none.lod\" does not exist: give the path of the archive file"},
                      UnreadableCase{"AFolder", "folder.lod", "folder.lod\" is a folder: give the path of the archive file"},
                      UnreadableCase{"NoArchive", "text.lod", "text.lod\" cannot be read as a LOD archive ("}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrel
