// pack-lod's archives: made from a folder, updated by name, read back by the
// archive reader; every refusal and every failing OS call leaves the old
// archive as it was, with no file of its own left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/bytereader.h"
#include "common/exceptions.h"
#include "lod/lod.h"
#include "pack/lodpacker.h"
#include "pack/packerror.h"
#include "platform/faults.h"
#include "support/one_frame_sprite.h"
#include "support/process.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The same size and seed give the same bytes each time, so a test can build its expected contents
// anew instead of keeping them. Such bytes do not shrink when compressed, which makes them the
// case for stored entries.
Bytes Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// All 1200 pixels have one value, so the sprite compresses well and is the counterpart to Noise.
Bytes SpriteBytes() { return tt::OneFrameSprite("f.pcx", 40, 30, Bytes(40 * 30, 9)); }

Bytes ImageBytes() {
    const auto palette = writers::TestPalette();
    return writers::LodImage8(16, 16, Bytes(256, 3), palette);
}

// Reads one 32-bit field of an index entry; at is the byte position within the entry. The tests
// use 16, where the entry's data start in the file, and 24, the stored length of a compressed
// entry.
int32_t Field(const Bytes& archive, size_t entry, int64_t at) {
    return ByteReader(archive, RaiseStreamReadError).I32(writers::LodIndexEntryOffset(entry) + at);
}

// Every entry of an archive: its name, contents, and whether it is compressed.
struct ReadEntry {
    std::string name;
    Bytes contents;
    bool compressed = false;
    bool operator==(const ReadEntry&) const = default;
};

std::vector<ReadEntry> ReadArchive(const std::string& path) {
    TLOD lod;
    lod.FileName = path;
    EXPECT_TRUE(lod.Open()) << path;
    std::vector<ReadEntry> entries;
    for (int32_t i = 0; i < lod.Count(); ++i) {
        // Each call puts its entry's contents into the reader's one Buffer, so they are copied out
        // before the next entry is read.
        lod.ExtractFile(i);
        // The reader fills up a stream that ends early with zeros, so the contents alone would not
        // always show that something was missing.
        EXPECT_EQ(lod.LastShortfall().Missing, 0) << i;
        const Bytes contents(lod.Buffer.Span().begin(), lod.Buffer.Span().end());
        entries.push_back({LodEntryName(lod.Entry(i)), contents, lod.Entry(i).Compressed != 0});
        EXPECT_GE(lod.FindFile(entries.back().name), 0) << entries.back().name;  // the index is sorted
    }
    return entries;
}

// The files beside an archive: only those the test made.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // The order in which a folder lists its files is unspecified, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a folder "in" with two files that compress, one that does not, an empty one and
// a subfolder, and an empty folder "out" for the archive. Because "out" holds nothing else,
// listing it shows whatever a pack leaves behind.
class LodPackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "out");
        tt::WriteFileBytes(dir / "in/zebra.def", SpriteBytes());
        tt::WriteFileBytes(dir / "in/Apple.pcx", ImageBytes());
        tt::WriteFileBytes(dir / "in/noise.bin", Noise(3000, 1));
        tt::WriteFileBytes(dir / "in/empty.txt", {});
        fs::create_directories(dir / "in/sub");  // a folder is no entry
    }
    // Only the path: no archive is there until a test writes or packs one.
    std::string Archive() const { return dir / "out/a.lod"; }

    tt::TempDir dir;
};

TEST_F(LodPackerTest, FolderBecomesASortedArchiveCompressedWhereThatSavesSpace) {
    const TLodPackResult result = PackLodFolder(dir / "in", Archive(), {});
    EXPECT_EQ(result.Entries, 4);
    EXPECT_EQ(result.Compressed, 2);
    EXPECT_EQ(result.Stored, 2);  // the noise and the empty file
    EXPECT_EQ(result.Bytes, static_cast<int64_t>(fs::file_size(Archive())));
    const std::vector<ReadEntry> expected = {{"Apple.pcx", ImageBytes(), true},
                                             {"empty.txt", {}, false},
                                             {"noise.bin", Noise(3000, 1), false},
                                             {"zebra.def", SpriteBytes(), true}};
    EXPECT_EQ(ReadArchive(Archive()), expected);
    EXPECT_EQ(FilesIn(dir / "out"), std::vector<std::string>{"a.lod"});

    // Compressed entries carry their stored length; stored ones 0.
    const Bytes bytes = tt::ReadFileBytes(Archive());
    // The data lie one after another in index order, so an entry's length is the distance to the
    // next entry's offset.
    EXPECT_EQ(Field(bytes, 0, 24), Field(bytes, 1, 16) - Field(bytes, 0, 16));
    EXPECT_EQ(Field(bytes, 2, 24), 0);
    // No entry follows the last one, so its length is measured up to the end of the file.
    EXPECT_EQ(Field(bytes, 3, 24), static_cast<int32_t>(bytes.size()) - Field(bytes, 3, 16));
}

TEST_F(LodPackerTest, StoreKeepsEveryEntryAsItIs) {
    TLodPackOptions options;
    options.Store = true;
    EXPECT_EQ(PackLodFolder(dir / "in", Archive(), options).Compressed, 0);
    for (const ReadEntry& e : ReadArchive(Archive())) EXPECT_FALSE(e.compressed) << e.name;
}

TEST_F(LodPackerTest, ExistingArchiveIsReplacedWhole) {
    // The old file is noise and no archive, so packing a folder must not depend on reading what it
    // replaces.
    tt::WriteFileBytes(Archive(), Noise(100000, 2));
    PackLodFolder(dir / "in", Archive(), {});
    EXPECT_EQ(ReadArchive(Archive()).size(), 4u);
}

TEST_F(LodPackerTest, UpdateAddsReplacesRemovesAndCopiesTheRestAsStored) {
    // The writer sorts the index, so gone.txt comes first, then keep.def, KEEP2.pcx and old.pcx.
    // The entry numbers used further down follow that order, not the order of this list.
    writers::WriteLod(Archive(), {{"keep.def", SpriteBytes(), true},
                                  {"KEEP2.pcx", Noise(500, 3), false},
                                  {"old.pcx", ImageBytes(), true},
                                  {"gone.txt", Noise(10, 4), false}});
    Bytes before = tt::ReadFileBytes(Archive());
    before[50] = 0x5A;  // a byte of the head the reader does not read
    tt::WriteFileBytes(Archive(), before);
    tt::WriteFileBytes(dir / "new/added.bin", Noise(40, 5));
    tt::WriteFileBytes(dir / "new/OLD.PCX", SpriteBytes());

    TLodUpdate update;
    // Replace and Remove find their entries in any letter case: OLD.PCX stands for old.pcx and
    // Gone.TXT for gone.txt.
    update.Add = {dir / "new/added.bin"};
    update.Replace = {dir / "new/OLD.PCX"};
    update.Remove = {"Gone.TXT"};
    const TLodPackResult result = UpdateLod(Archive(), update, {});
    // Four old entries, one added and one removed leave four. Only keep.def and KEEP2.pcx count as
    // copied, since old.pcx gets new contents.
    EXPECT_EQ(result.Entries, 4);
    EXPECT_EQ(result.Copied, 2);
    EXPECT_EQ(result.Removed, 1);
    const std::vector<ReadEntry> expected = {{"added.bin", Noise(40, 5), false},
                                             {"keep.def", SpriteBytes(), true},
                                             {"KEEP2.pcx", Noise(500, 3), false},
                                             {"old.pcx", SpriteBytes(), true}};  // the name as the archive spells it
    EXPECT_EQ(ReadArchive(Archive()), expected);

    // The head is kept, and the untouched compressed entry's stored bytes are
    // the very bytes of the old archive.
    const Bytes after = tt::ReadFileBytes(Archive());
    EXPECT_EQ(after[50], 0x5A);
    // Takes the bytes as they lie in the file, still compressed. Comparing extracted contents
    // could not tell a copied stream from one compressed again.
    auto stored = [](const Bytes& archive, size_t entry, size_t length) {
        const auto at = static_cast<size_t>(Field(archive, entry, 16));
        return Bytes(archive.begin() + at, archive.begin() + at + length);
    };
    // keep.def has index 1 in both archives: gone.txt stands before it in the old one, added.bin
    // in the new one.
    const size_t oldLength = static_cast<size_t>(Field(before, 2, 16) - Field(before, 1, 16));  // keep.def's stream
    EXPECT_EQ(stored(after, 1, oldLength), stored(before, 1, oldLength));
    EXPECT_EQ(Field(after, 1, 24), static_cast<int32_t>(oldLength));
    EXPECT_EQ(FilesIn(dir / "out"), std::vector<std::string>{"a.lod"});
}

// Each refusal names its cause, and the old archive stays byte for byte.
struct Refusal {
    std::string name;
    std::function<void(const tt::TempDir&, TLodUpdate&)> setUp;
    std::string says;
};

// Joins the folders of LodPackerTest with a parameter for each case, so every case starts from
// fresh files.
class LodPackerRefusal : public LodPackerTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LodPackerRefusal, LeavesTheArchiveAsItWas) {
    writers::WriteLod(Archive(), {{"a.def", SpriteBytes(), true}, {"b.pcx", ImageBytes(), false}});
    const Bytes before = tt::ReadFileBytes(Archive());
    TLodUpdate update;
    GetParam().setUp(dir, update);
    try {
        UpdateLod(Archive(), update, {});
        FAIL() << "not refused";
    } catch (const EPackError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    }
    EXPECT_EQ(tt::ReadFileBytes(Archive()), before);
    EXPECT_EQ(FilesIn(dir / "out"), std::vector<std::string>{"a.lod"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LodPackerRefusal,
    ::testing::Values(
        Refusal{"NameOf16Characters",
                [](const tt::TempDir& d, TLodUpdate& u) {
                    // Twelve letters and ".def" make 16 characters, one more than the limit, so
                    // this is the shortest name that is refused.
                    tt::WriteFileBytes(d / "abcdefghijkl.def", {1});
                    u.Add = {d / "abcdefghijkl.def"};
                },
                "has a name of 16 characters: an archive entry's name holds at most 15"},
        Refusal{"AddOfANameThere",
                [](const tt::TempDir& d, TLodUpdate& u) {
                    // Differs from the archive's a.def only in letter case and still counts as the
                    // same name; the message quotes the archive's spelling.
                    tt::WriteFileBytes(d / "A.DEF", {1});
                    u.Add = {d / "A.DEF"};
                },
                "holds \"a.def\" already: use --replace"},
        Refusal{"ReplaceOfANameNotThere",
                [](const tt::TempDir& d, TLodUpdate& u) {
                    tt::WriteFileBytes(d / "c.def", {1});
                    u.Replace = {d / "c.def"};
                },
                "holds no entry \"c.def\" to replace"},
        Refusal{"RemoveOfANameNotThere", [](const tt::TempDir&, TLodUpdate& u) { u.Remove = {"c.def"}; },
                "holds no entry \"c.def\" to remove"},
        Refusal{"OneNameTwice",
                [](const tt::TempDir& d, TLodUpdate& u) {
                    // One entry is asked for by two lists at once, in two spellings. Either
                    // request would be valid alone, as the archive holds a.def.
                    tt::WriteFileBytes(d / "a.def", {1});
                    u.Replace = {d / "a.def"};
                    u.Remove = {"A.def"};
                },
                "\"A.def\" is named twice"},
        Refusal{"UnreadableSource",
                [](const tt::TempDir& d, TLodUpdate& u) { u.Add = {d / "missing.def"}; },
                "cannot be read"},
        Refusal{"SourceIsAFolder",
                [](const tt::TempDir& d, TLodUpdate& u) {
                    fs::create_directories(d / "x.def");
                    u.Add = {d / "x.def"};
                },
                "cannot be read"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// zebra.def and zebra.DEF are two files to a file system that minds letter case, but they would be
// one name in the index, where a search could not tell them apart.
TEST_F(LodPackerTest, NamesEqualInTheLodOrderAreRefused) {
    if (tt::kOnWindows) GTEST_SKIP() << "one folder cannot hold both spellings";
    tt::WriteFileBytes(dir / "in/zebra.DEF", {1});
    // Two bytes that are no archive are enough here, because the test only asks that they stay as
    // they are.
    tt::WriteFileBytes(Archive(), {7, 7});
    try {
        PackLodFolder(dir / "in", Archive(), {});
        FAIL();
    } catch (const EPackError& e) {
        EXPECT_NE(std::string(e.what()).find("are one name in an archive"), std::string::npos) << e.what();
    }
    EXPECT_EQ(tt::ReadFileBytes(Archive()), (Bytes{7, 7}));
    EXPECT_EQ(FilesIn(dir / "out"), std::vector<std::string>{"a.lod"});
}

TEST_F(LodPackerTest, FilePastSigned32BitsIsRefusedBeforeItIsRead) {
    if (tt::kOnWindows) GTEST_SKIP() << "a sparse file of 2 GiB is a POSIX file system's";
    {
        std::ofstream(dir / "in/huge.bin").close();
    }
    // 2^31 is 2147483648, one byte more than a signed 32-bit size can hold. Growing an empty file
    // this way gives it the length without writing the data, so the test stays quick and needs
    // little disk space.
    fs::resize_file(dir / "in/huge.bin", uint64_t{1} << 31);
    tt::WriteFileBytes(Archive(), {7});
    try {
        PackLodFolder(dir / "in", Archive(), {});
        FAIL();
    } catch (const EPackError& e) {
        EXPECT_NE(std::string(e.what()).find("huge.bin\" is larger than 2147483647 bytes"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(tt::ReadFileBytes(Archive()), (Bytes{7}));
    fs::remove(dir / "in/huge.bin");
}

// An archive written into its own source folder would itself be one of the files to pack the next
// time.
TEST_F(LodPackerTest, ArchiveInsideItsOwnFolderIsRefused) {
    try {
        PackLodFolder(dir / "in", dir / "in/self.lod", {});
        FAIL();
    } catch (const EPackError& e) {
        EXPECT_NE(std::string(e.what()).find("would lie in the folder it is made of"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(tt::PathExists(dir / "in/self.lod"));
}

TEST_F(LodPackerTest, APartFileAlreadyThereIsNeitherUsedNorRemoved) {
    // Takes the name with ".part" before the pack starts. The pack must then work under another
    // name, keep these two bytes, and leave no third file in the folder.
    tt::WriteFileBytes(Archive() + ".part", {1, 2});
    PackLodFolder(dir / "in", Archive(), {});
    EXPECT_EQ(tt::ReadFileBytes(Archive() + ".part"), (Bytes{1, 2}));
    EXPECT_EQ(ReadArchive(Archive()).size(), 4u);
    EXPECT_EQ(FilesIn(dir / "out"), (std::vector<std::string>{"a.lod", "a.lod.part"}));
}

// Every OS call that an update makes, failing in turn at each point: the
// update then fails with a message and leaves the old archive and nothing
// else; once no call fails, the update is whole.
std::string FaultPointName(const ::testing::TestParamInfo<platform::FaultPoint>& info) {
    using P = platform::FaultPoint;
    // The names become part of the test names, in which googletest allows only letters, digits and
    // underscores.
    switch (info.param) {
        case P::Read: return "Read";
        case P::Write: return "Write";
        case P::CreateFolder: return "CreateFolder";
        case P::Close: return "Close";
        case P::Open: return "Open";
        case P::WriteAccess: return "WriteAccess";
        case P::Rename: return "Rename";
    }
    return "Unknown";
}

class LodPackerFault : public LodPackerTest, public ::testing::WithParamInterface<platform::FaultPoint> {};

TEST_P(LodPackerFault, EveryFailingCallLeavesTheOldArchive) {
    writers::WriteLod(Archive(), {{"a.def", SpriteBytes(), true}, {"b.pcx", ImageBytes(), false},
                                  {"c.bin", Noise(3 << 20, 6), false}});  // copied in more than one block
    const Bytes before = tt::ReadFileBytes(Archive());
    tt::WriteFileBytes(dir / "new/d.def", SpriteBytes());
    TLodUpdate update;
    update.Add = {dir / "new/d.def"};
    update.Remove = {"b.pcx"};
    // Checks the finished update: b.pcx is gone, d.def is added, and c.bin has come through whole.
    // The ASSERT inside ends only this lambda, not the test.
    auto expectUpdated = [&] {
        const std::vector<ReadEntry> entries = ReadArchive(Archive());
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].name, "a.def");
        EXPECT_EQ(entries[1], (ReadEntry{"c.bin", Noise(3 << 20, 6), false}));
        EXPECT_EQ(entries[2], (ReadEntry{"d.def", SpriteBytes(), true}));
    };
    int64_t failures = 0;
    // Each round lets one more call succeed before the failing one: with skip 0 the first call at
    // this point fails, with skip 1 the second, and so on until the update makes no further call
    // that could fail.
    for (int64_t skip = 0;; ++skip) {
        SCOPED_TRACE("calls before the failing one: " + std::to_string(skip));
        // Bounds the loop, which otherwise ends only when a round injects nothing.
        ASSERT_LT(skip, 200);
        // A round in which the update succeeded has replaced the archive, so each round puts the
        // old one back first.
        tt::WriteFileBytes(Archive(), before);
        bool failed = false;
        int64_t injected = 0;
        {
            // The fault lasts only to the end of this block. The checks after it read files
            // themselves and must not run into it.
            platform::ScopedFault fault({GetParam(), skip, 1, platform::DiskFullErrorCode()});
            try {
                UpdateLod(Archive(), update, {});
            } catch (const EPackError& e) {
                failed = true;
                EXPECT_NE(std::string(e.what()).find("a.lod"), std::string::npos) << e.what();
            }
            // Read while the fault object still exists; the count decides below whether this was
            // the last round.
            injected = fault.Injected();
        }
        // Holds after success and failure alike: no working file may stay beside the archive.
        EXPECT_EQ(FilesIn(dir / "out"), std::vector<std::string>{"a.lod"});
        if (failed) {
            ++failures;
            // Stops at the first damaged archive, so the trace names the exact call that caused
            // it.
            ASSERT_EQ(tt::ReadFileBytes(Archive()), before);
        } else {
            expectUpdated();  // a failure the update does not depend on (closing what it only read)
        }
        // Leaves only after the checks, so the last round, in which nothing was made to fail, also
        // proves that the update works whole.
        if (injected == 0) break;
    }
    // Without this, a point that the update never reaches, or whose errors it ignores, would pass
    // without testing any failure.
    EXPECT_GE(failures, 1);
}

INSTANTIATE_TEST_SUITE_P(Points, LodPackerFault,
                         ::testing::Values(platform::FaultPoint::Open, platform::FaultPoint::Read,
                                           platform::FaultPoint::Write, platform::FaultPoint::Close,
                                           platform::FaultPoint::Rename),
                         FaultPointName);

}  // namespace
}  // namespace tovrel
