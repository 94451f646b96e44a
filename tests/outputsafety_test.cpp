// Nothing the user did not name is overwritten by pack-lod, pack-def and
// pack-image: the output is the file of exactly the name given, never one of
// the inputs, a link's file rather than the link, refused when it has other
// names; an archive keeps its permissions, is claimed while it is updated,
// and part files have names of their own that leftovers cannot block.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "def/kvdef.h"
#include "def/spritemanifest.h"
#include "lod/lod.h"
#include "pack/besidefile.h"
#include "pack/lodpacker.h"
#include "pack/packerror.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/outputfile.h"
#include "support/game_support.h"
#include "support/process.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"
#include "writers/picturewriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// Builds small sprites, images and archives in memory, lays them out in a scratch folder and runs
// the packers over them, comparing bytes, entry names, permissions and folder contents afterwards.
// With the command line program at hand, a table of command lines goes through one test body: a
// row's set-up runs first, then the files that must stay are read, the program runs, and the row's
// own check comes last. Other tests use the library directly, through PackLodFolder, TFileBeside
// and IsPartFileName, for injected failures and for states that exist only while a writer is still
// open.
Bytes SpriteBytes() {
    writers::DefSprite sprite;
    sprite.Palette = writers::TestPalette();
    writers::DefFrame frame;
    frame.Name = "a0.pcx";
    frame.FullWidth = frame.Width = 4;
    frame.FullHeight = frame.Height = 3;
    // One palette index for each pixel, row by row: 4 * 3 = 12 values.
    frame.Pixels = Bytes{0, 9, 9, 0, 1, 200, 200, 1, 9, 9, 9, 9};
    // The same frame goes in twice, so an export of this sprite has the two files f0.bmp and
    // f1.bmp that the pack-def rows name.
    sprite.Groups.push_back({0, {frame, frame}});
    return writers::WriteDef(sprite);
}

Bytes ImageBytes() {
    const auto palette = writers::TestPalette();
    return writers::LodImage8(2, 2, Bytes{3, 4, 5, 6}, palette);
}

Bytes Picture() {
    const auto palette = writers::TestPalette();
    return writers::WriteBmp(3, 2, Bytes{0, 9, 9, 0, 1, 200}, palette);
}

// Gives the same bytes for the same size, so a test can call it again to get the expected content.
// The cast wraps at 256: the values run 3, 10, 17 and so on up to 255 at index 36, then go on with
// 6.
Bytes Noise(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// The file of the frame of that number.
std::string FrameFileName(int32_t frame) {
    // Frame 0 becomes "0", then "f0", then "f0.bmp".
    std::string name = std::to_string(frame);
    name.insert(name.begin(), 'f');
    name.append(".bmp");
    return name;
}

// A sprite's folder as an export writes it: its frames and its manifest.
void ExportSprite(const std::string& folder) {
    TKvDefWrapper sprite{TByteDynArray(SpriteBytes())};
    TSpriteManifest manifest = DescribeSprite(sprite, "sprite.def");
    // Set to agree with the bitmaps written below.
    manifest.Format = "bmp";
    TBitmap bitmap;
    // Counts through all groups without starting again at a new one, because ExtractFrame is given
    // a number within the whole sprite. It is stepped only when the file name is made, so the
    // picture and its name share one number.
    int32_t flat = 0;
    for (TManifestGroup& group : manifest.Groups)
        for (TManifestFrame& frame : group.Frames) {
            sprite.ExtractFrame(flat, bitmap);
            frame.File = FrameFileName(flat++);
            tt::WriteFileBytes(folder + frame.File, bitmap.EncodeBmp());
        }
    // Written after the loop, since the loop fills in the file name of each frame that the
    // manifest has to list.
    tt::WriteFileText(folder + kSpriteManifestName, SpriteManifestJson(manifest));
}

// Returns the names in the order the archive holds them, so a comparison with a list also checks
// the order of the entries. EXPECT is used because an ASSERT cannot leave a function that returns
// a value.
std::vector<std::string> EntryNames(const std::string& archive) {
    TLOD lod;
    lod.FileName = archive;
    EXPECT_TRUE(lod.Open()) << archive;
    std::vector<std::string> names;
    for (int32_t i = 0; i < lod.Count(); ++i) names.push_back(LodEntryName(lod.Entry(i)));
    return names;
}

// Lists one level, with folders among the names. A directory iterator promises no order, hence the
// sort before lists are compared.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The files of the cases, in dir/run (the current folder of the runs):
// files/ to pack, an archive a.lod, pictures, a sprite's folder of frames
// without a manifest (frames/) and one with its manifest (sprite/).
class OutputSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        run = dir / "run/";
        scratch = dir / "scratch/";
        // Writing a file is what brings the scratch folder into being; its content does not
        // matter.
        tt::WriteFileText(scratch + ".keep", "");
        tt::WriteFileBytes(run + "files/z.def", SpriteBytes());
        tt::WriteFileBytes(run + "files/p.pcx", ImageBytes());
        // Kept outside files/, so that packing files/ gives just p.pcx and z.def, while the update
        // rows have a new entry to add.
        tt::WriteFileBytes(run + "new/q.pcx", ImageBytes());
        // Two entries to start from: an update that adds new/q.pcx has to end with three.
        writers::WriteLod(run + "a.lod", {{"a.def", SpriteBytes(), true}, {"b.pcx", ImageBytes(), false}});
        tt::WriteFileBytes(run + "p.bmp", Picture());
        tt::WriteFileBytes(run + "frames/a.bmp", Picture());
        tt::WriteFileBytes(run + "frames/b.bmp", Picture());
        ExportSprite(run + "sprite/");
    }

    tt::TempDir dir;
    // Both end in a slash once SetUp has run, so file names are appended directly.
    std::string run, scratch;
};

// ---------------------------------------------------------------- tovrel-cli

#ifdef TOVREL_CLI_PATH

// One command line that once destroyed or lost a file: its exit status, a
// part of its standard error, the files (below dir/run) that must stay byte
// for byte, and what else must hold afterwards.
struct OutCase {
    std::string name;
    bool posixOnly = false;  // links, letter case and permissions as POSIX file systems have them
    // Runs before the unchanged files are read, so a row may list files that it creates here. May
    // be null.
    std::function<void(const std::string& run)> setUp;
    Strings args;
    int status = 0;
    // Looked for in standard error on success too: rows that succeed expect "wrote" there.
    std::string err;
    // Each of these must exist once setUp is done, as its bytes are read before the program
    // starts.
    Strings unchanged;
    // For what a byte comparison cannot tell, such as links, permissions and the entries of a new
    // archive. May be null.
    std::function<void(const std::string& run)> check;
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class OutputSafetyLine : public OutputSafetyTest, public ::testing::WithParamInterface<OutCase> {};

TEST_P(OutputSafetyLine, NothingUnnamedIsOverwritten) {
    const OutCase& c = GetParam();
    if (c.posixOnly && tt::kOnWindows) GTEST_SKIP() << "a POSIX file system's case";
    if (c.setUp) c.setUp(run);
    // Holds the bytes in the order of c.unchanged; the loop after the run pairs them by index.
    std::vector<Bytes> before;
    for (const std::string& file : c.unchanged) before.push_back(tt::ReadFileBytes(run + file));
    const tt::ShellRun r = tt::RunCli(run, c.args, scratch);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    for (size_t i = 0; i < c.unchanged.size(); ++i)
        EXPECT_EQ(tt::ReadFileBytes(run + c.unchanged[i]), before[i]) << c.unchanged[i];
    if (c.check) c.check(run);
    // Comes after the row's check, so a row that plants a part file on purpose can remove it
    // there. Only run itself is searched, which lets a planted one in files/ stay.
    for (const std::string& name : FilesIn(run)) EXPECT_FALSE(IsPartFileName(name)) << name;
}

// Replaces the whole set of permission bits instead of adding to it, so a row starts from exactly
// the bits it names.
void Chmod(const std::string& path, fs::perms perms) { fs::permissions(path, perms, fs::perm_options::replace); }

// Follows a symbolic link and reports on the file behind it.
fs::perms PermsOf(const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; }

// The values of a row follow the fields of OutCase: name, posixOnly, setUp, args, status, err,
// unchanged, check. Refusals expect status 1 and a piece of the message, successes status 0 and
// "wrote".
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputSafetyLine,
    ::testing::Values(
        OutCase{"PackLodLeavesAnArchiveSpeltInAnotherCase", true,
                [](const std::string& run) { tt::WriteFileBytes(run + "backup.LOD", Noise(300)); },
                {"pack-lod", "files", "backup.lod"}, 0, "wrote", {"backup.LOD"},
                [](const std::string& run) {
                    // Together with the unchanged backup.LOD this shows two separate files: the
                    // new archive under the exact name given, and the old one with its 300 bytes.
                    EXPECT_EQ(EntryNames(run + "backup.lod"), (Strings{"p.pcx", "z.def"}));
                }},
        OutCase{"PackImageLeavesAnImageSpeltInAnotherCase", true,
                [](const std::string& run) { tt::WriteFileBytes(run + "SKY.PCX", Noise(20)); },
                {"pack-image", "p.bmp", "sky.pcx"}, 0, "wrote", {"SKY.PCX"},
                [](const std::string& run) { EXPECT_TRUE(tt::PathExists(run + "sky.pcx")); }},
        OutCase{"UpdateOfAnArchiveSpeltInAnotherCase", true,
                [](const std::string& run) { fs::rename(run + "a.lod", run + "backup.LOD"); },
                {"pack-lod", "--update", "backup.lod", "--add", "new/q.pcx"}, 1,
                "the archive \"" , {"backup.LOD"},
                [](const std::string& run) { EXPECT_FALSE(tt::PathExists(run + "backup.lod")); }},
        OutCase{"PackDefOverItsOwnFrame", false, nullptr, {"pack-def", "frames", "frames/a.bmp"}, 1,
                "is the input", {"frames/a.bmp", "frames/b.bmp"}, nullptr},
        OutCase{"PackDefOverItsManifest", false, nullptr, {"pack-def", "sprite", "sprite/sprite.json"}, 1,
                "is the input", {"sprite/sprite.json", "sprite/f0.bmp", "sprite/f1.bmp"}, nullptr},
        OutCase{"PackDefOfAManifestOverItsFrame", false, nullptr, {"pack-def", "sprite/sprite.json", "sprite/f1.bmp"},
                1, "is the input", {"sprite/sprite.json", "sprite/f1.bmp"}, nullptr},
        OutCase{"PackImageOverItself", false, nullptr, {"pack-image", "p.bmp", "p.bmp"}, 1, "is the input", {"p.bmp"},
                nullptr},
        OutCase{"PackImageOverItselfThroughALink", true,
                [](const std::string& run) { fs::create_symlink("p.bmp", run + "link.bmp"); },
                {"pack-image", "link.bmp", "p.bmp"}, 1, "is the input", {"p.bmp"}, nullptr},
        OutCase{"UpdateThroughASymbolicLinkUpdatesItsFile", true,
                [](const std::string& run) {
                    fs::create_directories(run + "real");
                    fs::rename(run + "a.lod", run + "real/x.lod");
                    // The target is relative to the folder of the link, so it leads to
                    // run/real/x.lod.
                    fs::create_symlink("real/x.lod", run + "LINK.lod");
                },
                {"pack-lod", "--update", "LINK.lod", "--add", "new/q.pcx"}, 0, "wrote", {},
                [](const std::string& run) {
                    EXPECT_TRUE(fs::is_symlink(run + "LINK.lod"));
                    EXPECT_EQ(EntryNames(run + "real/x.lod"), (Strings{"a.def", "b.pcx", "q.pcx"}));
                    // The update must leave no part file beside the real archive either; the
                    // shared search does not look into this folder.
                    EXPECT_EQ(FilesIn(run + "real"), Strings{"x.lod"});
                }},
        OutCase{"UpdateOfAFileWithTwoNamesIsRefused", false,
                [](const std::string& run) { fs::create_hard_link(run + "a.lod", run + "twin.lod"); },
                {"pack-lod", "--update", "a.lod", "--add", "new/q.pcx"}, 1, "hard links", {"a.lod", "twin.lod"},
                [](const std::string& run) {
                    // MinGW-w64's library counts one name for every file.
                    if (!tt::kOnWindows) {
                        // Putting a new file in place of one name would cut it off from the other
                        // and bring the count down to 1.
                        EXPECT_EQ(fs::hard_link_count(run + "a.lod"), 2u);
                    }
                }},
        OutCase{"UpdateKeepsAPrivateArchivePrivate", true,
                [](const std::string& run) { Chmod(run + "a.lod", fs::perms::owner_read | fs::perms::owner_write); },
                {"pack-lod", "--update", "a.lod", "--add", "new/q.pcx"}, 0, "wrote", {},
                [](const std::string& run) {
                    // A file created afresh takes its bits from the process's defaults, which
                    // often let others read it; the old archive's bits have to be carried over.
                    EXPECT_EQ(PermsOf(run + "a.lod"), fs::perms::owner_read | fs::perms::owner_write);
                }},
        OutCase{"UpdateKeepsAReadOnlyArchiveReadOnly", true,
                [](const std::string& run) {
                    Chmod(run + "a.lod", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                },
                {"pack-lod", "--update", "a.lod", "--add", "new/q.pcx"}, 0, "wrote", {},
                [](const std::string& run) {
                    EXPECT_EQ(PermsOf(run + "a.lod"), fs::perms::owner_read | fs::perms::group_read |
                                                          fs::perms::others_read);
                    // Three entries prove that the update took place, so the read-only bits were
                    // not kept merely because nothing was written.
                    EXPECT_EQ(EntryNames(run + "a.lod").size(), 3u);
                }},
        OutCase{"PackLodKeepsThePermissionsOfTheArchiveItReplaces", true,
                [](const std::string& run) { Chmod(run + "a.lod", fs::perms::owner_read | fs::perms::owner_write); },
                {"pack-lod", "files", "a.lod"}, 0, "wrote", {},
                [](const std::string& run) {
                    // Here the archive is made anew from files/ and not updated, yet it still
                    // takes the permissions of the one it replaces.
                    EXPECT_EQ(PermsOf(run + "a.lod"), fs::perms::owner_read | fs::perms::owner_write);
                }},
        OutCase{"PackLodIntoItsFolderThroughALink", true,
                [](const std::string& run) { fs::create_directory_symlink("files", run + "out"); },
                {"pack-lod", "files", "out/x.lod"}, 1, "would lie in the folder it is made of", {},
                [](const std::string& run) { EXPECT_EQ(FilesIn(run + "files"), (Strings{"p.pcx", "z.def"})); }},
        OutCase{"AddOfTheArchiveItself", false, nullptr, {"pack-lod", "--update", "a.lod", "--add", "a.lod"}, 1,
                "is the archive", {"a.lod"}, nullptr},
        OutCase{"AddOfALinkToTheArchive", true,
                [](const std::string& run) { fs::create_symlink("../a.lod", run + "new/c.lod"); },
                {"pack-lod", "--update", "a.lod", "--add", "new/c.lod"}, 1, "is the archive", {"a.lod"}, nullptr},
        OutCase{"AFolderHoldingAPartFileIsNotPacked", false,
                [](const std::string& run) { tt::WriteFileBytes(run + "files/z.def.tovrel-k3x9q0.part", {1}); },
                {"pack-lod", "files", "x.lod"}, 1, "a part file that an interrupted run left", {},
                [](const std::string& run) { EXPECT_FALSE(tt::PathExists(run + "x.lod")); }},
        // Part files of the old names, a hundred of them: none is in the way.
        OutCase{"AHundredOldPartFilesAreNotInTheWay", false,
                [](const std::string& run) {
                    // Number 0 gives the bare name a.lod.part, the others a.lod.part1 to
                    // a.lod.part99. The row lists the first and the last as unchanged.
                    for (int n = 0; n < 100; ++n)
                        tt::WriteFileBytes(run + "a.lod.part" + (n == 0 ? std::string() : std::to_string(n)), {7});
                },
                {"pack-lod", "--update", "a.lod", "--add", "new/q.pcx"}, 0, "wrote", {"a.lod.part", "a.lod.part99"},
                [](const std::string& run) { EXPECT_EQ(EntryNames(run + "a.lod").size(), 3u); }},
        // A run killed without a chance to clean up left its part file: the
        // next run of the same output removes it; others' stay.
        OutCase{"ALeftoverOfAKilledRunIsRemovedByTheNext", false,
                [](const std::string& run) {
                    // Two leftovers of the same shape that no process holds open; they differ in
                    // the output they belong to, and the run writes only a.lod.
                    tt::WriteFileBytes(run + "a.lod.tovrel-k3x9q0.part", {1});
                    tt::WriteFileBytes(run + "b.lod.tovrel-k3x9q0.part", {2});
                },
                {"pack-lod", "--update", "a.lod", "--add", "new/q.pcx"}, 0, "wrote", {},
                [](const std::string& run) {
                    EXPECT_FALSE(tt::PathExists(run + "a.lod.tovrel-k3x9q0.part"));
                    EXPECT_EQ(tt::ReadFileBytes(run + "b.lod.tovrel-k3x9q0.part"), Bytes{2});
                    // Removed by the row itself, because the shared test body fails on any part
                    // file still lying in run.
                    fs::remove(run + "b.lod.tovrel-k3x9q0.part");
                }}),
    [](const ::testing::TestParamInfo<OutCase>& info) { return info.param.name; });

// Two updates at once: the one that comes second is refused and says why;
// the first one's changes stay.
TEST_F(OutputSafetyTest, AnUpdateWhileAnotherRunsIsRefused) {
    const Bytes before = tt::ReadFileBytes(run + "a.lod");
    platform::FileHandle held;
    // The claim held by this process stands for another running update. It must be in place before
    // the program starts, and the test is pointless without it, hence ASSERT.
    ASSERT_EQ(platform::ClaimFile(run + "a.lod", held), platform::ClaimStatus::Claimed);
    const tt::ShellRun r = tt::RunCli(run, {"pack-lod", "--update", "a.lod", "--add", "new/q.pcx"}, scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("another tovrel-cli (pack-lod, pack-def or pack-image) is writing"), std::string::npos)
        << r.err;
    EXPECT_EQ(tt::ReadFileBytes(run + "a.lod"), before);
    // Gives up the claim. The same command line must now succeed, which shows that the refusal
    // came from the claim and left nothing behind that blocks later runs.
    held.Close();
    const tt::ShellRun again = tt::RunCli(run, {"pack-lod", "--update", "a.lod", "--add", "new/q.pcx"}, scratch);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(EntryNames(run + "a.lod").size(), 3u);
}

#endif  // TOVREL_CLI_PATH

// ---------------------------------------------------------------- the library

// The OS's reason for a failed creation is the creation's own, not that of a
// later look at the disk.
TEST_F(OutputSafetyTest, AFailedCreationSaysItsOwnReason) {
    constexpr int kNoRight = 13;  // EACCES on POSIX; ERROR_INVALID_DATA on Windows, any code will do
    // Makes an open fail with this code. The message must then carry the text of the same code, so
    // an error picked up from a later call would show as a different text.
    platform::ScopedFault fault({platform::FaultPoint::Open, 0, 1, kNoRight});
    try {
        PackLodFolder(run + "files", run + "x.lod", {});
        FAIL() << "not refused";
    } catch (const EPackError& e) {
        EXPECT_NE(std::string(e.what()).find("(" + platform::OSErrorText(kNoRight) + ")"), std::string::npos)
            << e.what();
    }
    // A failed creation must not leave an output behind, not even an empty one.
    EXPECT_FALSE(tt::PathExists(run + "x.lod"));
}

TEST_F(OutputSafetyTest, ThePartFileIsTheWritersOwn) {
    TFileBeside out(run + "a.lod");
    // IsPartFileName takes a bare file name, so the folder is cut off first.
    EXPECT_TRUE(IsPartFileName(fs::path(out.PartName()).filename().string(), "a.lod"));
    // A writer counts both its part file and its target as its own, and no other file in the same
    // folder.
    EXPECT_TRUE(out.IsOwnFile(out.PartName()));
    EXPECT_TRUE(out.IsOwnFile(run + "a.lod"));
    EXPECT_FALSE(out.IsOwnFile(run + "p.bmp"));
}

// A part file that a run still writes is not a leftover: another run of the
// same output leaves it.
TEST_F(OutputSafetyTest, APartFileInUseIsNotRemoved) {
    // Lives outside the block, so the name can still be checked after both writers are gone.
    std::string part;
    {
        TFileBeside first(run + "x.def");
        part = first.PartName();
        const Bytes bytes{1, 2, 3};
        first.Append(bytes);
        // Opened while the first writer still holds its part file: a clean-up of leftovers for the
        // same output must pass over that file, and the new writer must pick a different name.
        TFileBeside second(run + "x.def");
        EXPECT_TRUE(tt::PathExists(part));
        EXPECT_NE(second.PartName(), part);
    }
    // Neither writer was committed, and the end of the first one has removed its part file.
    EXPECT_FALSE(tt::PathExists(part));
}

// Another program changed the archive after it was read: it is not replaced.
TEST_F(OutputSafetyTest, ATargetChangedMeanwhileIsNotReplaced) {
    TFileBeside out(run + "p.bmp");
    const Bytes bytes{1, 2, 3};
    out.Append(bytes);
    // Comes between opening the writer and Commit, so the target no longer matches what the writer
    // found when it was made.
    tt::WriteFileBytes(run + "p.bmp", Noise(99));
    try {
        out.Commit();
        FAIL() << "replaced";
    } catch (const EPackError& e) {
        EXPECT_NE(std::string(e.what()).find("was changed by another program"), std::string::npos) << e.what();
    }
    EXPECT_EQ(tt::ReadFileBytes(run + "p.bmp"), Noise(99));
    // out is still alive here, so its destructor cannot have tidied up: the refused Commit itself
    // must have removed the part file.
    for (const std::string& name : FilesIn(run)) EXPECT_FALSE(IsPartFileName(name)) << name;
}

// The shape is a target name that is not empty, then ".tovrel-", six lower-case letters or digits,
// and ".part". So 0a9z3k passes, while 0A9Z3K and the five characters of 0a9z3 do not. When a
// target is given, the whole text before ".tovrel-" must equal it, letter case included, which is
// why b.a.lod is no match for a.lod.
TEST(PartFileName, IsRecognisedByItsShape) {
    EXPECT_TRUE(IsPartFileName("a.lod.tovrel-0a9z3k.part"));
    EXPECT_TRUE(IsPartFileName("a.lod.tovrel-0a9z3k.part", "a.lod"));
    EXPECT_FALSE(IsPartFileName("a.lod.tovrel-0a9z3k.part", "A.lod"));
    EXPECT_FALSE(IsPartFileName("b.a.lod.tovrel-0a9z3k.part", "a.lod"));
    EXPECT_FALSE(IsPartFileName("a.lod.part"));
    EXPECT_FALSE(IsPartFileName("a.lod.tovrel-0A9Z3K.part"));
    EXPECT_FALSE(IsPartFileName("a.lod.tovrel-0a9z3.part"));
    EXPECT_FALSE(IsPartFileName(".tovrel-0a9z3k.part"));
}

}  // namespace
}  // namespace tovrel
