// TKvDefWrapper's container: the header and group tables checked against the
// data, flat frame numbering, frame names and offsets, shared bytes.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "def/kvdef.h"
#include "support/def_pictures.h"
#include "support/one_frame_sprite.h"
#include "writers/defwriter.h"

namespace tovrel {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::AppendI32;

// Header and group tables only, ending with the last offset table: groups of
// the given frame counts, names "gGfK", frame offsets 1000 * G + K.
Bytes Container(const std::vector<int32_t>& frameCounts) {
    // Each group adds a 16-byte record, then 13 bytes for each frame name and 4 for each offset,
    // so a group of n frames takes 16 + 17 * n bytes.
    Bytes out;
    for (int32_t v : {0, 0, 0, static_cast<int32_t>(frameCounts.size())}) AppendI32(out, v);
    // The four header integers fill bytes 0 to 15 and the group count stands at 12. The first
    // group record starts at 784, the place from which the patches and cuts below count.
    out.resize(784, 0);
    for (size_t g = 0; g < frameCounts.size(); ++g) {
        for (int32_t v : {0, frameCounts[g], 0, 0}) AppendI32(out, v);
        for (int32_t k = 0; k < frameCounts[g]; ++k) {
            Bytes name(13, 0);
            // The text must fit the 13-byte field, since std::copy does not check its room. The
            // zeros left over end the name for the reader.
            const std::string text = std::string("g").append(std::to_string(g)) + "f" + std::to_string(k);
            std::copy(text.begin(), text.end(), name.begin());
            out.insert(out.end(), name.begin(), name.end());
        }
        // A group's offsets come after all of its names, not beside each one.
        for (int32_t k = 0; k < frameCounts[g]; ++k) AppendI32(out, static_cast<int32_t>(1000 * g) + k);
    }
    return out;
}

TByteDynArray Array(Bytes bytes) { return TByteDynArray(std::move(bytes)); }

// Takes a copy, so one full container can be cut at many lengths. A length above the size would
// append zeros instead of cutting.
Bytes Cut(Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

// Writes the value lowest byte first. Shifting it as unsigned keeps negative values well defined:
// -1 becomes four bytes of 0xFF. The four bytes must already exist, because nothing is appended.
void SetI32(Bytes& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

struct ContainerCase {
    std::string name;
    Bytes data;
    int32_t framesCount;  // -1: invalid
};

std::vector<ContainerCase> ContainerCases() {
    Bytes negativeGroups = Container({});
    SetI32(negativeGroups, 12, -1);
    Bytes hugeGroups = Container({1});
    // With INT32_MAX groups of 16 bytes each, a table size worked out in 32 bits would overflow,
    // so the count alone must be enough for a refusal.
    SetI32(hugeGroups, 12, INT32_MAX);
    Bytes negativeFrames = Container({2});
    SetI32(negativeFrames, 784 + 4, -1);
    Bytes hugeFrames = Container({2});
    SetI32(hugeFrames, 784 + 4, INT32_MAX);
    Bytes minFrames = Container({2});
    SetI32(minFrames, 784 + 4, INT32_MIN);
    Bytes negativeAfterLarge = Container({2, 1});
    // The first group takes 16 + 2 * 17 = 50 bytes, so the second group's frame count lies 4 bytes
    // into the record at 834. The counts 2 and -2 add up to 0, so a check of the total alone would
    // miss the negative one.
    SetI32(negativeAfterLarge, 784 + 16 + 34 + 4, -2);
    // The cut lengths sit on the edges of the tables. A group of two ends at 784 + 16 + 34 = 834,
    // so 833 lacks one byte; 799 lacks the last byte of a group record; 784 + 16 + 20 ends inside
    // the second of three names.
    return {
        {"NoGroups", Container({}), 0},
        {"Empty", Bytes(), -1},
        {"ShortHeader", Bytes(783, 0), -1},
        {"OneGroupOfTwo", Container({2}), 2},
        {"OneGroupOfTwoOneByteShort", Cut(Container({2}), 833), -1},
        {"GroupRecordCut", Cut(Container({0}), 799), -1},
        {"EmptyGroupTakesSixteenBytes", Container({0}), 0},
        {"GroupsOfThreeAndTwo", Container({3, 2}), 5},
        {"LastTablesEndAtTheEnd", Container({1, 0, 4}), 5},
        {"LastTablesOneByteShort", Cut(Container({1, 0, 4}), Container({1, 0, 4}).size() - 1), -1},
        {"NamesOfLastGroupCut", Cut(Container({3}), 784 + 16 + 20), -1},
        {"NegativeGroupCount", negativeGroups, -1},
        {"HugeGroupCount", hugeGroups, -1},
        {"NegativeFrameCount", negativeFrames, -1},
        {"HugeFrameCount", hugeFrames, -1},
        {"MinimalFrameCount", minFrames, -1},
        {"NegativeFrameCountInSecondGroup", negativeAfterLarge, -1},
    };
}

class ContainerTest : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(ContainerTest, ChecksTheContainer) {
    const ContainerCase& c = GetParam();
    if (c.framesCount < 0) {
        // A plain try block instead of EXPECT_THROW, because the message is compared too. An error
        // of another class escapes it and fails the test.
        try {
            TKvDefWrapper wrapper(Array(c.data));
            ADD_FAILURE() << "accepted";
        } catch (const EReadError& e) {
            EXPECT_STREQ(e.what(), "Def file is invalid");
        }
        return;
    }
    TKvDefWrapper wrapper(Array(c.data));
    EXPECT_EQ(wrapper.FramesCount(), c.framesCount);
}

INSTANTIATE_TEST_SUITE_P(Container, ContainerTest, ::testing::ValuesIn(ContainerCases()),
                         [](const auto& info) { return info.param.name; });

TEST(KvDefTest, TablesOfOneGroupOfTwo) {
    TKvDefWrapper wrapper(Array(Container({2})));
    EXPECT_EQ(wrapper.GroupsCount(), 1);
    EXPECT_EQ(wrapper.GroupFramesCount(0), 2);
    EXPECT_THROW(wrapper.GroupFramesCount(1), ERangeError);
    EXPECT_THROW(wrapper.GroupFramesCount(-1), ERangeError);
    EXPECT_EQ(wrapper.Data().Size(), 834u);
}

// The empty middle group takes no flat numbers: frames 0 to 2 belong to group 0, and frame 3 is
// already the first of group 2, with offset 2000.
TEST(KvDefTest, FlatNumberingOverTheGroups) {
    TKvDefWrapper wrapper(Array(Container({3, 0, 2})));
    ASSERT_EQ(wrapper.FramesCount(), 5);
    const std::vector<std::string> names{"g0f0", "g0f1", "g0f2", "g2f0", "g2f1"};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(wrapper.GetFrameName(i), names[static_cast<size_t>(i)]);
    EXPECT_EQ(wrapper.GroupsCount(), 3);
    EXPECT_EQ(wrapper.GroupFramesCount(1), 0);
    std::vector<int64_t> offsets;
    for (int32_t i = 0; i < 5; ++i) offsets.push_back(wrapper.FrameOffset(i));
    EXPECT_EQ(offsets, (std::vector<int64_t>{0, 1, 2, 2000, 2001}));
    EXPECT_THROW(wrapper.FrameOffset(5), ERangeError);
}

TEST(KvDefTest, FrameNamesEndAtZeroOrAfterThirteen) {
    writers::DefSprite sprite;
    for (const char* name : {"abcdefghijklm", "ab", ""}) {
        writers::DefFrame frame;
        frame.Name = name;
        frame.RawBytes = {0};
        // Only the first pass creates the group; later passes find it there and add their frame to
        // it.
        sprite.Groups.resize(1);
        sprite.Groups[0].Frames.push_back(frame);
    }
    Bytes bytes = writers::WriteDef(sprite);
    // The second name starts 13 bytes into the name table and its zero is at +2, so +4 is in the
    // unused rest. A reader that only trimmed zeros from the end would take the 'x' into the name.
    bytes[784 + 16 + 13 + 4] = 'x';  // after the zero that ends "ab"
    TKvDefWrapper wrapper(Array(bytes));
    // This name fills its field and has no ending zero, so reading up to a zero would run on into
    // "ab".
    EXPECT_EQ(wrapper.GetFrameName(0), "abcdefghijklm");
    EXPECT_EQ(wrapper.GetFrameName(1), "ab");
    EXPECT_EQ(wrapper.GetFrameName(2), "");
}

TEST(KvDefTest, IndexOutsideTheFramesIsARangeError) {
    TKvDefWrapper wrapper(Array(Container({2})));
    EXPECT_THROW(wrapper.GetFrameName(2), ERangeError);
    EXPECT_THROW(wrapper.GetFrameName(-1), ERangeError);
}

TEST(KvDefTest, KeepsItsBytesWhenTheCallerReplacesItsArray) {
    TByteDynArray buffer = Array(Container({1}));
    // Keeps hold of the first array, so the wrapper's bytes can still be compared with it after
    // buffer is given new ones.
    const TByteDynArray original = buffer;
    TKvDefWrapper wrapper(buffer);
    buffer = Array(Container({}));
    EXPECT_TRUE(wrapper.Data().SharesWith(original));
    EXPECT_FALSE(wrapper.Data().SharesWith(buffer));
    EXPECT_EQ(wrapper.GetFrameName(0), "g0f0");
}

// A palette record of version 0x0300 holding the writers' test colours in order.
void ExpectTestColours(const TLogPalette* palette) {
    // Ends only this helper, before the null pointer is used; the calling test goes on.
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->palVersion, 0x0300);
    EXPECT_EQ(palette->palNumEntries, 256);
    const auto colours = writers::TestPalette();
    for (size_t i = 0; i < 256; ++i) {
        const TPaletteEntry& e = palette->palPalEntry[i];
        ASSERT_EQ((std::array<uint8_t, 4>{e.peRed, e.peGreen, e.peBlue, e.peFlags}),
                  (std::array<uint8_t, 4>{colours[3 * i], colours[3 * i + 1], colours[3 * i + 2], 0}))
            << "entry " << i;
    }
}

// Neither palette exists before it is needed; the plain drawing builds the
// user palette only, the mask drawing the file palette; both hold the file's
// colours (no handler changes them here).
TEST(KvDefTest, PalettesAppearOnFirstNeed) {
    TKvDefWrapper wrapper(Array(testing::OneFrameSprite("", 2, 1, {3, 4})));
    EXPECT_EQ(wrapper.FilePalette(), nullptr);
    EXPECT_EQ(wrapper.UserPalette(), nullptr);

    TBitmap bitmap;
    // The plain drawing has to come first: once the mask drawing has built the file palette, the
    // null check below could no longer hold.
    wrapper.ExtractFrame(0, bitmap);
    EXPECT_EQ(wrapper.FilePalette(), nullptr);
    ExpectTestColours(wrapper.UserPalette());

    TBitmap mask;
    wrapper.ExtractFrame(0, bitmap, mask);
    ExpectTestColours(wrapper.FilePalette());
    EXPECT_NE(wrapper.FilePalette(), wrapper.UserPalette());  // two records
}

// Every prefix of a sprite's tables is refused or read; nothing else.
TEST(KvDefTest, TruncationSweepOfTheContainer) {
    // The tables take 784 + 50 + 16 + 67 = 917 bytes and the last offset table ends the data, so
    // each length from 0 to 916 cuts something that the header or a group record promises.
    const Bytes full = Container({2, 0, 3});
    for (size_t length = 0; length < full.size(); ++length) {
        EXPECT_THROW(TKvDefWrapper(Array(Cut(full, length))), EDefInvalid) << "length " << length;
    }
}

}  // namespace
}  // namespace tovrel
