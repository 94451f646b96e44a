// What hostile or failing inputs can do to a run: a sprite's output is
// bounded by its size, operating-system failures (made on purpose through the
// platform's fault seam) end a run with its error and leave only whole files,
// and every failure is explained to the reporter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>


#include "app/programstate.h"
#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "def/defformat.h"
#include "def/framedecoder.h"
#include "def/kvdef.h"
#include "jobs/exportjobs.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "support/jobs_support.h"
#include "support/process.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using platform::Fault;
using platform::FaultPoint;
using writers::LodWriterEntry;
using Strings = std::vector<std::string>;

// A sprite of `frames` frames in one group, each `w` x `h` drawn on a full
// size of fullW x fullH; with `shared`, every frame after the first shows the
// first one's data.
std::vector<uint8_t> SpriteOf(int frames, int32_t fullW, int32_t fullH, int32_t w, int32_t h, bool shared) {
    writers::DefSprite sprite;
    sprite.Palette = writers::TestPalette();
    sprite.Width = fullW;
    sprite.Height = fullH;
    writers::DefGroup group;
    for (int k = 0; k < frames; ++k) {
        writers::DefFrame f;
        f.Name = "f" + std::to_string(k) + ".pcx";
        f.Encoding = 1;
        f.FullWidth = fullW;
        f.FullHeight = fullH;
        f.Width = w;
        f.Height = h;
        f.Pixels = tt::TestPicture(w, h, k);
        if (shared && k > 0) f.SharesDataOf = 0;
        group.Frames.push_back(f);
    }
    sprite.Groups.push_back(group);
    return writers::WriteDef(sprite);
}

class HardeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        out = dir / "out/";
        tt::PointAtInstallation(state, dir / "");
    }
    Strings Output() const { return tt::PathExists(out) ? tt::ListTree(out) : Strings{}; }
    // Every file below the output root is a whole BMP file.
    void ExpectOnlyWholeBmpFiles() const {
        for (const std::string& p : Output()) {
            SCOPED_TRACE(p);
            if (p.ends_with("/")) continue;
            ASSERT_TRUE(p.ends_with(".bmp"));
            tt::ReadBmp(out + p);
        }
    }

    tt::TempDir dir;
    std::string out;
    ProgramState state;
    tt::RecordingFrontEnd frontEnd;
};

TEST_F(HardeningTest, SpriteClaimingHugeFullSizesIsRefusedBeforeAnyFrame) {
    // 16 one-pixel frames, each on a full size of 8192 x 8192: 1 GiB of BMP files from a small entry.
    const std::vector<uint8_t> hostile = SpriteOf(16, 8192, 8192, 1, 1, false);
    ASSERT_LT(hostile.size(), 4096u);
    writers::WriteLod(dir / "game/data/h3sprite.lod",
                      {{"a.def", SpriteOf(1, 4, 4, 4, 4, false), false}, {"hostile.def", hostile, true}});
    EXPECT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Failed);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - ERROR"});
    EXPECT_EQ(Output(), Strings{"h3sprite/a/f0.bmp"});  // the sprite before it, nothing of it
    ASSERT_EQ(frontEnd.explanations.size(), 1u);
    EXPECT_NE(frontEnd.explanations[0].find("entry \"hostile.def\": Def file is invalid"), std::string::npos)
        << frontEnd.explanations[0];

    // The map objects job refuses it the same way, into the error box.
    TMapObject object;
    object.Name = "hostile.def";
    state.MapObjects = {object};
    state.ObjectsCount = 1;
    EXPECT_THROW(ExportMapObjects(state, frontEnd), EDefInvalid);
    EXPECT_FALSE(tt::PathExists(out + "mapobjects"));
}

TEST_F(HardeningTest, HonestLargeAnimationsAreExportedWhole) {
    // 40 frames of 640 x 480 sharing their data: a small entry, 12 MiB of BMP files.
    writers::WriteLod(dir / "game/data/h3sprite.lod", {{"anim.def", SpriteOf(40, 640, 480, 640, 480, true), true}});
    EXPECT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Done);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    const Strings files = Output();
    ASSERT_EQ(files.size(), 40u);
    const tt::DecodedBmp last = tt::ReadBmp(out + "h3sprite/anim/f39.bmp");
    EXPECT_EQ(last.width, 640);
    EXPECT_EQ(last.height, 480);
    const std::vector<uint8_t> picture = tt::TestPicture(640, 480, 0);
    ASSERT_EQ(last.rows.size(), 480u);
    EXPECT_EQ(last.rows[479], std::vector<uint8_t>(picture.end() - 640, picture.end()));
}

TEST_F(HardeningTest, OutputLimitGrowsWithTheSprite) {
    // Just above 64 MiB of BMP files: refused from a small sprite...
    const int frames = static_cast<int>(kMaxSpriteOutputBytes / (1078 + 1024 * 1024)) + 1;
    writers::WriteLod(dir / "game/data/h3sprite.lod", {{"big.def", SpriteOf(frames, 1024, 1024, 1, 1, false), false}});
    EXPECT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Failed);
    EXPECT_EQ(Output(), Strings{});
    // ...and one frame fewer is inside it.
    writers::WriteLod(dir / "game/data/h3sprite.lod",
                      {{"big.def", SpriteOf(frames - 1, 1024, 1024, 1, 1, false), false}});
    EXPECT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Done);
    EXPECT_EQ(Output().size(), static_cast<size_t>(frames - 1));
}

// ---------------------------------------------------------------- faults

enum class Job { Sprites, Bitmaps, MapObjects };

struct FaultCase {
    const char* name;
    Job job;
    Fault fault;
};

class InjectedFault : public HardeningTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override {
        HardeningTest::SetUp();
        // Three entries each, stored and compressed, so that faults land on the index and on entries.
        writers::WriteLod(dir / "game/data/h3sprite.lod", {{"a.def", SpriteOf(2, 6, 5, 6, 5, false), false},
                                                           {"b.def", SpriteOf(2, 6, 5, 4, 3, false), true},
                                                           {"c.def", SpriteOf(1, 6, 5, 6, 5, false), false}});
        writers::WriteLod(dir / "game/data/h3bitmap.lod",
                          {{"a.pcx", writers::LodImage8(5, 4, tt::TestPicture(5, 4, 1), writers::TestPalette()), false},
                           {"b.pcx", writers::LodImage24(3, 2, tt::TestPicture(9, 2, 2)), true},
                           {"c.pcx", writers::LodImage8(2, 2, tt::TestPicture(2, 2, 3), writers::TestPalette()), true}});
        for (const char* name : {"a.def", "b.def", "c.def"}) {
            TMapObject object;
            object.Name = name;
            state.MapObjects.push_back(object);
        }
        state.ObjectsCount = 3;
    }

    // Runs the job; the caption it ends with, or "error box" when it raised.
    std::string RunJob(Job job) {
        switch (job) {
            case Job::Sprites: ExportSpriteLod(state, frontEnd, WholeSpriteArchive); break;
            case Job::Bitmaps: ExportBitmapLod(state, frontEnd, WholeBitmapArchive); break;
            case Job::MapObjects:
                try {
                    ExportMapObjects(state, frontEnd);
                } catch (const Exception&) {
                    return "error box";
                }
                break;
        }
        return frontEnd.Caption();
    }
};

TEST_P(InjectedFault, EndsInItsErrorAndLeavesOnlyWholeFiles) {
    const FaultCase& c = GetParam();
    std::string caption;
    int64_t injected = 0;
    {
        platform::ScopedFault fault(c.fault);
        caption = RunJob(c.job);
        injected = fault.Injected();
    }
    ASSERT_GT(injected, 0) << "the fault was never reached";
    EXPECT_NE(caption, "Tovrel - done !");
    EXPECT_FALSE(caption.empty());
    ExpectOnlyWholeBmpFiles();
    if (c.job != Job::MapObjects) {
        EXPECT_FALSE(frontEnd.explanations.empty()) << caption;
    }
}

constexpr int kEvery = -1;

INSTANTIATE_TEST_SUITE_P(
    Faults, InjectedFault,
    ::testing::Values(
        FaultCase{"SpritesIndexRead", Job::Sprites, {FaultPoint::Read, 1, 1, 0}},
        FaultCase{"SpritesEntryRead", Job::Sprites, {FaultPoint::Read, 2, kEvery, 0}},
        FaultCase{"SpritesCompressedEntryRead", Job::Sprites, {FaultPoint::Read, 3, kEvery, 0}},
        FaultCase{"SpritesDiskFull", Job::Sprites, {FaultPoint::Write, 1, kEvery, platform::DiskFullErrorCode()}},
        FaultCase{"SpritesFolder", Job::Sprites, {FaultPoint::CreateFolder, 0, kEvery, 0}},
        FaultCase{"SpritesClose", Job::Sprites, {FaultPoint::Close, 0, kEvery, 0}},
        FaultCase{"BitmapsIndexRead", Job::Bitmaps, {FaultPoint::Read, 0, 1, 0}},
        FaultCase{"BitmapsEntryRead", Job::Bitmaps, {FaultPoint::Read, 2, kEvery, 0}},
        FaultCase{"BitmapsDiskFull", Job::Bitmaps, {FaultPoint::Write, 1, kEvery, platform::DiskFullErrorCode()}},
        FaultCase{"BitmapsFolder", Job::Bitmaps, {FaultPoint::CreateFolder, 1, kEvery, 0}},
        FaultCase{"BitmapsClose", Job::Bitmaps, {FaultPoint::Close, 2, kEvery, 0}},
        FaultCase{"MapObjectsEntryRead", Job::MapObjects, {FaultPoint::Read, 2, kEvery, 0}},
        FaultCase{"MapObjectsDiskFull", Job::MapObjects, {FaultPoint::Write, 0, kEvery, platform::DiskFullErrorCode()}},
        FaultCase{"MapObjectsFolder", Job::MapObjects, {FaultPoint::CreateFolder, 0, kEvery, 0}},
        FaultCase{"MapObjectsClose", Job::MapObjects, {FaultPoint::Close, 1, kEvery, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HardeningTest, ReadErrorIsNeverAPicturePaddedWithZeros) {
    writers::WriteLod(dir / "game/data/h3bitmap.lod",
                      {{"a.pcx", writers::LodImage8(5, 4, tt::TestPicture(5, 4, 1), writers::TestPalette()), false}});
    {
        platform::ScopedFault fault({FaultPoint::Read, 2, 1, 0});  // header, index, then the entry
        EXPECT_EQ(ExportBitmapLod(state, frontEnd, WholeBitmapArchive), JobOutcome::Failed);
    }
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - ERROR"});
    EXPECT_EQ(Output(), Strings{});
    ASSERT_EQ(frontEnd.explanations.size(), 1u);
    EXPECT_NE(frontEnd.explanations[0].find("entry \"a.pcx\": Stream read error"), std::string::npos)
        << frontEnd.explanations[0];
}

TEST_F(HardeningTest, FailedWriteLeavesNoFileBehind) {
    platform::ScopedFault fault({FaultPoint::Write, 0, 1, platform::DiskFullErrorCode()});
    const std::string path = dir / "x.bin";
    const std::vector<uint8_t> bytes(1000, 7);
    EXPECT_THROW(WriteBytesToFile(path, bytes.data(), static_cast<int64_t>(bytes.size())), EOSError);
    EXPECT_FALSE(tt::PathExists(path));
}

TEST_F(HardeningTest, NoFullPathWithoutACurrentFolder) {
    if (tt::kOnWindows) GTEST_SKIP() << "Windows keeps the current folder from being removed";
    const std::filesystem::path before = std::filesystem::current_path();
    const std::string gone = dir / "gone";
    std::filesystem::create_directories(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    const std::string full = platform::FullPath("x\\y");
    const bool made = ForceFolder("x\\y\\");
    std::filesystem::current_path(before);
    EXPECT_EQ(full, "");
    EXPECT_FALSE(made);
}

}  // namespace
}  // namespace tovrel

namespace tovrel {
namespace {

// A sprite entry cut short by the end of its archive whose one group claims
// 33 million frames: its tables lie in the zeros past the end of the file.
// The frames cost at least their files' headers, more than the bytes the
// archive held allow, so it is refused before any frame table is built.
TEST(HardeningClaims, CutSpriteClaimingMillionsOfFramesIsRefusedAtOnce) {
    tt::TempDir dir;
    std::vector<uint8_t> def(defformat::kHeaderSize + defformat::kGroupRecordSize, 0);
    def[defformat::kGroupCountOffset] = 1;
    const uint32_t frames = 33'000'000;
    for (int b = 0; b < 4; ++b)
        def[defformat::kHeaderSize + defformat::kGroupFrameCountOffset + b] = static_cast<uint8_t>(frames >> (8 * b));
    std::vector<uint8_t> lod = writers::BuildLod({{"cut.def", def, false}});
    // The entry claims room for every frame's name and offset; the file ends first.
    const int64_t claimed = static_cast<int64_t>(def.size()) + int64_t{frames} * 17;
    for (int b = 0; b < 4; ++b)
        lod[writers::LodIndexEntryOffset(0) + 20 + b] = static_cast<uint8_t>(claimed >> (8 * b));
    tt::WriteFileBytes(dir / "game/data/h3sprite.lod", lod);

    ProgramState state;
    tt::PointAtInstallation(state, dir.Path());
    state.SpriteLod = "h3sprite.lod";
    tt::RecordingFrontEnd frontEnd;
    EXPECT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Failed);
    ASSERT_EQ(frontEnd.explanations.size(), 1u);
    EXPECT_NE(frontEnd.explanations[0].find("entry \"cut.def\": Def file is invalid"), std::string::npos)
        << frontEnd.explanations[0];
    ASSERT_EQ(frontEnd.warnings.size(), 1u);
    EXPECT_NE(frontEnd.warnings[0].find("lie past the end of the archive file"), std::string::npos);
}

// Sprite entries cut short by the end of their archive whose counts claim
// group records or frame tables in the zeros past the end. The tables may
// reach TKvDefWrapper::kMaxUnheldTableBytes into those zeros (a sprite cut
// inside its tables keeps being exported as before); a count that needs more
// is refused before anything is allocated or written.
struct CutClaim {
    const char* name;
    uint32_t groups;        // held: the header ends the entry, every record lies in the zeros
    uint32_t frames;        // with 0 groups: one held group record claiming this many frames
    bool pngAndSheets;
    JobOutcome outcome;
};

class CutClaimTest : public ::testing::TestWithParam<CutClaim> {};

TEST_P(CutClaimTest, CountsReachIntoTheZerosOnlySoFar) {
    const CutClaim& c = GetParam();
    // The header alone. Frames in the zeros start at offset 0, where this
    // header reads as a frame that draws: encoding 0 (the sprite's width), a
    // full size of 1 x 1 (its height and one group), no pixels (black first).
    writers::DefSprite sprite;
    sprite.Width = 0;
    sprite.Height = 1;
    std::vector<uint8_t> def = writers::WriteDef(sprite);
    ASSERT_EQ(def.size(), static_cast<size_t>(defformat::kHeaderSize));
    const auto put = [&def](int64_t at, uint32_t value) {
        for (int b = 0; b < 4; ++b) def[static_cast<size_t>(at) + b] = static_cast<uint8_t>(value >> (8 * b));
    };
    int64_t claimed = 0;
    if (c.groups > 0) {
        put(defformat::kGroupCountOffset, c.groups);
        claimed = defformat::kHeaderSize + int64_t{c.groups} * defformat::kGroupRecordSize;
    } else {
        put(defformat::kGroupCountOffset, 1);
        def.resize(def.size() + defformat::kGroupRecordSize, 0);
        put(defformat::kHeaderSize + defformat::kGroupFrameCountOffset, c.frames);
        claimed = static_cast<int64_t>(def.size()) +
                  int64_t{c.frames} * (defformat::kFrameNameSize + defformat::kFrameOffsetSize);
    }
    std::vector<uint8_t> lod = writers::BuildLod({{"cut.def", def, false}});
    for (int b = 0; b < 4; ++b)
        lod[writers::LodIndexEntryOffset(0) + 20 + b] = static_cast<uint8_t>(claimed >> (8 * b));
    tt::TempDir dir;
    tt::WriteFileBytes(dir / "game/data/h3sprite.lod", lod);

    ProgramState state;
    tt::PointAtInstallation(state, dir.Path());
    if (c.pngAndSheets) {
        state.Format = OutputFormat::Png;
        state.Sheets = true;
    }
    tt::RecordingFrontEnd frontEnd;
    EXPECT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), c.outcome);
    EXPECT_FALSE(tt::PathExists(dir / "out/h3sprite"));  // no frame either way
    ASSERT_EQ(frontEnd.warnings.size(), 1u);
    EXPECT_NE(frontEnd.warnings[0].find("lie past the end of the archive file"), std::string::npos);
    if (c.outcome == JobOutcome::Failed) {
        ASSERT_EQ(frontEnd.explanations.size(), 1u);
        EXPECT_NE(frontEnd.explanations[0].find("entry \"cut.def\": Def file is invalid"), std::string::npos)
            << frontEnd.explanations[0];
    }
}

constexpr uint32_t kGroupsInTheRoom =
    static_cast<uint32_t>(TKvDefWrapper::kMaxUnheldTableBytes / defformat::kGroupRecordSize);

INSTANTIATE_TEST_SUITE_P(
    Claims, CutClaimTest,
    ::testing::Values(
        // 16.8 million empty groups from a 110-byte entry (a fuzz finding).
        CutClaim{"MillionsOfEmptyGroups", 16'778'883, 0, true, JobOutcome::Failed},
        CutClaim{"EmptyGroupsFillingTheRoomInTheZeros", kGroupsInTheRoom, 0, false, JobOutcome::Done},
        CutClaim{"OneEmptyGroupPastTheRoom", kGroupsInTheRoom + 1, 0, false, JobOutcome::Failed},
        // 26 thousand frames named "" at offset 0, each written over the one before (a fuzz finding).
        CutClaim{"ThousandsOfFramesInTheZeros", 0, 26'213, true, JobOutcome::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

// A small sprite under the BMP files' bound whose sheet would not be: a wide
// frame in one group and a tall one in the next make a sheet of 5000 x 5002
// RGBA pixels (100 MB) from a sprite of some 36 KB. With sheets the sprite
// is refused before anything of it is written; without, it is exported.
TEST(HardeningClaims, SheetPastTheBoundIsRefusedBeforeAnything) {
    writers::DefSprite sprite;
    sprite.Palette = writers::TestPalette();
    for (const auto& [w, h] : {std::pair{5000, 1}, std::pair{1, 5000}}) {
        writers::DefFrame f;
        f.Name = "f" + std::to_string(w) + ".pcx";
        f.FullWidth = f.Width = w;
        f.FullHeight = f.Height = h;
        f.Pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 3);
        sprite.Groups.push_back({static_cast<int32_t>(sprite.Groups.size()), {f}});
    }
    const std::vector<uint8_t> hostile = writers::WriteDef(sprite);
    ASSERT_LT(hostile.size(), 65536u);
    for (const bool sheets : {true, false}) {
        tt::TempDir dir;
        writers::WriteLod(dir / "game/data/h3sprite.lod", {{"wide.def", hostile, true}});
        ProgramState state;
        tt::PointAtInstallation(state, dir.Path());
        state.Sheets = sheets;
        tt::RecordingFrontEnd frontEnd;
        const JobOutcome outcome = ExportSpriteLod(state, frontEnd, WholeSpriteArchive);
        if (sheets) {
            EXPECT_EQ(outcome, JobOutcome::Failed);
            EXPECT_FALSE(tt::PathExists(dir / "out/h3sprite"));
            ASSERT_EQ(frontEnd.explanations.size(), 1u);
            EXPECT_NE(frontEnd.explanations[0].find("entry \"wide.def\": Def file is invalid"), std::string::npos);
        } else {
            EXPECT_EQ(outcome, JobOutcome::Done);
            EXPECT_EQ(tt::ListTree(dir / "out/h3sprite"), (Strings{"wide/f1.bmp", "wide/f5000.bmp"}));
        }
    }
}

}  // namespace
}  // namespace tovrel
