// Sprite sheets: where frames land (rows per group, 1 pixel apart, trimmed
// and clipped rectangles, empty frames), the RGBA pixels and the PNG's, the JSON's fields
// and names, the size limit, and every frame of a written sprite placed back
// by the JSON onto its full size giving its BMP's picture.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/cp1252.h"
#include "common/exceptions.h"
#include "output/spritesheet.h"
#include "support/bitmap_support.h"
#include "support/png_support.h"
#include "support/sheet_support.h"

namespace tovrel {
namespace {

using testing::MakeBitmap;

// One frame given to the sheet: its group, full size and header rectangle.
struct In {
    // The rectangle's left and top are relative to the full size and may be negative or reach past
    // it, as the clipping cases below need.
    int32_t group;
    int32_t fullWidth;
    int32_t fullHeight;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// Where it must land: in the sheet, and in the full size.
struct Out {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    int32_t sourceX;
    int32_t sourceY;
};

// The placed list runs parallel to the frames, one entry for each, including empty frames. A tag's
// From and To are frame indices, both inclusive. Cases give the sheet size separately because an
// empty sheet still measures 1 x 1.
struct LayoutCase {
    const char* name;
    std::vector<In> frames;
    std::vector<Out> placed;
    int32_t sheetWidth;
    int32_t sheetHeight;
    std::vector<TSheetTag> tags;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in failures;
// without it the struct would be shown as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// The value depends on the frame and on both coordinates, so a pixel taken from the wrong frame or
// shifted by one column or row shows up. Frame 1 at x 2, y 1 gives 31 + 14 + 13 + 1 = 59; larger
// sums wrap at 256.
uint8_t Sample(size_t frame, int32_t x, int32_t y) { return static_cast<uint8_t>(frame * 31 + x * 7 + y * 13 + 1); }

// The whole full size is filled, not just the header's rectangle, so the sheet must cut the
// rectangle out itself and the test can work out each expected pixel from its source coordinates.
TBitmap FullFrame(size_t frame, const In& in) {
    TBitmap bitmap = MakeBitmap(TPixelFormat::pf8bit, in.fullWidth, in.fullHeight);
    for (int32_t y = 0; y < in.fullHeight; ++y)
        for (int32_t x = 0; x < in.fullWidth; ++x) bitmap.ScanLine(y)[x] = Sample(frame, x, y);
    return bitmap;
}

TDefFrameHeader Header(const In& in) {
    TDefFrameHeader header;
    header.FullWidth = in.fullWidth;
    header.FullHeight = in.fullHeight;
    header.LeftMargin = in.left;
    header.TopMargin = in.top;
    header.FrameWidth = in.width;
    header.FrameHeight = in.height;
    return header;
}

TPngPalette Colours() {
    TPngPalette palette;
    for (int i = 0; i < 256; ++i) {
        // The three channels differ for each index, so swapped channels or a wrong index change
        // the pixel.
        palette.Colours[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x55)};
        // No entry gets alpha 0: index 0 is divisible by 3 and takes 255, index 1 takes 1, index 3
        // takes 255. The palette therefore has no transparent black of its own, which the indexed
        // PNG checks below rely on.
        palette.Alpha[i] = static_cast<uint8_t>(i % 3 == 0 ? 255 : i);
    }
    return palette;
}

class SheetLayout : public ::testing::TestWithParam<LayoutCase> {};

// Frames go in with their names made from their position, then three things are compared in turn:
// the placement and tags, the RGBA picture rebuilt independently from Sample, and the decoded PNG
// against that picture.
TEST_P(SheetLayout, PlacesFramesAndTheirPixels) {
    const LayoutCase& c = GetParam();
    TSpriteSheet sheet;
    std::vector<TBitmap> bitmaps;
    for (size_t i = 0; i < c.frames.size(); ++i) {
        bitmaps.push_back(FullFrame(i, c.frames[i]));
        sheet.AddFrame("f" + std::to_string(i), c.frames[i].group, Header(c.frames[i]), bitmaps.back());
    }
    EXPECT_EQ(sheet.Width(), c.sheetWidth);
    EXPECT_EQ(sheet.Height(), c.sheetHeight);
    // The loop below indexes the sheet's frames by the case's list, so a differing count must stop
    // the test.
    ASSERT_EQ(sheet.Frames().size(), c.placed.size());
    for (size_t i = 0; i < c.placed.size(); ++i) {
        const TSheetFrame& f = sheet.Frames()[i];
        const Out& o = c.placed[i];
        EXPECT_EQ(f.Name, "f" + std::to_string(i));
        EXPECT_EQ(f.Group, c.frames[i].group);
        // All six numbers are compared as one vector, so a failure prints the whole placement and
        // not just the first field that differs.
        EXPECT_EQ((std::vector<int32_t>{f.X, f.Y, f.Width, f.Height, f.SourceX, f.SourceY}),
                  (std::vector<int32_t>{o.x, o.y, o.w, o.h, o.sourceX, o.sourceY}))
            << "frame " << i;
        EXPECT_EQ(f.FullWidth, c.frames[i].fullWidth);
        EXPECT_EQ(f.FullHeight, c.frames[i].fullHeight);
    }
    const std::vector<TSheetTag> tags = sheet.Tags();
    ASSERT_EQ(tags.size(), c.tags.size());
    for (size_t t = 0; t < tags.size(); ++t)
        EXPECT_EQ((std::vector<int32_t>{tags[t].Group, tags[t].From, tags[t].To}),
                  (std::vector<int32_t>{c.tags[t].Group, c.tags[t].From, c.tags[t].To}));

    // Pixels: each frame's colours at its place, transparent black elsewhere.
    const TPngPalette palette = Colours();
    // Starting from empty pixels means that a gap the sheet paints by mistake fails as surely as a
    // wrong frame pixel does.
    std::vector<testing::Rgba> expected(static_cast<size_t>(c.sheetWidth) * static_cast<size_t>(c.sheetHeight),
                                        testing::Rgba{});
    for (size_t i = 0; i < c.placed.size(); ++i) {
        const Out& o = c.placed[i];
        for (int32_t y = 0; y < o.h; ++y)
            for (int32_t x = 0; x < o.w; ++x) {
                // The source coordinates are those after clipping. With a left margin of -2,
                // source x is 0, and the first sheet column must show column 0 of the full frame.
                const uint8_t index = Sample(i, o.sourceX + x, o.sourceY + y);
                const TPngColour& colour = palette.Colours[index];
                // Rows follow one another without padding: the pixel at x 5, y 4 of a sheet 9 wide
                // is number 4 * 9 + 5 = 41.
                expected[static_cast<size_t>(o.y + y) * static_cast<size_t>(c.sheetWidth) + static_cast<size_t>(o.x + x)] =
                    {colour.Red, colour.Green, colour.Blue, palette.Alpha[index]};
            }
    }
    const std::vector<uint8_t> rgba = sheet.RenderRgba(palette);
    // Four bytes a pixel, in the order red, green, blue, alpha; the size has to be right before
    // the loop reads them by index.
    ASSERT_EQ(rgba.size(), 4 * expected.size());
    for (size_t p = 0; p < expected.size(); ++p)
        EXPECT_EQ((testing::Rgba{rgba[4 * p], rgba[4 * p + 1], rgba[4 * p + 2], rgba[4 * p + 3]}), expected[p])
            << "pixel " << p % static_cast<size_t>(c.sheetWidth) << "," << p / static_cast<size_t>(c.sheetWidth);

    // The PNG (indexed: this palette has no transparent black, so an index no
    // frame uses takes the gaps) decodes to the same pixels.
    if (!testing::kHaveSpng) return;
    const auto decoded = testing::DecodeWithSpng(sheet.EncodePng(palette));
    ASSERT_TRUE(decoded);
    // Colour type 3 is PNG's indexed kind. The pixel check alone would also pass for an RGBA file,
    // so the type is checked separately.
    EXPECT_EQ(decoded->colourType, 3);
    EXPECT_EQ(decoded->rgba, rgba);
}

// RowPerGroup shows the sums: the first row is 3 high, so the next starts at 3 + 1 = 4; that one
// is 1 high, so the last starts at 6 and ends at 12. The widest row gives the width, 9. Clipping
// keeps 5 - 2 = 3 columns for a left margin of -2. In HugeMarginsAndSizeClipped, 2 + 2147483647
// does not fit 32 bits, so the right edge must not be summed in int32_t. Empty frames keep their
// entry and tag but add neither pixels nor a gap.
INSTANTIATE_TEST_SUITE_P(
    Cases, SheetLayout,
    ::testing::Values(
        LayoutCase{"NoFrames", {}, {}, 1, 1, {}},
        LayoutCase{"OneFrameInside", {{0, 10, 8, 2, 1, 4, 3}}, {{0, 0, 4, 3, 2, 1}}, 4, 3, {{0, 0, 0}}},
        LayoutCase{"WholeFullSize", {{0, 10, 8, 0, 0, 10, 8}}, {{0, 0, 10, 8, 0, 0}}, 10, 8, {{0, 0, 0}}},
        LayoutCase{"OneRowOnePixelApart",
                   {{3, 10, 8, 0, 0, 4, 3}, {3, 10, 8, 1, 1, 3, 5}},
                   {{0, 0, 4, 3, 0, 0}, {5, 0, 3, 5, 1, 1}}, 8, 5, {{3, 0, 1}}},
        LayoutCase{"RowPerGroup",
                   {{0, 10, 8, 0, 0, 4, 3}, {0, 10, 8, 0, 0, 2, 2}, {1, 10, 8, 0, 0, 9, 1}, {7, 6, 6, 0, 0, 1, 6}},
                   {{0, 0, 4, 3, 0, 0}, {5, 0, 2, 2, 0, 0}, {0, 4, 9, 1, 0, 0}, {0, 6, 1, 6, 0, 0}}, 9, 12,
                   {{0, 0, 1}, {1, 2, 2}, {7, 3, 3}}},
        LayoutCase{"GroupSeenAgainIsANewRow",
                   {{0, 4, 4, 0, 0, 2, 2}, {1, 4, 4, 0, 0, 2, 2}, {0, 4, 4, 0, 0, 2, 2}},
                   {{0, 0, 2, 2, 0, 0}, {0, 3, 2, 2, 0, 0}, {0, 6, 2, 2, 0, 0}}, 2, 8,
                   {{0, 0, 0}, {1, 1, 1}, {0, 2, 2}}},
        LayoutCase{"NegativeMarginsClipped", {{0, 10, 8, -2, -1, 5, 4}}, {{0, 0, 3, 3, 0, 0}}, 3, 3, {{0, 0, 0}}},
        LayoutCase{"PastTheFullSizeClipped", {{0, 10, 8, 8, 6, 5, 5}}, {{0, 0, 2, 2, 8, 6}}, 2, 2, {{0, 0, 0}}},
        LayoutCase{"HugeRectangleClipped", {{0, 10, 8, -2147483647, -5, 2147483647, 2147483647}},
                   {{0, 0, 0, 0, 0, 0}}, 1, 1, {{0, 0, 0}}},
        LayoutCase{"HugeMarginsAndSizeClipped", {{0, 10, 8, 2, 3, 2147483647, 2147483647}},
                   {{0, 0, 8, 5, 2, 3}}, 8, 5, {{0, 0, 0}}},
        LayoutCase{"EmptyFrameTakesNoPlace",
                   {{0, 10, 8, 0, 0, 4, 3}, {0, 10, 8, 3, 2, 0, 5}, {0, 10, 8, 0, 0, 2, 2}},
                   {{0, 0, 4, 3, 0, 0}, {0, 0, 0, 0, 3, 2}, {5, 0, 2, 2, 0, 0}}, 7, 3, {{0, 0, 2}}},
        LayoutCase{"RectangleOutsideIsEmpty", {{0, 10, 8, 20, 30, 4, 4}}, {{0, 0, 0, 0, 10, 8}}, 1, 1, {{0, 0, 0}}},
        LayoutCase{"NoFullSizeIsEmpty", {{0, 0, 0, 0, 0, 4, 4}}, {{0, 0, 0, 0, 0, 0}}, 1, 1, {{0, 0, 0}}},
        LayoutCase{"EmptyRowTakesNoPlace",
                   {{0, 10, 8, 0, 0, 4, 3}, {1, 10, 8, 0, 0, 0, 0}, {2, 10, 8, 0, 0, 2, 2}},
                   {{0, 0, 4, 3, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 4, 2, 2, 0, 0}}, 4, 6,
                   {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SheetJson, HoldsTheFormatsFieldsInOrder) {
    TSpriteSheet sheet;
    // This frame's 4 x 3 rectangle is smaller than its 10 x 8 full size, so it must be marked
    // trimmed; the next one fills its full size and must not be.
    const In a{4, 10, 8, 2, 1, 4, 3};
    const In b{4, 10, 8, 0, 0, 10, 8};
    sheet.AddFrame("a.pcx", a.group, Header(a), FullFrame(0, a));
    sheet.AddFrame("b.pcx", b.group, Header(b), FullFrame(1, b));
    const std::string text = sheet.Json(TSheetMeta{"Tovrel", "1.2.3", "x.png", std::nullopt}).Atlas;
    ASSERT_FALSE(text.empty());
    // The atlas text ends with a line break, which parsing would not notice.
    EXPECT_EQ(text.back(), '\n');

    // Both frames are of group 4 and share a row: the second starts at 4 + 1 = 5, the sheet is 5 +
    // 10 = 15 wide and 8 high. The tag name x/4 is the image name without its extension, then the
    // group number.
    const nlohmann::json expected = {
        {"frames",
         {{{"filename", "a.pcx"},
           {"frame", {{"x", 0}, {"y", 0}, {"w", 4}, {"h", 3}}},
           {"rotated", false},
           {"trimmed", true},
           {"spriteSourceSize", {{"x", 2}, {"y", 1}, {"w", 4}, {"h", 3}}},
           {"sourceSize", {{"w", 10}, {"h", 8}}},
           {"duration", 100}},
          {{"filename", "b.pcx"},
           {"frame", {{"x", 5}, {"y", 0}, {"w", 10}, {"h", 8}}},
           {"rotated", false},
           {"trimmed", false},
           {"spriteSourceSize", {{"x", 0}, {"y", 0}, {"w", 10}, {"h", 8}}},
           {"sourceSize", {{"w", 10}, {"h", 8}}},
           {"duration", 100}}}},
        {"meta",
         {{"app", "Tovrel"},
          {"version", "1.2.3"},
          {"image", "x.png"},
          {"format", "RGBA8888"},
          {"size", {{"w", 15}, {"h", 8}}},
          {"scale", "1"},
          {"frameTags", {{{"name", "x/4"}, {"from", 0}, {"to", 1}, {"direction", "forward"}}}}}}};
    // This comparison ignores the order of keys, because nlohmann::json keeps an object's keys
    // sorted. The order is checked below on a second parse into ordered_json, which keeps them as
    // they stand in the text.
    EXPECT_EQ(nlohmann::json::parse(text), expected);

    // Keys stand in the order the format's own files use.
    const auto ordered = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : ordered["frames"][0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"filename", "frame", "rotated", "trimmed", "spriteSourceSize",
                                              "sourceSize", "duration"}));
    keys.clear();
    for (const auto& [key, value] : ordered["meta"].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"app", "version", "image", "format", "size", "scale", "frameTags"}));
}

// The bytes are a name in Windows-1252 as a sprite stores it; the escaped form is the UTF-8 text
// with JSON's escapes.
struct NameCase {
    const char* name;
    std::string bytes;
    std::string escaped;  // how the JSON text writes it (without the quotes)
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class SheetJsonNames : public ::testing::TestWithParam<NameCase> {};

// The same bytes go in as a frame name and as part of the image name, since the two reach the JSON
// through different fields.
TEST_P(SheetJsonNames, AreValidUtf8WhateverTheBytes) {
    const NameCase& c = GetParam();
    TSpriteSheet sheet;
    const In in{0, 2, 2, 0, 0, 2, 2};
    sheet.AddFrame(c.bytes, 0, Header(in), FullFrame(0, in));
    const std::string text = sheet.Json(TSheetMeta{"Tovrel", "1", c.bytes + ".png", std::nullopt}).Atlas;
    const nlohmann::json json = nlohmann::json::parse(text);  // throws on invalid UTF-8
    EXPECT_EQ(json["frames"][0]["filename"], Cp1252ToUtf8(c.bytes));
    EXPECT_EQ(json["meta"]["image"], Cp1252ToUtf8(c.bytes) + ".png");
    // Parsing undoes the escapes, so the way the name is written can be seen only in the raw text.
    EXPECT_NE(text.find("\"filename\": \"" + c.escaped + "\""), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, SheetJsonNames,
    ::testing::Values(NameCase{"Plain", "frame01.pcx", "frame01.pcx"}, NameCase{"Empty", "", ""},
                      NameCase{"QuoteAndBackslash", "a\"b\\c", "a\\\"b\\\\c"},
                      NameCase{"Controls", std::string("a\x01\x1f\tb", 5), "a\\u0001\\u001f\\tb"},
                      NameCase{"Latin1", "caf\xe9", "caf\xC3\xA9"},
                      NameCase{"Windows1252", "\x80\x9f", "\xE2\x82\xAC\xC5\xB8"},
                      NameCase{"NotUtf8", "\xff\xfe\xc3", "\xC3\xBF\xC3\xBE\xC3\x83"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RepeatCase {
    const char* name;
    std::vector<std::pair<int32_t, std::string>> frames;  // group, name
    std::vector<std::string> expected;
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class SheetFrameNames : public ::testing::TestWithParam<RepeatCase> {};

// Both flavours name every frame once: a name listed again gets NAME#N. The
// animation flavour keys the frames by position and maps each tag to its keys.
TEST_P(SheetFrameNames, AreUniqueInBothFlavours) {
    const RepeatCase& c = GetParam();
    TSpriteSheet sheet;
    for (size_t i = 0; i < c.frames.size(); ++i) {
        // The group comes from the case and the rest is the same for each frame, so only names and
        // groups can make a difference.
        const In in{c.frames[i].first, 4, 4, 0, 0, 2, 2};
        sheet.AddFrame(c.frames[i].second, in.group, Header(in), FullFrame(i, in));
    }
    EXPECT_EQ(sheet.FrameNames(), c.expected);
    const TSheetMeta meta{"Tovrel", "1", "walker.png", std::nullopt};
    const TSpriteSheet::JsonFiles texts = sheet.Json(meta);
    const nlohmann::json atlas = nlohmann::json::parse(texts.Atlas);
    const nlohmann::json anim = nlohmann::json::parse(texts.Animations);
    // The atlas flavour holds its frames as a list and the animation flavour as an object; size()
    // counts the entries of either, so both must hold one for each name.
    ASSERT_EQ(atlas["frames"].size(), c.expected.size());
    ASSERT_EQ(anim["frames"].size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(atlas["frames"][i]["filename"], c.expected[i]);
        // The key is the frame's position written as text, so the first frame is under "0". Names
        // play no part in it, which keeps the keys unique whatever the frames are called.
        nlohmann::json keyed = anim["frames"][std::to_string(i)];
        EXPECT_EQ(keyed, atlas["frames"][i]) << i;  // the same frame, its fields and place
    }
    EXPECT_EQ(anim["meta"], atlas["meta"]);
    // The expected animations are rebuilt from the atlas's own tags. A tag from 0 to 2 becomes the
    // keys "0", "1" and "2", as both ends belong to it.
    nlohmann::json animations = nlohmann::json::object();
    for (const auto& tag : atlas["meta"]["frameTags"]) {
        nlohmann::json keys = nlohmann::json::array();
        for (int i = tag["from"]; i <= tag["to"]; ++i) keys.push_back(std::to_string(i));
        animations[tag["name"].get<std::string>()] = keys;
    }
    EXPECT_EQ(anim["animations"], animations);
}

// A name that a frame brings itself is never given to another. In SuffixTakenByAFrame the second a
// cannot become a#2, because the third frame is called that, and takes a#3; this needs all the
// names to be known before the first suffix is chosen. In SuffixTakenPastTheNextOne the free a#2
// is used first and the last frame then passes over a#3 to a#4.
INSTANTIATE_TEST_SUITE_P(
    Cases, SheetFrameNames,
    ::testing::Values(
        RepeatCase{"AllDifferent", {{0, "a"}, {0, "b"}, {1, "c"}}, {"a", "b", "c"}},
        RepeatCase{"AgainInTheSameGroup", {{0, "a"}, {0, "b"}, {0, "a"}, {0, "a"}}, {"a", "b", "a#2", "a#3"}},
        RepeatCase{"AgainInAnotherGroup", {{0, "a"}, {0, "b"}, {1, "b"}, {1, "a"}}, {"a", "b", "b#2", "a#2"}},
        RepeatCase{"SuffixTakenByAFrame", {{0, "a"}, {1, "a"}, {1, "a#2"}}, {"a", "a#3", "a#2"}},
        RepeatCase{"SuffixTakenPastTheNextOne", {{0, "a"}, {0, "a"}, {0, "a#3"}, {0, "a"}}, {"a", "a#2", "a#3", "a#4"}},
        RepeatCase{"EmptyNameAgain", {{0, ""}, {2, ""}}, {"", "#2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The name is the image's without its extension, then a slash and the group. An image name is
// converted from Windows-1252, but when the last field is set it is taken instead of the image
// name, and as UTF-8 already: converting it again would double its accented letters.
TEST(SheetJson, NamesAnimationsBySpriteAndGroup) {
    EXPECT_EQ(SheetAnimationName(TSheetMeta{"Tovrel", "1", "walker.png", std::nullopt}, 3), "walker/3");
    EXPECT_EQ(SheetAnimationName(TSheetMeta{"Tovrel", "1", "caf\xe9.png", std::nullopt}, 0), "caf\xC3\xA9/0");
    EXPECT_EQ(SheetAnimationName(TSheetMeta{"Tovrel", "1", "x", std::string("\xC3\xA9t\xC3\xA9.png")}, 12),
              "\xC3\xA9t\xC3\xA9/12");
}

TEST(SpriteSheet, RefusesSheetsAboveThePixelLimitAndStaysAsItWas) {
    TSpriteSheet sheet;
    // One row of 8192 x 1 is far below the limit. The tall frame opens a second row at y 1 + 1 =
    // 2, giving 8192 x 8194 = 67125248 pixels against the 67108864 allowed, though either frame
    // would fit alone.
    const In wide{0, 8192, 1, 0, 0, 8192, 1};
    const In tall{1, 1, 8192, 0, 0, 1, 8192};  // 8192 x 8194 > 2^26
    sheet.AddFrame("wide", wide.group, Header(wide), FullFrame(0, wide));
    // Calls that fail must leave no trace: the frame count, the size and the row under way are all
    // checked after it.
    EXPECT_THROW(sheet.AddFrame("tall", tall.group, Header(tall), FullFrame(1, tall)), EOutOfMemory);
    EXPECT_EQ(sheet.Frames().size(), 1u);
    EXPECT_EQ(sheet.Width(), 8192);
    EXPECT_EQ(sheet.Height(), 1);
    // A frame that fits still goes on the row it would have opened.
    const In small{1, 4, 4, 0, 0, 4, 4};
    sheet.AddFrame("small", small.group, Header(small), FullFrame(2, small));
    EXPECT_EQ(sheet.Frames().back().Y, 2);
}

// The sheet is indexed whenever its colours leave an index for the gaps,
// and always decodes to the RGBA picture: with the palette's own transparent
// black, with an unused index made transparent black, and as RGBA when the
// frames use every index and none is transparent black.
TEST(SpriteSheet, IsIndexedWhenAnIndexCanFillTheGaps) {
    // Each case gives the palette entry to clear, the frame width that decides which indices are
    // used, and the PNG colour type and filling index that must follow.
    struct Case {
        const char* name;
        int clearIndex;       // made transparent black in the palette, -1 for none
        int32_t frameWidth;   // 16 x 16 frames use all 256 indices
        uint8_t colourType;
        int gap;              // the index that fills the gaps, -1 for RGBA
    };
    // Width 8 uses the first eight of each sixteen indices, so the lowest unused one is 8. Width
    // 16 uses all 256: with entry 200 cleared that entry fills the gaps although the frame draws
    // it too, and with none cleared only RGBA, colour type 6, is left.
    for (const Case& c : {Case{"OwnTransparentBlack", 200, 16, 3, 200},
                          Case{"UnusedIndex", -1, 8, 3, 8},
                          Case{"EveryIndexUsed", -1, 16, 6, -1}}) {
        SCOPED_TRACE(c.name);
        TPngPalette palette = Colours();
        if (c.clearIndex >= 0) {
            palette.Colours[static_cast<size_t>(c.clearIndex)] = TPngColour{};
            palette.Alpha[static_cast<size_t>(c.clearIndex)] = 0;
        }
        TSpriteSheet sheet;
        TBitmap frame = MakeBitmap(TPixelFormat::pf8bit, c.frameWidth, 16);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < c.frameWidth; ++x) frame.ScanLine(y)[x] = static_cast<uint8_t>(y * 16 + x);
        const In in{0, c.frameWidth, 16, 0, 0, c.frameWidth, 16};
        sheet.AddFrame("a", 0, Header(in), frame);
        // Only a 3 x 4 part of the frame goes on the second row, under a first row at least 8
        // wide, so the sheet is sure to have gaps to fill.
        sheet.AddFrame("b", 1, Header({0, c.frameWidth, 16, 1, 2, 3, 4}), frame);  // gaps beside it
        const std::optional<TSheetColours> colours = sheet.IndexedColours(palette);
        // Without a value the sheet must fall back to RGBA, so the answer has to agree with the
        // case before it is opened.
        ASSERT_EQ(colours.has_value(), c.gap >= 0);
        if (colours) {
            EXPECT_EQ(colours->Gap, c.gap);
            // The palette returned may differ from the one given in the filling entry alone; when
            // that entry was transparent black already, the two are equal.
            TPngPalette expected = palette;
            expected.Colours[static_cast<size_t>(c.gap)] = TPngColour{};
            expected.Alpha[static_cast<size_t>(c.gap)] = 0;
            EXPECT_TRUE(colours->Palette.Colours == expected.Colours && colours->Palette.Alpha == expected.Alpha);
        }
        if (!testing::kHaveSpng) continue;
        const auto decoded = testing::DecodeWithSpng(sheet.EncodePng(palette));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->colourType, c.colourType);
        // Whatever colour type was chosen, the decoded picture has to be the same as the one
        // rendered directly.
        EXPECT_EQ(decoded->rgba, sheet.RenderRgba(palette));
    }
}

// A 24-bit frame holds colours and not palette indices, so it is refused, and the refusal must
// leave the sheet empty.
TEST(SpriteSheet, TakesOnlyEightBitFrames) {
    TSpriteSheet sheet;
    const TBitmap bitmap = MakeBitmap(TPixelFormat::pf24bit, 2, 2);
    EXPECT_THROW(sheet.AddFrame("x", 0, TDefFrameHeader{}, bitmap), EInvalidGraphicOperation);
    EXPECT_TRUE(sheet.Frames().empty());
}

// The whole way: a written sprite, every frame drawn as the export draws it,
// the sheet's PNG decoded by libspng, every frame placed back by the JSON.
TEST(SpriteSheet, FramesPlacedBackByTheJsonGiveTheirBmpPictures) {
    // The run holds the sheet's PNG and JSON together with the frame names and expected pictures,
    // so both ways of drawing a frame start from one sprite.
    const testing::SheetRun run = testing::MakeSheetRun(testing::SheetSprite());
    const nlohmann::json json = nlohmann::json::parse(run.json);
    ASSERT_EQ(json["frames"].size(), run.names.size());
    // Frame 6 lists walk01.pcx again, so it is named walk01.pcx#2.
    for (size_t i = 0; i < run.names.size(); ++i)
        EXPECT_EQ(json["frames"][i]["filename"], Cp1252ToUtf8(run.names[i]) + (i == 6 ? "#2" : ""));
    // The groups are 0, 1 and 2 with three, three and two frames; the From and To values count
    // through the whole sheet and do not start again in each group.
    EXPECT_EQ(json["meta"]["frameTags"],
              nlohmann::json::parse(R"([{"name":"sprite/0","from":0,"to":2,"direction":"forward"},
                                        {"name":"sprite/1","from":3,"to":5,"direction":"forward"},
                                        {"name":"sprite/2","from":6,"to":7,"direction":"forward"}])"));

    // This reads the PNG's chunks without libspng, so the file's structure is checked even where
    // the rest of the test is skipped.
    const auto chunks = testing::ReadPngChunks(run.png);
    ASSERT_FALSE(chunks.empty());
    if (!testing::kHaveSpng) GTEST_SKIP() << "libspng not installed: the Qt tests place the frames back";
    const auto decoded = testing::DecodeWithSpng(run.png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->colourType, 3);  // the sprite's colours have a transparent black
    // Each frame is cut out of the sheet at its frame rectangle and laid at its spriteSourceSize
    // on an empty picture of its sourceSize. A wrong number in any of the three makes the result
    // differ.
    const auto placed = testing::PlaceBack(decoded->rgba, static_cast<int32_t>(decoded->width),
                                           static_cast<int32_t>(decoded->height), json);
    ASSERT_EQ(placed.size(), run.expected.size());
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_TRUE(placed[i] == run.expected[i]) << "frame " << i;
}

}  // namespace
}  // namespace tovrel
