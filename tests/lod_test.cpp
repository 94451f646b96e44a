/*
 * Builds LOD archives in memory, saves them in a temporary folder and checks what TLOD reports
 * when it opens, searches and extracts them. A typical test passes entries to writers::BuildLod,
 * may damage the bytes with PutI32 or resize, then goes through Write and OpenLod to an
 * extraction. The result is read from Buffer, which the next extraction replaces, and from
 * LastShortfall, which tells how many promised bytes could not be delivered. Damage is aimed at
 * fixed places: the entry count at byte 8, and within an index entry the data offset at +16 and
 * the size at +20.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/exceptions.h"
#include "lod/lod.h"
#include "support/test_support.h"
#include "support/os_errors.h"
#include "writers/lodwriter.h"

using namespace tovrel;
using tovrel::testing::TempDir;
using tovrel::writers::LodWriterEntry;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The i >> 5 term keeps the data from repeating every 256 bytes: byte 256 is 8 more than byte 0,
// and the sequence starts over only after 8192 bytes. Misplaced blocks therefore show up in
// comparisons.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 5));
    return out;
}

// Stores the value low byte first, so -5 becomes FB FF FF FF. The cast to unsigned keeps the
// shifts free of sign effects. Four bytes from at must already exist, since nothing is appended.
void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Reverses PutI32. Each byte is widened to uint32_t before the shift; otherwise a top byte of 80
// or more would be shifted into the sign bit of an int.
int32_t GetI32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t{bytes[at + k]} << (8 * k);
    return static_cast<int32_t>(v);
}

class LodTest : public ::testing::Test {
protected:
    // A test that needs two archives side by side must pass different names, because the default
    // name stays the same within one fixture.
    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "data/test.lod") {
        const std::string path = dir / name;
        tovrel::testing::WriteFileBytes(path, bytes);
        return path;
    }
    // EXPECT_TRUE is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a TLOD. A failed open is therefore recorded and the test runs on,
    // which is why some tests assert Count() next.
    TLOD OpenLod(const std::string& path) {
        TLOD lod;
        lod.FileName = path;
        EXPECT_TRUE(lod.Open());
        return lod;
    }
    // googletest makes a new fixture object for each test, so archives of one test are never seen
    // by another.
    TempDir dir;
};

TEST_F(LodTest, ExtractsStoredAndCompressedEntries) {
    const auto big = Pattern(100000, 3);  // spans many 8192-byte blocks when compressed
    // The entries are passed out of order, and the index comes out sorted: Alpha.PCX, empty.raw,
    // mid.txt, zeta.def. Numbers used with Entry() follow that order, not the order given here.
    const std::string path = Write(writers::BuildLod({
        {"zeta.def", Bytes("stored contents"), false},
        {"Alpha.PCX", big, true},
        {"mid.txt", {}, true},
        {"empty.raw", {}, false},
    }));
    TLOD lod = OpenLod(path);
    ASSERT_EQ(lod.Count(), 4);
    EXPECT_EQ(LodEntryName(lod.Entry(0)), "Alpha.PCX");  // sorted without regard to case
    EXPECT_EQ(LodEntryName(lod.Entry(3)), "zeta.def");

    lod.ExtractFileByName("ALPHA.pcx");
    EXPECT_EQ(std::vector<uint8_t>(lod.Buffer.Span().begin(), lod.Buffer.Span().end()), big);
    EXPECT_EQ(lod.LastShortfall().Missing, 0);
    lod.ExtractFileByName("zeta.def");
    EXPECT_EQ(std::string(lod.Buffer.Span().begin(), lod.Buffer.Span().end()), "stored contents");
    EXPECT_EQ(lod.LastShortfall().Missing, 0);
    // Empty contents must extract to an empty buffer both ways: mid.txt goes through the
    // compressed path, empty.raw through the stored one.
    for (const char* name : {"mid.txt", "empty.raw"}) {
        lod.ExtractFileByName(name);
        EXPECT_TRUE(lod.Buffer.Empty()) << name;
    }
}

TEST_F(LodTest, EachExtractionMakesANewBufferAndOldHoldersKeepTheirBytes) {
    const std::string path = Write(writers::BuildLod({{"a.def", Bytes("first"), true}, {"b.def", Bytes("second"), false}}));
    TLOD lod = OpenLod(path);
    lod.ExtractFile(0);
    // A second holder of the first result. If the next extraction wrote into the same storage,
    // these five bytes would change to those of "second".
    const TByteDynArray held = lod.Buffer;
    lod.ExtractFile(1);
    EXPECT_FALSE(held.SharesWith(lod.Buffer));
    EXPECT_EQ(std::string(held.Span().begin(), held.Span().end()), "first");
    EXPECT_EQ(std::string(lod.Buffer.Span().begin(), lod.Buffer.Span().end()), "second");
}

TEST_F(LodTest, FindFileFollowsTheLodNameOrder) {
    // These names are already in index order, so their positions are 0 to 3. The high-byte name
    // comes last because bytes compare as unsigned values: E9 is above all ASCII letters.
    const std::string path = Write(writers::BuildLod({
        {"abc.def", {}, false},
        {"ABD.DEF", {}, false},
        {"b.pcx", {}, false},
        {"\xE9t\xE9.def", {}, false},
    }));
    TLOD lod = OpenLod(path);
    // A hit gives the entry's number; a miss gives the complement of the place where the name
    // would go, which is -place - 1. "aaa" belongs at 0 and gives -1, "zzz" belongs at 3 and gives
    // -4. Being negative, a miss can't be confused with entry 0.
    struct Case {
        const char* name;
        int32_t expected;
    } cases[] = {
        {"ABC.DEF", 0}, {"abd.def", 1}, {"B.PCX", 2}, {"\xE9t\xE9.def", 3},
        {"\xC9t\xC9.def", -4},  // letters above 127 keep their case
        {"aaa", -1},            // before every entry
        {"zzz", -4},            // after "b.pcx", before the high-byte name
        {"\xFF", -5},           // after all entries
        {"", -5},               // an empty key sorts after every entry
        {"abc.de", -1},         // a prefix sorts before the longer name
    };
    for (const auto& c : cases) EXPECT_EQ(lod.FindFile(c.name), c.expected) << c.name;
}

TEST(CompareLodName, FoldsOnlyAsciiCapitalsAndReturnsTheDifference) {
    // The zero fill matters: the byte after the three copied ones ends the name.
    std::array<char, 16> name{};
    std::memcpy(name.data(), "Ab[", 3);
    EXPECT_EQ(TLOD::CompareLodName(name, "aB["), 0);
    // '[' is 91, the code right after 'Z', so a folding range one too wide would turn it into '{'
    // (123) and report a match. The expected result is 91 - 123 = -32.
    EXPECT_EQ(TLOD::CompareLodName(name, "ab{"), '[' - '{');  // "[" is not folded
    // A side that has ended counts as zero. Here the key ends first, giving 91 - 0; in the next
    // check the name ends first, giving 0 - 120.
    EXPECT_EQ(TLOD::CompareLodName(name, "ab"), '[');
    EXPECT_EQ(TLOD::CompareLodName(name, "ab[x"), -'x');
    EXPECT_EQ(TLOD::CompareLodName(name, ""), -1);
    std::array<char, 16> full;
    full.fill('q');  // no zero inside the field: all 16 bytes are the name
    EXPECT_EQ(TLOD::CompareLodName(full, std::string(16, 'Q')), 0);
}

TEST_F(LodTest, MissingNamesRaiseWithTheComplementNumber) {
    const std::string path = Write(writers::BuildLod({{"b.def", {}, false}, {"d.def", {}, false}}));
    TLOD lod = OpenLod(path);
    // The number in the message is the complement from FindFile cut to 16 bits. "c.def" belongs at
    // place 1, its complement is -2, and the low 16 bits of that are 65534.
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"a.def", "List index out of bounds (65535)"},  // insertion point 0
        {"c.def", "List index out of bounds (65534)"},
        {"", "List index out of bounds (65533)"},       // empty: after every entry
    };
    for (const auto& c : cases) {
        try {
            lod.ExtractFileByName(c.name);
            // Records the missing exception without leaving the loop, so the other names are still
            // tried.
            ADD_FAILURE() << c.name;
        } catch (const ELodException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Entry numbers outside the index name themselves.
    for (int64_t i : {int64_t{2}, int64_t{65535}, int64_t{-1}}) {
        try {
            lod.ExtractFile(i);
            ADD_FAILURE() << "entry " << i << " extracted";
        } catch (const ELodException& e) {
            // The number is printed in full here: -1 stays "-1", while a missing name with the
            // same complement would print 65535.
            EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(i) + ")");
        }
    }
}

TEST_F(LodTest, ZeroEntryArchiveOpensAndFindsNothing) {
    TLOD lod = OpenLod(Write(writers::BuildLod({})));
    EXPECT_EQ(lod.Count(), 0);
    // With no entries the place for a name is 0, whose complement is -1.
    EXPECT_EQ(lod.FindFile("any.def"), -1);
    try {
        lod.ExtractFile(0);
        ADD_FAILURE();
    } catch (const ELodException& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (0)");
    }
}

TEST_F(LodTest, OpenFailsOnMissingShortOrAbsurdArchives) {
    auto valid = writers::BuildLod({{"a.def", Bytes("x"), false}, {"b.def", Bytes("y"), false}});
    // Where a third entry would start, which is also the first byte behind the two-entry index. A
    // file of exactly this length has a whole index, so the loop below stops one byte short of it.
    const size_t indexEnd = writers::LodIndexEntryOffset(2);

    TLOD missing;
    missing.FileName = dir / "nope.lod";
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(missing.Count(), 0);

    // Every cut inside the header or the index fails and leaves Count 0.
    for (size_t cut = 0; cut < indexEnd; ++cut) {
        TLOD lod;
        lod.FileName = Write(std::vector<uint8_t>(valid.begin(), valid.begin() + cut), "cut.lod");
        EXPECT_FALSE(lod.Open()) << cut;
        EXPECT_EQ(lod.Count(), 0) << cut;
    }
    // Two negative counts, one entry more than the index holds, and a count whose index would be
    // far larger than the file. For 3, the two data bytes behind the index are too few to make up
    // another entry.
    for (int32_t count : {-1, INT32_MIN, 3, 0x7FFFFFFF}) {
        // A new copy for each count, so that valid still holds two proper entries for the check at
        // the end.
        auto bytes = valid;
        PutI32(bytes, 8, count);
        TLOD lod;
        lod.FileName = Write(bytes, "count.lod");
        EXPECT_FALSE(lod.Open()) << count;
        EXPECT_EQ(lod.Count(), 0) << count;
    }
    // Any first eight bytes are accepted.
    std::memset(valid.data(), 0xAB, 8);
    TLOD lod = OpenLod(Write(valid, "odd.lod"));
    EXPECT_EQ(lod.Count(), 2);
}

TEST_F(LodTest, MissingArchiveAtExtractionRaisesOpenErrorAndKeepsBuffer) {
    const std::string path = Write(writers::BuildLod({{"a.def", Bytes("abc"), false}}));
    TLOD lod = OpenLod(path);
    lod.ExtractFile(0);
    // ExtractFile opens the archive by name on its own, so removing the file after a successful
    // Open is enough to make the second extraction fail.
    std::filesystem::remove(path);
    try {
        lod.ExtractFile(0);
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        // rfind with start 0 is a test for a prefix. The system's error text follows it and
        // differs between platforms, so it is left out of the comparison.
        EXPECT_EQ(e.Message().rfind("Cannot open file \"" + tovrel::testing::OsPath(path) + "\". ", 0), 0u) << e.Message();
    }
    // The three bytes are those of the first extraction: the open fails before Buffer is replaced.
    // A refused size behaves differently and leaves Buffer empty.
    EXPECT_EQ(lod.Buffer.Size(), 3u);
}

TEST_F(LodTest, DataCutShortLeaveZeros) {
    const auto contents = Pattern(30000, 9);
    for (bool compress : {false, true}) {
        auto bytes = writers::BuildLod({{"a.def", contents, compress}});
        const int32_t offset = GetI32(bytes, writers::LodIndexEntryOffset(0) + 16);
        // With a single entry, everything from offset to the end of the file is its data, so half
        // of that cuts the compressed stream in the middle. Stored data keep 1000 bytes.
        const size_t keep = compress ? (bytes.size() - offset) / 2 : 1000;
        bytes.resize(offset + keep);
        TLOD lod = OpenLod(Write(bytes, "short.lod"));
        lod.ExtractFile(0);
        ASSERT_EQ(lod.Buffer.Size(), contents.size());
        const auto got = lod.Buffer.Span();
        // Counts the leading bytes that match. For stored data this must be exactly 1000, and it
        // can be, because contents[1000] is 128 and so differs from the zero found there.
        size_t good = 0;
        while (good < got.size() && got[good] == contents[good]) ++good;
        EXPECT_GT(good, 0u);
        if (!compress) {
            EXPECT_EQ(good, keep);
        }
        // How far a half stream inflates depends on its blocks, so the compressed case checks just
        // the last 100 bytes. The stored case checks everything from the cut on.
        for (size_t i = compress ? got.size() - 100 : keep; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << i;
    }
}

// The bytes of an extraction: the entry's contents up to some point, zeros
// from there on. Returns that point, the number of bytes kept.
size_t ExpectPrefixThenZeros(const std::vector<uint8_t>& got, const std::vector<uint8_t>& contents) {
    EXPECT_EQ(got.size(), contents.size());
    // The count can run past the real end of the data when contents happens to hold a zero at that
    // place. Callers that compare it with a reported amount therefore allow for more.
    size_t kept = 0;
    while (kept < got.size() && kept < contents.size() && got[kept] == contents[kept]) ++kept;
    for (size_t i = kept; i < got.size(); ++i)
        if (got[i] != 0) {
            // One report is enough: leaving at the first wrong byte keeps a bad result from
            // producing thousands of failures.
            ADD_FAILURE() << "byte " << i << " is " << int{got[i]} << " after " << kept << " kept";
            break;
        }
    return kept;
}

// The archive cut at every length behind its index: the index still opens,
// and each entry extracts to its whole size, its contents as far as the cut
// file holds them (stored) or as far as they inflate (compressed), zeros after.
TEST_F(LodTest, TruncationSweepOfTheData) {
    // Listed in name order, so entry i of the index is entries[i]. The compressed entry sits
    // between two stored ones, so the sweep crosses both kinds of data and the borders between
    // them.
    const std::vector<LodWriterEntry> entries = {
        {"a.def", Pattern(700, 5), false},
        {"b.def", Pattern(5000, 6), true},
        {"c.def", Pattern(300, 7), false},
    };
    const std::vector<uint8_t> full = writers::BuildLod(entries);
    const std::string path = Write(full);
    TLOD lod = OpenLod(path);
    ASSERT_EQ(lod.Count(), 3);
    std::vector<size_t> ends;  // where each entry's stored data end in the file
    // Relies on the writer laying out data in index order without gaps: an entry ends where the
    // next one begins, and the last one ends with the file.
    for (int i = 0; i < 3; ++i)
        ends.push_back(i < 2 ? static_cast<size_t>(lod.Entry(i + 1).Offset) : full.size());
    // Starts as the largest possible value and goes down with the cuts, so that each cut can be
    // held against the longer one before it.
    size_t lastKept = entries[1].contents.size();
    // From the whole file down: each cut is the file shortened in place.
    for (size_t cut = full.size(); cut >= writers::LodIndexEntryOffset(3); --cut) {
        std::filesystem::resize_file(path, cut);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(::testing::Message() << "entry " << i << ", file cut at " << cut);
            const std::vector<uint8_t>& contents = entries[static_cast<size_t>(i)].contents;
            const size_t offset = static_cast<size_t>(lod.Entry(i).Offset);
            ASSERT_NO_THROW(lod.ExtractFile(i));
            const std::vector<uint8_t> got(lod.Buffer.Span().begin(), lod.Buffer.Span().end());
            if (!entries[static_cast<size_t>(i)].compress) {
                // Stored bytes: exactly what the cut file still holds.
                const size_t held = std::clamp(cut, offset, ends[static_cast<size_t>(i)]) - offset;
                std::vector<uint8_t> expected(contents.size(), 0);
                std::copy_n(contents.begin(), held, expected.begin());
                EXPECT_EQ(got, expected);
                EXPECT_EQ(lod.LastShortfall().Missing, static_cast<int64_t>(contents.size() - held));
                EXPECT_FALSE(lod.LastShortfall().StreamEnded);
                continue;
            }
            const size_t kept = ExpectPrefixThenZeros(got, contents);
            // What did not inflate is told as missing past the end of the file.
            EXPECT_FALSE(lod.LastShortfall().StreamEnded);
            if (lod.LastShortfall().Missing == 0) {
                EXPECT_EQ(kept, contents.size());
            } else {
                // Size minus Missing is what was inflated. kept may be larger, since zeros in the
                // contents also match the zeros that fill the rest.
                EXPECT_LE(contents.size() - static_cast<size_t>(lod.LastShortfall().Missing), kept);
            }
            if (cut >= ends[1]) {
                EXPECT_EQ(kept, contents.size());
            } else {
                EXPECT_LE(kept, lastKept);  // a shorter cut never inflates more
                lastKept = kept;
            }
        }
    }
    // b.def begins with the byte 6, so a result made of zeros can't match even its first byte.
    EXPECT_EQ(lastKept, 0u);  // cut before the stream, nothing inflates
}

TEST_F(LodTest, StreamEndingBeforeSizeLeavesZeros) {
    auto bytes = writers::BuildLod({{"a.def", Bytes("hello"), true}});
    PutI32(bytes, writers::LodIndexEntryOffset(0) + 20, 50);  // promise more than the stream holds
    TLOD lod = OpenLod(Write(bytes));
    lod.ExtractFile(0);
    ASSERT_EQ(lod.Buffer.Size(), 50u);
    EXPECT_EQ(std::string(lod.Buffer.Span().begin(), lod.Buffer.Span().begin() + 5), "hello");
    for (size_t i = 5; i < 50; ++i) EXPECT_EQ(lod.Buffer.Span()[i], 0);
    EXPECT_EQ(lod.LastShortfall().Missing, 45);
    // Tells the two kinds of shortfall apart. Here the stream came to its own end after 5 of 50
    // bytes, while in a cut file it breaks off and the flag stays false.
    EXPECT_TRUE(lod.LastShortfall().StreamEnded);
}

// An entry that claims about 1 GiB while the archive holds a few bytes of it:
// the bytes there are, then zeros to the claimed size. The entry before it is
// larger than its real data, so the zeros must also hold where a reused
// buffer held that entry's bytes.
class HugeClaims : public LodTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HugeClaims, ReadAsZerosWhereTheDataEnd) {
    const bool compress = GetParam();
    const auto before = Pattern(300000, 5);
    const auto contents = Pattern(5000, 7);
    auto bytes = writers::BuildLod({{"a.def", before, compress}, {"b.def", contents, compress}});
    // 1073737728 bytes, 4096 below 1 GiB. This size is accepted, unlike 0x7FFFFFFF, which is
    // refused with EOutOfMemory.
    constexpr int32_t kClaim = (int32_t{1} << 30) - 4096;
    PutI32(bytes, writers::LodIndexEntryOffset(1) + 20, kClaim);
    TLOD lod = OpenLod(Write(bytes));
    // The second pass repeats the order small entry, huge entry with a buffer that has already
    // been of the huge size.
    for (int pass = 0; pass < 2; ++pass) {
        lod.ExtractFile(0);
        ASSERT_TRUE(std::equal(before.begin(), before.end(), lod.Buffer.Span().begin()));
        lod.ExtractFile(1);
        const auto got = lod.Buffer.Span();
        ASSERT_EQ(got.size(), static_cast<size_t>(kClaim));
        EXPECT_TRUE(std::equal(contents.begin(), contents.end(), got.begin()));
        // A stored entry reads on to the end of the file; the data after it are the archive's last bytes.
        const size_t dataEnd = compress ? contents.size() : bytes.size() - static_cast<size_t>(GetI32(bytes, writers::LodIndexEntryOffset(1) + 16));
        // Goes up to 400000 because the entry before had 300000 bytes: leftovers from it would lie
        // between the 5000 real bytes and that point. Beyond it, three single bytes are sampled
        // instead of scanning the whole gigabyte.
        EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(dataEnd), got.begin() + 400000,
                                [](uint8_t b) { return b == 0; }));
        for (size_t at : {size_t{1} << 20, size_t{1} << 29, got.size() - 1}) EXPECT_EQ(got[at], 0) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(StoredAndCompressed, HugeClaims, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Compressed" : "Stored");
                         });

TEST_F(LodTest, DamagedStreamRaisesAndKeepsWhatWasInflated) {
    const auto contents = Pattern(200000, 1);
    auto bytes = writers::BuildLod({{"a.def", contents, true}});
    const int32_t offset = GetI32(bytes, writers::LodIndexEntryOffset(0) + 16);
    // Changes all bytes in the second half of the stream, since XOR with a value other than zero
    // never leaves a byte as it was. The first half still inflates.
    for (size_t i = offset + (bytes.size() - offset) / 2; i < bytes.size(); ++i) bytes[i] ^= 0x5A;
    TLOD lod = OpenLod(Write(bytes));
    try {
        lod.ExtractFile(0);
        ADD_FAILURE();
    } catch (const ECompressionError& e) {
        EXPECT_EQ(e.Message(), "error");
    }
    ASSERT_EQ(lod.Buffer.Size(), contents.size());
    EXPECT_TRUE(std::equal(contents.begin(), contents.begin() + 1000, lod.Buffer.Span().begin()));
    // The last byte of contents is 35, so a zero here shows that inflating stopped before the end
    // and the buffer already had its full size.
    EXPECT_EQ(lod.Buffer.Span().back(), 0);

    bytes[offset] = 0x00;  // not a zlib header at all
    TLOD broken = OpenLod(Write(bytes, "head.lod"));
    EXPECT_THROW(broken.ExtractFile(0), ECompressionError);
}

TEST_F(LodTest, AbsurdSizesAreRefusedBeforeAllocating) {
    auto bytes = writers::BuildLod(
        {{"a.def", Bytes("abc"), false}, {"b.def", Bytes("abc"), false}, {"c.def", Bytes("abc"), false}});
    PutI32(bytes, writers::LodIndexEntryOffset(0) + 20, -5);
    PutI32(bytes, writers::LodIndexEntryOffset(1) + 20, 0x7FFFFFFF);
    TLOD lod = OpenLod(Write(bytes));
    // Fills Buffer first. Without this, the check for an empty Buffer after the refusal would also
    // hold if ExtractFile had left it alone. The same step comes before the negative size.
    lod.ExtractFile(2);
    EXPECT_THROW(lod.ExtractFile(1), EOutOfMemory);
    EXPECT_TRUE(lod.Buffer.Empty());
    lod.ExtractFile(2);
    try {
        lod.ExtractFile(0);
        ADD_FAILURE();
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message(), "Range check error");
    }
    EXPECT_TRUE(lod.Buffer.Empty());
}

TEST_F(LodTest, OffsetsOutsideTheFileGiveZeros) {
    auto bytes = writers::BuildLod({{"a.def", Bytes("abc"), false}, {"b.def", Bytes("abc"), true}});
    // One offset far behind the end of the file, on a stored entry, and one before its start, on a
    // compressed entry. Both count as data that are missing in full and raise nothing.
    PutI32(bytes, writers::LodIndexEntryOffset(0) + 16, 1 << 30);
    PutI32(bytes, writers::LodIndexEntryOffset(1) + 16, -100);
    TLOD lod = OpenLod(Write(bytes));
    for (int i = 0; i < 2; ++i) {
        lod.ExtractFile(i);
        ASSERT_EQ(lod.Buffer.Size(), 3u);
        // The OR is zero just when all three bytes are zero.
        EXPECT_EQ(lod.Buffer.Span()[0] | lod.Buffer.Span()[1] | lod.Buffer.Span()[2], 0);
        EXPECT_EQ(lod.LastShortfall().Missing, 3);
    }
}

TEST_F(LodTest, SaveNameWritesTheEntryIntoForcedFolders) {
    TLOD lod = OpenLod(Write(writers::BuildLod({{"a.def", Bytes("payload"), true}, {"e.def", {}, false}})));
    const std::string target = dir / "out/deep/er/a.def";
    lod.ExtractFileByName("A.DEF", target);
    EXPECT_EQ(tovrel::testing::ReadFileBytes(target), Bytes("payload"));
    const std::string empty = dir / "out/e.def";
    lod.ExtractFileByName("e.def", empty);
    // An entry without contents still has to produce a file.
    EXPECT_TRUE(tovrel::testing::ReadFileBytes(empty).empty());

    // A plain file takes the place where a folder would be needed, so the save fails after the
    // extraction has filled Buffer with the 7 bytes of "payload".
    tovrel::testing::WriteFileBytes(dir / "blocker", Bytes("file"));
    EXPECT_THROW(lod.ExtractFileByName("a.def", dir / "blocker/x.def"), EOSError);
    EXPECT_EQ(lod.Buffer.Size(), 7u);  // the extraction itself completed
}

TEST_F(LodTest, ArchivesBeyond65536EntriesExtractEveryEntry) {
    std::vector<LodWriterEntry> entries;
    constexpr int kCount = 70000;
    for (int i = 0; i < kCount; ++i) {
        char name[16];
        // The zero padding makes the sorted order equal to the numeric order, so entry i is the
        // one made from i. Its contents are i in three bytes, low byte first: 66771 becomes D3 04
        // 01.
        std::snprintf(name, sizeof name, "e%06d.def", i);
        entries.push_back({name, {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i >> 16)}, false});
    }
    TLOD lod = OpenLod(Write(writers::BuildLod(std::move(entries))));
    ASSERT_EQ(lod.Count(), kCount);
    // 65535 and 65536 lie on both sides of the 16-bit limit. An entry number cut to 16 bits would
    // deliver entry 0 for 65536.
    for (int i : {0, 65535, 65536, 65537 + 1234, kCount - 1}) {
        lod.ExtractFile(i);
        ASSERT_EQ(lod.Buffer.Size(), 3u);
        EXPECT_EQ(lod.Buffer.Span()[0] | (lod.Buffer.Span()[1] << 8) | (lod.Buffer.Span()[2] << 16), i);
    }
    lod.ExtractFileByName("E069999.DEF");
    EXPECT_EQ(lod.Buffer.Span()[0], static_cast<uint8_t>(69999));
    // A missing name never extracts another entry, however large the archive.
    EXPECT_THROW(lod.ExtractFileByName("e000000x.def"), ELodException);
    EXPECT_THROW(lod.ExtractFileByName("zzz"), ELodException);
}

}  // namespace
