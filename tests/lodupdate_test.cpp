// pack-lod --update with old archives laid out in every way the reader takes:
// entries whose offsets point into another entry's stream, empty entries,
// entries sharing one stream, stored-length fields that are 0, too large, too
// small or negative. Every entry the update leaves alone reads back from the
// new archive exactly as from the old one (contents and what was missing), or
// the update is refused naming the entry and leaves the archive as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/bytereader.h"
#include "common/exceptions.h"
#include "lod/lod.h"
#include "pack/lodpacker.h"
#include "pack/packerror.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodwriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Index fields of an entry, by their place in its 32 bytes.
constexpr size_t kOffset = 16;
constexpr size_t kSize = 20;
constexpr size_t kStoredLength = 24;
constexpr size_t kCompressed = 28;

// The old archive's entries, in index order.
enum Entry : size_t { A, B, C, D };

Bytes Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// Contents that compress, but not to nothing: a stream of some hundred bytes.
Bytes Compressible(size_t size, unsigned seed) {
    Bytes bytes = Noise(size, seed);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(bytes[i] % 4 + (i / 64) % 7);
    return bytes;
}

int32_t Get(const Bytes& archive, size_t entry, size_t field) {
    const auto at = static_cast<int64_t>(writers::LodIndexEntryOffset(entry) + field);
    return ByteReader(archive, RaiseStreamReadError).I32(at);
}

void Set(Bytes& archive, size_t entry, size_t field, int64_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (size_t k = 0; k < 4; ++k)
        archive[writers::LodIndexEntryOffset(entry) + field + k] = static_cast<uint8_t>(v >> (8 * k));
}

// The length of an entry's data as the writer laid them out (up to the next entry's).
int32_t Written(const Bytes& archive, size_t entry) {
    const int32_t end = entry == D ? static_cast<int32_t>(archive.size()) : Get(archive, entry + 1, kOffset);
    return end - Get(archive, entry, kOffset);
}

// An entry as the reader gives it: its bytes and what it found missing, or
// the error it raised.
struct Extracted {
    Bytes contents;
    int64_t missing = 0;
    bool streamEnded = false;
    std::string error;
    bool operator==(const Extracted&) const = default;
};

void PrintTo(const Extracted& e, std::ostream* os) {
    *os << e.contents.size() << " bytes, " << e.missing << " missing" << (e.streamEnded ? " (stream ended)" : "")
        << (e.error.empty() ? "" : ", raised: " + e.error);
}

std::optional<Extracted> ExtractByName(const std::string& archive, const std::string& name) {
    TLOD lod;
    lod.FileName = archive;
    EXPECT_TRUE(lod.Open()) << archive;
    const int32_t at = lod.FindFile(name);
    if (at < 0) return std::nullopt;
    Extracted e;
    try {
        lod.ExtractFile(at);
        e.contents.assign(lod.Buffer.Span().begin(), lod.Buffer.Span().end());
        e.missing = lod.LastShortfall().Missing;
        e.streamEnded = lod.LastShortfall().StreamEnded;
    } catch (const Exception& error) {
        e.error = error.what();
    }
    return e;
}

struct Layout {
    std::string name;
    std::function<void(Bytes&)> change;  // the old archive's bytes, as the writer made them
    std::string refusal;                 // empty: updated; otherwise the message holds it
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

class LodUpdateLayout : public ::testing::TestWithParam<Layout> {
protected:
    tt::TempDir dir;
};

TEST_P(LodUpdateLayout, UntouchedEntriesReadBackAsBeforeOrTheUpdateIsRefused) {
    // a.def and c.pcx compressed, b.txt stored, d.bin empty.
    Bytes old = writers::BuildLod({{"a.def", Compressible(5000, 1), true},
                                   {"b.txt", Noise(40, 2), false},
                                   {"c.pcx", Compressible(3000, 3), true},
                                   {"d.bin", {}, false}});
    // Fields as a writer that fills them leaves them: the compressed length.
    Set(old, A, kStoredLength, Written(old, A));
    Set(old, C, kStoredLength, Written(old, C));
    ASSERT_GT(Written(old, A), 100);
    GetParam().change(old);
    const std::string before = dir / "before.lod";
    const std::string archive = dir / "out/a.lod";
    tt::WriteFileBytes(before, old);
    tt::WriteFileBytes(archive, old);
    tt::WriteFileBytes(dir / "new/e.bin", Noise(30, 5));
    TLodUpdate update;
    update.Add = {dir / "new/e.bin"};

    if (!GetParam().refusal.empty()) {
        try {
            UpdateLod(archive, update, {});
            FAIL() << "not refused";
        } catch (const EPackError& e) {
            EXPECT_NE(std::string(e.what()).find(GetParam().refusal), std::string::npos) << e.what();
        }
        EXPECT_EQ(tt::ReadFileBytes(archive), old);
        EXPECT_EQ(tt::ListTree(dir / "out"), std::vector<std::string>{"a.lod"});
        return;
    }
    const TLodPackResult result = UpdateLod(archive, update, {});
    EXPECT_EQ(result.Copied, 4);
    for (const std::string name : {"a.def", "b.txt", "c.pcx", "d.bin"}) {
        SCOPED_TRACE(name);
        const std::optional<Extracted> was = ExtractByName(before, name);
        const std::optional<Extracted> is = ExtractByName(archive, name);
        ASSERT_TRUE(was && is);
        EXPECT_EQ(*is, *was);
    }
    EXPECT_EQ(ExtractByName(archive, "e.bin")->contents, Noise(30, 5));

    // The new archive is laid out anew: every entry's data where the next
    // one's begin, each compressed entry's field its stream's length.
    const Bytes after = tt::ReadFileBytes(archive);
    for (size_t i = 0; i < 5; ++i) {
        const int32_t length = i == 4 ? static_cast<int32_t>(after.size()) - Get(after, i, kOffset)
                                      : Get(after, i + 1, kOffset) - Get(after, i, kOffset);
        if (Get(after, i, kCompressed) != 0) EXPECT_EQ(Get(after, i, kStoredLength), length) << i;
        else EXPECT_EQ(length, Get(after, i, kSize)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LodUpdateLayout,
    ::testing::Values(
        Layout{"AsWritten", [](Bytes&) {}, ""},
        // An empty entry whose offset points into another's stream: that
        // stream must still be copied whole.
        Layout{"EmptyCompressedEntryPointsIntoAStream",
               [](Bytes& a) {
                   Set(a, D, kOffset, Get(a, A, kOffset) + 7);
                   Set(a, D, kCompressed, 1);
               },
               ""},
        Layout{"EmptyStoredEntryPointsIntoAStream", [](Bytes& a) { Set(a, D, kOffset, Get(a, C, kOffset) + 3); }, ""},
        Layout{"EmptyEntryPointsOutsideTheFile",
               [](Bytes& a) {
                   Set(a, D, kOffset, -40);
                   Set(a, D, kCompressed, 1);
               },
               ""},
        Layout{"StoredEntryLiesInsideAStream",
               [](Bytes& a) {
                   Set(a, B, kOffset, Get(a, A, kOffset) + 2);
                   Set(a, B, kSize, 10);
               },
               ""},
        Layout{"TwoEntriesShareOneStream",
               [](Bytes& a) {
                   for (const size_t field : {kOffset, kSize, kStoredLength, kCompressed})
                       Set(a, D, field, Get(a, C, field));
               },
               ""},
        Layout{"CompressedEntryStartsInsideAnother",
               [](Bytes& a) {
                   // c.pcx's stream moved to begin inside a.def's, a.def's tail overwritten.
                   const int32_t at = Get(a, A, kOffset) + Written(a, A) / 2;
                   const Bytes stream(a.begin() + Get(a, C, kOffset), a.begin() + Get(a, C, kOffset) + Written(a, C));
                   std::copy(stream.begin(), stream.end(), a.begin() + at);
                   Set(a, C, kOffset, at);
               },
               "a.def"},  // a.def's stream is damaged by then
        Layout{"StoredLengthZero", [](Bytes& a) { Set(a, A, kStoredLength, 0); }, ""},
        Layout{"StoredLengthTooLarge", [](Bytes& a) { Set(a, A, kStoredLength, 1 << 30); }, ""},
        Layout{"StoredLengthNegative", [](Bytes& a) { Set(a, A, kStoredLength, -12); }, ""},
        Layout{"StoredLengthTooSmall", [](Bytes& a) { Set(a, A, kStoredLength, 5); }, ""},
        // A field too small, and an entry starting just where it says the stream ends.
        Layout{"StoredLengthTooSmallWithAnEntryWhereItEnds",
               [](Bytes& a) {
                   Set(a, A, kStoredLength, 9);
                   Set(a, B, kOffset, Get(a, A, kOffset) + 9);
                   Set(a, B, kSize, 4);
               },
               ""},
        // A stream that ends before the size: the reader fills zeros, and so it reads again.
        Layout{"StreamShorterThanTheSize", [](Bytes& a) { Set(a, A, kSize, Get(a, A, kSize) + 100); }, ""},
        Layout{"StreamLongerThanTheSize", [](Bytes& a) { Set(a, A, kSize, Get(a, A, kSize) - 1); },
               "entry \"a.def\" has compressed data that give more than its size of 4999 bytes"},
        Layout{"DamagedStream",
               [](Bytes& a) {
                   for (int32_t k = 2; k < 40; ++k) a[static_cast<size_t>(Get(a, A, kOffset) + k)] = 0xFF;
               },
               "entry \"a.def\" has damaged compressed data"},
        Layout{"StreamCutByTheEndOfTheFile",
               [](Bytes& a) {
                   // c.pcx's data are last in the file (d.bin is empty): its last bytes cut off.
                   a.resize(a.size() - 6);
               },
               "entry \"c.pcx\" has a compressed stream that runs past the end of the file"},
        Layout{"StoredEntryPastTheEnd", [](Bytes& a) { Set(a, B, kSize, 1 << 20); },
               "entry \"b.txt\" runs past the end of the file"},
        Layout{"OffsetOutsideTheFile", [](Bytes& a) { Set(a, A, kOffset, -1); },
               "entry \"a.def\" lies outside the file"}),
    [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

// --replace takes a file for the entry of its file name; when the archive has
// none, the refusal says which name that was and how to name the file.
TEST(LodUpdateMessages, ReplaceOfANameNotThereSaysWhichEntryAndHowToNameTheFile) {
    tt::TempDir dir;
    const std::string archive = dir / "a.lod";
    writers::WriteLod(archive, {{"hero.def", Noise(20, 1), false}});
    tt::WriteFileBytes(dir / "edited/hero-new.def", {1});
    TLodUpdate update;
    update.Replace = {dir / "edited/hero-new.def"};
    try {
        UpdateLod(archive, update, {});
        FAIL() << "not refused";
    } catch (const EPackError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("holds no entry \"hero-new.def\" to replace: the file \""), std::string::npos) << what;
        EXPECT_NE(what.find("hero-new.def\" stands for the entry of its file name, \"hero-new.def\"; to replace "
                            "one of its entries, give the file that entry's name (rename or copy it), or use --add"),
                  std::string::npos)
            << what;
    }
}

}  // namespace
}  // namespace tovrel
