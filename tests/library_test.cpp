// The library face (include/tovrel): frames drawn into plain rows equal the
// export's bitmaps row for row, in every encoding and placement; archives
// find and read entries in any letter case; each failure raises the face's
// class with the core's explanation.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "def/kvdef.h"
#include "support/test_support.h"
#include "tovrel/tovrel.h"
#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

namespace tovrel {
namespace {

namespace tw = tovrel::writers;
using Bytes = std::vector<uint8_t>;

// The size of the full frame and the place in it of the picture's top left corner. The picture
// itself is 32 by 3 in each case.
struct Placement {
    const char* name;
    int32_t fullWidth, fullHeight, left, top;
};

class DrawRowsTest : public ::testing::TestWithParam<std::tuple<int32_t, Placement>> {};

Bytes Picture(int32_t width, int32_t height) {
    Bytes pixels;
    // Every third pixel is a low value from 0 to 6, the others are 9 or more: the row starts 0,
    // 10, 11, 3, 13. No two neighbours are equal.
    for (int32_t i = 0; i < width * height; ++i) pixels.push_back(static_cast<uint8_t>(i % 3 == 0 ? i % 7 : 9 + i % 200));
    return pixels;
}

// Draws one sprite by two routes, the core's ExtractFrame into a bitmap and the face's Draw into a
// plain array, and takes the bitmap as the expected result.
TEST_P(DrawRowsTest, EqualTheExportsBitmap) {
    const auto [encoding, p] = GetParam();
    tw::DefSprite def;
    def.Palette = tw::TestPalette();
    tw::DefFrame frame;
    frame.Name = "f.pcx";
    frame.Encoding = encoding;
    frame.FullWidth = p.fullWidth;
    frame.FullHeight = p.fullHeight;
    frame.Width = 32;
    frame.Height = 3;
    frame.LeftMargin = p.left;
    frame.TopMargin = p.top;
    frame.Pixels = Picture(32, 3);
    def.Groups.push_back(tw::DefGroup{0, {frame}});
    const Bytes bytes = tw::WriteDef(def);

    TKvDefWrapper wrapper{TByteDynArray(bytes)};
    TBitmap bitmap;
    wrapper.ExtractFrame(0, bitmap);
    Sprite sprite(bytes);
    ASSERT_EQ(sprite.Frame(0).FullWidth, bitmap.Width());
    ASSERT_EQ(sprite.Frame(0).FullHeight, bitmap.Height());
    // Not zero-filled first: every pixel must be drawn.
    Bytes rows(static_cast<size_t>(p.fullWidth) * static_cast<size_t>(p.fullHeight), 0xEE);
    // The fill 0xEE is 238, while the picture's values reach 104 at most, so a picture pixel left
    // undrawn shows up in the comparison.
    sprite.Draw(0, rows);
    // The plain rows follow each other without padding, while a bitmap row is reached through
    // ScanLine, so rows are compared one at a time and only over the full width. With a width of 0
    // the array is empty and memcmp must not get its pointer.
    for (int32_t y = 0; y < bitmap.Height() && p.fullWidth > 0; ++y)
        ASSERT_EQ(0, std::memcmp(rows.data() + static_cast<size_t>(y) * p.fullWidth, bitmap.ScanLine(y),
                                 static_cast<size_t>(p.fullWidth)))
            << "row " << y;
    // The writer's palette has three bytes a colour, so the red of colour 5 is byte 15.
    EXPECT_EQ(sprite.Palette()[5].Red, def.Palette[15]);
}

// The edges are exact: a left margin of -32 ends the 32-pixel picture just before column 0, and a
// top margin of 6 starts it just below the last row. With INT32_MAX as the top margin, adding the
// height overflows 32 bits. FullNarrower is cut on both sides, since the picture spans columns -4
// to 27 of a frame 20 wide.
constexpr Placement kPlacements[] = {
    {"Inside", 40, 6, 4, 2},        {"NegativeMargins", 40, 6, -5, -1}, {"PastRightAndBottom", 40, 6, 20, 4},
    {"WhollyLeft", 40, 6, -32, 0},  {"WhollyBelow", 40, 6, 0, 6},       {"ExtremeMargins", 40, 6, INT32_MIN, INT32_MAX},
    {"FullNarrower", 20, 6, -4, 1}, {"ZeroFullWidth", 0, 6, 0, 0},      {"ZeroFullHeight", 40, 0, 0, 0},
};

// Four encodings by nine placements give 36 tests, with names such as "InsideEncoding0".
INSTANTIATE_TEST_SUITE_P(Frames, DrawRowsTest,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3), ::testing::ValuesIn(kPlacements)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).name) + "Encoding" +
                                    std::to_string(std::get<0>(info.param));
                         });

// The frame needs 4 * 2 = 8 bytes, so 7 is one too few. Frame 1 is the first index past the only
// frame.
TEST(LibraryFaceTest, DrawRefusesRowsOfAnotherSize) {
    tw::DefSprite def;
    tw::DefFrame frame;
    frame.Name = "f.pcx";
    frame.FullWidth = frame.Width = 4;
    frame.FullHeight = frame.Height = 2;
    frame.Pixels = Bytes(8, 3);
    def.Groups.push_back(tw::DefGroup{0, {frame}});
    Sprite sprite(tw::WriteDef(def));
    Bytes small(7);
    EXPECT_THROW(sprite.Draw(0, small), SpriteError);
    EXPECT_THROW(sprite.Frame(1), SpriteError);
}

TEST(LibraryFaceTest, ErrorsAreTheFacesClassesWithTheCoresExplanation) {
    try {
        // A hundred bytes cannot hold the 784 bytes that come before the group tables.
        Sprite sprite(Bytes(100, 0));
        FAIL() << "no error";
    } catch (const SpriteError& e) {
        EXPECT_STREQ(e.what(), "Def file is invalid");
    }
    try {
        DecodeImage(tw::LodImageRaw(12, 4, 3));
        FAIL() << "no error";
    } catch (const ImageError& e) {
        EXPECT_STREQ(e.what(), "Image file is invalid");
    }
}

TEST(LibraryFaceTest, ArchivesFindAndReadInAnyLetterCase) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "library_face_archive";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "a.lod").string();
    tw::WriteLod(path, {{"Sprite.DEF", Bytes{1, 2, 3}, true}, {"Caf\xe9.txt", Bytes{4}, false}});
    Archive archive(path);
    ASSERT_EQ(archive.Entries().size(), 2u);
    EXPECT_EQ(archive.Read(std::string_view("sprite.def")), (Bytes{1, 2, 3}));
    EXPECT_EQ(archive.Read(std::string_view("CAF\xc3\xa9.TXT")), (Bytes{4}));  // the UTF-8 text of its bytes
    // Here the name is given in the archive's own single-byte spelling; Read above finds the same
    // entry by its UTF-8 text.
    const size_t cafe = *archive.Find("caf\xe9.txt");
    EXPECT_EQ(archive.Entries()[cafe].NameText, "Caf\xc3\xa9.txt");
    EXPECT_EQ(archive.Entries()[cafe].Kind, "other");
    EXPECT_THROW(archive.Read(std::string_view("missing")), EntryNotFoundError);
    // The explicit size_t asks for an entry by index. The archive has two entries, so 2 is the
    // first index outside it.
    EXPECT_THROW(archive.Read(size_t{2}), ArchiveError);
    EXPECT_THROW(Archive((dir / "none.lod").string()), ArchiveError);
}

TEST(LibraryFaceTest, ImagesAreRowsFromTheTopInRedGreenBlue) {
    // Two pixels of one row, stored blue first: 1, 2, 3 must come out as 3, 2, 1.
    const Bytes bgr{1, 2, 3, 4, 5, 6};
    const Image image = DecodeImage(tw::LodImage24(2, 1, bgr));
    EXPECT_EQ(image.Depth, 24);
    EXPECT_EQ(image.Pixels, (Bytes{3, 2, 1, 6, 5, 4}));
}

}  // namespace
}  // namespace tovrel
