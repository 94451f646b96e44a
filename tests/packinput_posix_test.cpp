// What pack-lod and pack-def do with what is no plain file in their folders
// or on their command line: FIFOs, devices, symbolic links to nothing, loops
// of links and names holding a backslash are refused by name, never skipped
// and never read; a link to a file is followed, a link to a folder left out
// like a folder; a file whose length the OS gives as 0 is packed with what
// its reads give. POSIX only: these are made with the POSIX calls.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "lod/lod.h"
#include "pack/defpacker.h"
#include "pack/lodpacker.h"
#include "pack/packerror.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodwriter.h"
#include "writers/picturewriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Lets a reader stuck opening a FIFO go on (its reads then give nothing), so
// that a packer that opens one fails its test instead of waiting for ever.
class FifoUnblocker {
public:
    // The thread tries every 50 ms to open the path for writing without waiting. Once a reader has
    // the FIFO open or waits to open it, this succeeds, and the close that follows gives the
    // reader an end of file. The open has no O_CREAT, so a path that does not exist just fails
    // again and again.
    explicit FifoUnblocker(std::string path)
        : path_(std::move(path)), thread_([this] {
              while (!done_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);  // fails while nobody reads
                  if (fd >= 0) ::close(fd);
              }
          }) {}
    // The flag has to be set before the join, or the loop would not end. The wait is about one
    // sleep of 50 ms at most.
    ~FifoUnblocker() {
        done_ = true;
        thread_.join();
    }
    // The thread works on this very object through this, so a copy could not take it over.
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

private:
    std::string path_;
    std::atomic<bool> done_{false};
    // Must stay the last member: members are initialised in the order of declaration, and the
    // thread reads path_ and done_ as soon as it starts.
    std::thread thread_;
};

// A failed ASSERT leaves only this helper, not the test that called it; the test is still marked
// as failed.
void MakeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

// Looks at the entry itself and not through links. Without a FIFO it returns a name that the cases
// do not create, so rows of other kinds can use a FifoUnblocker too, which then does nothing. The
// folder must end in "/".
std::string FirstFifoIn(const std::string& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (fs::is_fifo(e.symlink_status())) return e.path().string();
    return folder + "none";
}

// Returns a copy, because the buffer belongs to the local archive object and goes with it.
Bytes Entry(const std::string& archive, const std::string& name) {
    TLOD lod;
    lod.FileName = archive;
    EXPECT_TRUE(lod.Open());
    lod.ExtractFileByName(name);
    return Bytes(lod.Buffer.Span().begin(), lod.Buffer.Span().end());
}

// ------------------------------------------------------------------ pack-lod

struct Odd {
    std::string name;
    std::function<void(const std::string& in)> make;  // in ends in "/"
    // A part of the error message that holds both the name of the file and the reason.
    std::string says;
};

// Lets a failed test print the row's name; a struct holding a std::function has no readable form
// of its own.
void PrintTo(const Odd& odd, std::ostream* os) { *os << odd.name; }

class PackLodOddFile : public ::testing::TestWithParam<Odd> {
protected:
    tt::TempDir dir;
};

TEST_P(PackLodOddFile, IsRefusedByNameAndTheArchiveIsLeftAsItWas) {
    const std::string in = dir / "in/";
    // One ordinary file, so that the folder would be packable without the odd one.
    tt::WriteFileBytes(in + "plain.bin", {1, 2, 3});
    GetParam().make(in);
    const std::string archive = dir / "out/a.lod";
    // Two bytes that are no archive are enough: the folder packer is to replace the file, and the
    // test only has to see whether they survive. A folder of its own lets the listing below reveal
    // a part file.
    tt::WriteFileBytes(archive, {7, 7});
    {
        // Has to follow make, since it searches for the FIFO that make created.
        FifoUnblocker unblock(FirstFifoIn(in));
        try {
            PackLodFolder(in, archive, {});
            FAIL() << "not refused";
        } catch (const EPackError& e) {
            EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(tt::ReadFileBytes(archive), (Bytes{7, 7}));
    EXPECT_EQ(tt::ListTree(dir / "out"), std::vector<std::string>{"a.lod"});
}

// Names are matched with their closing quote, so the reason must follow the name directly. Reads
// of /dev/zero never end, so a packer that tried to read it to the end would not come back. The
// loop is a link that points to itself, and a backslash is an ordinary character in a POSIX file
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackLodOddFile,
    ::testing::Values(
        Odd{"Fifo", [](const std::string& in) { MakeFifo(in + "pipe.bin"); }, "pipe.bin\" is a FIFO (named pipe)"},
        Odd{"LinkToADevice", [](const std::string& in) { fs::create_symlink("/dev/zero", in + "zero.bin"); },
            "zero.bin\" is a device"},
        Odd{"LinkToNothing", [](const std::string& in) { fs::create_symlink(in + "nothing", in + "gone.bin"); },
            "gone.bin\" is a symbolic link to nothing"},
        Odd{"LoopOfLinks", [](const std::string& in) { fs::create_symlink(in + "loop.bin", in + "loop.bin"); },
            "loop.bin\" is a loop of symbolic links"},
        Odd{"BackslashInTheName", [](const std::string& in) { tt::WriteFileBytes(in + "a\\b.bin", {4}); },
            "the file \"a\\b.bin\" in \""}),
    [](const ::testing::TestParamInfo<Odd>& info) { return info.param.name; });

TEST(PackLodLinks, ALinkToAFileIsPackedFoldersAndLinksToThemLeftOut) {
    tt::TempDir dir;
    tt::WriteFileBytes(dir / "elsewhere/real.bin", {5, 6, 7});
    fs::create_directories(dir / "elsewhere/sub");
    tt::WriteFileBytes(dir / "in/plain.bin", {1});
    fs::create_symlink(dir / "elsewhere/real.bin", dir / "in/link.bin");
    fs::create_symlink(dir / "elsewhere/sub", dir / "in/folder");
    fs::create_directories(dir / "in/back\\slash");  // a folder, whatever its name
    const TLodPackResult result = PackLodFolder(dir / "in", dir / "a.lod", {});
    // Of the four things in the folder, plain.bin and link.bin count; the linked folder and the
    // real one do not. The entry takes the name of the link, not that of real.bin.
    EXPECT_EQ(result.Entries, 2);
    EXPECT_EQ(Entry(dir / "a.lod", "link.bin"), (Bytes{5, 6, 7}));
}

TEST(PackLodLinks, AFileTheOsGivesNoLengthIsPackedWithWhatItsReadsGive) {
    const std::string source = "/proc/version";  // a file whose length the OS gives as 0
    if (!fs::exists(source)) GTEST_SKIP() << "no " << source;
    std::ifstream stream(source, std::ios::binary);
    // Reads up to the end of the stream and asks for no size, as the size would be 0. The
    // parentheses around the first argument keep the line from being parsed as a function
    // declaration.
    const Bytes expected((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // Without this, an archive entry that wrongly came out empty could equal an empty expectation.
    ASSERT_FALSE(expected.empty());
    tt::TempDir dir;
    fs::create_directories(dir / "in");
    fs::create_symlink(source, dir / "in/version.txt");
    PackLodFolder(dir / "in", dir / "a.lod", {});
    EXPECT_EQ(Entry(dir / "a.lod", "version.txt"), expected);
}

TEST(PackLodUpdate, AFifoToAddIsRefusedByNameAndNeverOpened) {
    tt::TempDir dir;
    const std::string archive = dir / "a.lod";
    // A proper archive this time, because an update works on the entries already in it.
    writers::WriteLod(archive, {{"old.bin", {1, 2}, false}});
    const Bytes before = tt::ReadFileBytes(archive);
    MakeFifo(dir / "new.bin");
    TLodUpdate update;
    update.Add = {dir / "new.bin"};
    {
        FifoUnblocker unblock(dir / "new.bin");
        try {
            UpdateLod(archive, update, {});
            FAIL() << "not refused";
        } catch (const EPackError& e) {
            EXPECT_NE(std::string(e.what()).find("new.bin\" is a FIFO (named pipe)"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(tt::ReadFileBytes(archive), before);
}

TEST(PackLodUpdate, ADeviceToReplaceWithIsRefusedByName) {
    tt::TempDir dir;
    const std::string archive = dir / "a.lod";
    // The entry is named null to match the last part of /dev/null, so the replacement has a
    // counterpart in the archive and the refusal must be about the device.
    writers::WriteLod(archive, {{"null", {1, 2}, false}});
    const Bytes before = tt::ReadFileBytes(archive);
    TLodUpdate update;
    update.Replace = {"/dev/null"};
    try {
        UpdateLod(archive, update, {});
        FAIL() << "not refused";
    } catch (const EPackError& e) {
        EXPECT_NE(std::string(e.what()).find("/dev/null\" is a device"), std::string::npos) << e.what();
    }
    EXPECT_EQ(tt::ReadFileBytes(archive), before);
}

// ------------------------------------------------------------------ pack-def

Bytes Picture() {
    // 4 * 3 = 12 pixels, each with palette index 9.
    const auto palette = writers::TestPalette();
    return writers::WriteBmp(4, 3, Bytes(12, 9), palette);
}

class PackDefOddPicture : public ::testing::TestWithParam<Odd> {
protected:
    tt::TempDir dir;
};

TEST_P(PackDefOddPicture, IsRefusedByName) {
    const std::string in = dir / "sprite/";
    // A good frame beside the odd one, so the folder is not refused for having no pictures.
    tt::WriteFileBytes(in + "f1.bmp", Picture());
    GetParam().make(in);
    // Stays until the end of the test, so it also covers the call of BuildDef below.
    FifoUnblocker unblock(FirstFifoIn(in));
    TDefPackResult result;
    try {
        BuildDef(in, {}, result);
        FAIL() << "not refused";
    } catch (const EPackError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    }
}

// The names end in .bmp or .png, so they would count as frames if they were ordinary files. In the
// last row the content is a good picture, which leaves the backslash in its name as the reason to
// refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackDefOddPicture,
    ::testing::Values(
        Odd{"Fifo", [](const std::string& in) { MakeFifo(in + "f2.bmp"); }, "f2.bmp\" is a FIFO (named pipe)"},
        Odd{"LinkToADevice", [](const std::string& in) { fs::create_symlink("/dev/zero", in + "f2.png"); },
            "f2.png\" is a device"},
        Odd{"LinkToNothing", [](const std::string& in) { fs::create_symlink(in + "nothing", in + "f2.png"); },
            "f2.png\" is a symbolic link to nothing"},
        Odd{"LoopOfLinks", [](const std::string& in) { fs::create_symlink(in + "f2.bmp", in + "f2.bmp"); },
            "f2.bmp\" is a loop of symbolic links"},
        Odd{"BackslashInTheName", [](const std::string& in) { tt::WriteFileBytes(in + "f\\2.bmp", Picture()); },
            "the picture \"f\\2.bmp\" in \""}),
    [](const ::testing::TestParamInfo<Odd>& info) { return info.param.name; });

TEST(PackDefLinks, ALinkToAPictureIsAFrameAFolderNamedLikeOneIsLeftOut) {
    tt::TempDir dir;
    tt::WriteFileBytes(dir / "sprite/f1.bmp", Picture());
    tt::WriteFileBytes(dir / "elsewhere/real.bmp", Picture());
    fs::create_symlink(dir / "elsewhere/real.bmp", dir / "sprite/f2.bmp");
    fs::create_directories(dir / "sprite/f3.png");
    TDefPackResult result;
    BuildDef(dir / "sprite", {}, result);
    // f1.bmp and the link f2.bmp make two; f3.png has a picture's ending but is a folder.
    EXPECT_EQ(result.Frames, 2);
}

TEST(PackDefManifest, AFifoInTheManifestsPlaceIsRefusedByName) {
    tt::TempDir dir;
    tt::WriteFileBytes(dir / "sprite/f1.bmp", Picture());
    MakeFifo(dir / "sprite/sprite.json");
    // The place of the FIFO is known here, so no search is needed.
    FifoUnblocker unblock(dir / "sprite/sprite.json");
    TDefPackResult result;
    try {
        BuildDef(dir / "sprite", {}, result);
        FAIL() << "not refused";
    } catch (const EPackError& e) {
        // The division binds tighter than the plus: the rest of the message, from the closing
        // quote on, is joined to the path first, and the opening words are put in front of the
        // result.
        EXPECT_NE(std::string(e.what()).find("the manifest \"" + dir / "sprite/sprite.json\" is a FIFO"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace tovrel
