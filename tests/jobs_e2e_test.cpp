// The three export jobs end to end: installations built with the writers in
// a scratch folder, the jobs run over them, and the output trees, the BMP
// files' pixels, the captions and the errors checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/objectlists.h"
#include "app/programstate.h"
#include "common/exceptions.h"
#include "jobs/exportjobs.h"
#include "support/jobs_support.h"
#include "support/process.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using writers::LodWriterEntry;
using Strings = std::vector<std::string>;

struct FrameSpec {
    std::string name;
    int32_t encoding = 1;
    int32_t fullW = 8, fullH = 6, w = 8, h = 6, left = 0, top = 0;
    int seed = 0;
};

writers::DefFrame MakeFrame(const FrameSpec& s) {
    writers::DefFrame f;
    f.Name = s.name;
    f.Encoding = s.encoding;
    f.FullWidth = s.fullW;
    f.FullHeight = s.fullH;
    f.Width = s.w;
    f.Height = s.h;
    f.LeftMargin = s.left;
    f.TopMargin = s.top;
    f.Pixels = tt::TestPicture(s.w, s.h, s.seed);
    return f;
}

std::vector<uint8_t> Sprite(const std::vector<FrameSpec>& frames) {
    writers::DefSprite sprite;
    sprite.Palette = writers::TestPalette();
    writers::DefGroup group;
    for (const FrameSpec& s : frames) {
        group.Frames.push_back(MakeFrame(s));
        sprite.Width = s.fullW;
        sprite.Height = s.fullH;
    }
    sprite.Groups.push_back(group);
    return writers::WriteDef(sprite);
}

// A sprite with one ordinary frame named after it.
// Empty entries that no job selects, named e00000.txt and up.
std::vector<LodWriterEntry> FillerEntries(int count) {
    std::vector<LodWriterEntry> entries;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "e%05d.txt", i);
        entries.push_back({name, {}, false});
    }
    return entries;
}

std::vector<uint8_t> OneFrameSprite(const std::string& frameName, int seed = 0) {
    return Sprite({{frameName, 1, 8, 6, 8, 6, 0, 0, seed}});
}

// The BMP a frame must give: 8 bits, the sprite's full size and palette,
// index 0 around the frame's picture.
void ExpectFrameBmp(const std::string& path, const FrameSpec& s) {
    SCOPED_TRACE(path);
    const tt::DecodedBmp bmp = tt::ReadBmp(path);
    ASSERT_EQ(bmp.bitsPerPixel, 8);
    ASSERT_EQ(bmp.width, s.fullW);
    ASSERT_EQ(bmp.height, s.fullH);
    const auto palette = writers::TestPalette();
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(bmp.palette[i], (std::array<uint8_t, 3>{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]}));
    const std::vector<uint8_t> picture = tt::TestPicture(s.w, s.h, s.seed);
    for (int32_t y = 0; y < s.fullH; ++y)
        for (int32_t x = 0; x < s.fullW; ++x) {
            const bool inside = x >= s.left && x < s.left + s.w && y >= s.top && y < s.top + s.h;
            const uint8_t expected = inside ? picture[static_cast<size_t>((y - s.top) * s.w + (x - s.left))] : 0;
            ASSERT_EQ(bmp.rows[static_cast<size_t>(y)][static_cast<size_t>(x)], expected) << x << "," << y;
        }
}

std::vector<uint8_t> Image8(int32_t w, int32_t h, int seed) {
    const auto palette = writers::TestPalette();
    return writers::LodImage8(w, h, tt::TestPicture(w, h, seed), palette);
}

std::vector<uint8_t> Bgr(int32_t w, int32_t h, int seed) { return tt::TestPicture(3 * w, h, seed); }

std::vector<uint8_t> Image24(int32_t w, int32_t h, int seed) { return writers::LodImage24(w, h, Bgr(w, h, seed)); }

void ExpectImage8(const std::string& path, int32_t w, int32_t h, int seed) {
    SCOPED_TRACE(path);
    const tt::DecodedBmp bmp = tt::ReadBmp(path);
    ASSERT_EQ(bmp.bitsPerPixel, 8);
    ASSERT_EQ(bmp.width, w);
    ASSERT_EQ(bmp.height, h);
    const auto palette = writers::TestPalette();
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(bmp.palette[i], (std::array<uint8_t, 3>{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]}));
    const std::vector<uint8_t> picture = tt::TestPicture(w, h, seed);
    for (int32_t y = 0; y < h; ++y)
        EXPECT_EQ(bmp.rows[static_cast<size_t>(y)],
                  std::vector<uint8_t>(picture.begin() + y * w, picture.begin() + (y + 1) * w));
}

void ExpectImage24(const std::string& path, int32_t w, int32_t h, int seed) {
    SCOPED_TRACE(path);
    const tt::DecodedBmp bmp = tt::ReadBmp(path);
    ASSERT_EQ(bmp.bitsPerPixel, 24);
    ASSERT_EQ(bmp.width, w);
    ASSERT_EQ(bmp.height, h);
    const std::vector<uint8_t> bgr = Bgr(w, h, seed);
    for (int32_t y = 0; y < h; ++y)
        EXPECT_EQ(bmp.rows[static_cast<size_t>(y)],
                  std::vector<uint8_t>(bgr.begin() + y * 3 * w, bgr.begin() + (y + 1) * 3 * w));
}

class JobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        out = dir / "out/";
        tt::PointAtInstallation(state, dir / "");
    }

    void WriteSprites(std::vector<LodWriterEntry> entries) {
        writers::WriteLod(dir / "game/data/h3sprite.lod", std::move(entries));
    }
    void WriteImages(std::vector<LodWriterEntry> entries) {
        writers::WriteLod(dir / "game/data/h3bitmap.lod", std::move(entries));
    }
    uint16_t AddList(const std::string& name, const std::string& text) {
        tt::WriteFileText(dir / "lists/" + name, text);
        state.ListFileNames.push_back(name);
        return static_cast<uint16_t>(state.ListFileNames.size() - 1);
    }
    // Files below the output root, "/"-separated, sorted.
    Strings Output() const { return tt::PathExists(out) ? tt::ListTree(out) : Strings{}; }
    // Nothing was written beside the inputs but below the output root.
    void ExpectNothingOutsideRoot() const {
        for (const std::string& p : tt::ListEverything(dir.Path()))
            EXPECT_TRUE(p.starts_with("out/") || p.starts_with("game/") || p.starts_with("lists/"))
                << "written outside the root: " << p;
    }
    void MapObject(const std::string& name, uint8_t type) {
        TMapObject object;
        object.Name = name;
        object.TypeNo = type;
        state.MapObjects.push_back(object);
        state.ObjectsCount = static_cast<uint16_t>(state.MapObjects.size());
    }

    tt::TempDir dir;
    std::string out;
    ProgramState state;
    tt::RecordingFrontEnd frontEnd;
};

// A front end whose progress display runs out of memory: a foreign exception
// inside the run.
class OutOfMemoryFrontEnd : public tt::RecordingFrontEnd {
public:
    void ShowProgress(const std::string&) override { throw std::bad_alloc(); }
};

// ---------------------------------------------------------------- sprites

TEST_F(JobsTest, WholeSpriteArchiveExportsEveryDefEntryInEveryEncoding) {
    const std::vector<FrameSpec> a = {{"a0.pcx", 0, 8, 6, 8, 6, 0, 0, 1}, {"a1.pcx", 1, 10, 7, 4, 3, 5, 2, 2}};
    const std::vector<FrameSpec> b = {{"b0.pcx", 2, 9, 5, 6, 4, 1, 1, 3}, {"b1.pcx", 3, 40, 4, 32, 3, 4, 1, 4}};
    WriteSprites({{"a.def", Sprite(a), false},
                  {"B.DEF", Sprite(b), true},
                  {"c.Def", OneFrameSprite("c.pcx"), false},   // mixed case: not a sprite here
                  {"d.pcx", OneFrameSprite("d.pcx"), false},
                  {"e.txt", {1, 2, 3}, true},
                  {"empty.def", Sprite({}), false},            // no frames: no folder
                  {"twice.def", Sprite({{"same.pcx", 1, 8, 6, 8, 6, 0, 0, 5}, {"same.bmp", 0, 8, 6, 8, 6, 0, 0, 6}}),
                   true}});
    ExportSpriteLod(state, frontEnd, WholeSpriteArchive);

    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    EXPECT_EQ(Output(), (Strings{"h3sprite/B/b0.bmp", "h3sprite/B/b1.bmp", "h3sprite/a/a0.bmp", "h3sprite/a/a1.bmp",
                                 "h3sprite/twice/same.bmp"}));
    for (const FrameSpec& s : a) ExpectFrameBmp(out + "h3sprite/a/" + s.name.substr(0, 2) + ".bmp", s);
    for (const FrameSpec& s : b) ExpectFrameBmp(out + "h3sprite/B/" + s.name.substr(0, 2) + ".bmp", s);
    // Two frames of one name: the later one stays.
    ExpectFrameBmp(out + "h3sprite/twice/same.bmp", {"same.bmp", 0, 8, 6, 8, 6, 0, 0, 6});
    EXPECT_EQ(frontEnd.progress.size(), 4u);  // one line per selected sprite
}

TEST_F(JobsTest, SpriteListCutsEachLineAndLooksTheNameUp) {
    WriteSprites({{"avwattak.def", OneFrameSprite("att.pcx", 1), false},
                  {"b.def", OneFrameSprite("bb.pcx", 2), true},
                  {"undef", OneFrameSprite("u.pcx", 3), false},
                  {"undefined.def", OneFrameSprite("v.pcx", 4), false},
                  {"f1.txt", {}, false},  // entries enough for every line to be read
                  {"f2.txt", {}, false},
                  {"f3.txt", {}, false}});
    const uint16_t list = AddList("mine.sll",
                                  "avwattak.def and some words\r\n"
                                  "  avwattak.def\r\n"       // blanks belong to the name: not found
                                  "\r\n"                     // names nothing
                                  "nothing here\n"
                                  "B.DeF\n"                  // found without regard to case, spelled as listed
                                  "undefined.def\n"          // cut after the first d, e, f: "undef"
                                  "avwattak.def");
    ExportSpriteLod(state, frontEnd, list);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    EXPECT_EQ(Output(), (Strings{"mine/B/bb.bmp", "mine/avwattak/att.bmp", "mine/u/u.bmp"}));
    ExpectFrameBmp(out + "mine/B/bb.bmp", {"bb.pcx", 1, 8, 6, 8, 6, 0, 0, 2});
    EXPECT_EQ(frontEnd.progress.size(), 4u);  // avwattak twice, B, undef
}

TEST_F(JobsTest, SpriteListIsReadUpToLineNPlusOne) {
    WriteSprites({{"a.def", OneFrameSprite("a.pcx"), false}, {"b.def", OneFrameSprite("b.pcx"), false}});
    // N = 2: three lines are read; the fourth, the only one that names a sprite, is not.
    ExportSpriteLod(state, frontEnd, AddList("l.sll", "x\ny\nz\na.def\n"));
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    EXPECT_EQ(Output(), Strings{});
}

TEST_F(JobsTest, ASecondRunWritesTheSameFilesAgain) {
    WriteSprites({{"a.def", OneFrameSprite("a.pcx", 9), false}});
    ExportSpriteLod(state, frontEnd, WholeSpriteArchive);
    tt::WriteFileText(out + "h3sprite/a/a.bmp", "stale");
    ExportSpriteLod(state, frontEnd, WholeSpriteArchive);
    EXPECT_EQ(frontEnd.captions, (Strings{"Tovrel - done !", "Tovrel - done !"}));
    ExpectFrameBmp(out + "h3sprite/a/a.bmp", {"a.pcx", 1, 8, 6, 8, 6, 0, 0, 9});
}

// Output names that differ only in letter case. An existing file or folder is
// found in any case when the exact spelling is missing, so the later output
// replaces the earlier one under the earlier one's spelling, and a sprite
// whose name differs only in case writes into the first one's folder.
struct CollisionCase {
    std::string name;
    std::vector<std::pair<std::string, Strings>> sprites;  // entry name, frame names
    Strings everything;                                    // below the output root, folders included
    std::vector<std::pair<std::string, int>> files;        // each file and the frame it holds (1 = the first)
};

void PrintTo(const CollisionCase& c, std::ostream* os) { *os << c.name; }

class OutputNameCollisions : public JobsTest, public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(OutputNameCollisions, TheLaterOutputReplacesTheEarlierUnderItsName) {
    const CollisionCase& c = GetParam();
    std::vector<LodWriterEntry> entries;
    int seed = 0;
    for (const auto& [entry, frames] : c.sprites) {
        std::vector<FrameSpec> frameSpecs;
        for (const std::string& frame : frames) frameSpecs.push_back({frame, 1, 8, 6, 8, 6, 0, 0, ++seed});
        entries.push_back({entry, Sprite(frameSpecs), false});
    }
    WriteSprites(std::move(entries));
    EXPECT_EQ(ExportSpriteLod(state, frontEnd, WholeSpriteArchive), JobOutcome::Done);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    EXPECT_EQ(tt::ListEverything(out), c.everything);
    for (const auto& [file, frame] : c.files) ExpectFrameBmp(out + file, {"", 1, 8, 6, 8, 6, 0, 0, frame});
    ExpectNothingOutsideRoot();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputNameCollisions,
    ::testing::Values(
        CollisionCase{"FrameNamesDifferInCase",
                      {{"a.def", {"Frame.pcx", "FRAME.pcx"}}},
                      {"h3sprite/", "h3sprite/a/", "h3sprite/a/Frame.bmp"},
                      {{"h3sprite/a/Frame.bmp", 2}}},
        CollisionCase{"FrameNamesDifferInCaseAndExtension",
                      {{"a.def", {"abc.pcx", "ABC.bmp"}}},
                      {"h3sprite/", "h3sprite/a/", "h3sprite/a/abc.bmp"},
                      {{"h3sprite/a/abc.bmp", 2}}},
        CollisionCase{"TheLastOfSeveralSpellingsWins",
                      {{"a.def", {"x.pcx", "y.pcx", "X.pcx", "Y.PCX", "x.PCX"}}},
                      {"h3sprite/", "h3sprite/a/", "h3sprite/a/x.bmp", "h3sprite/a/y.bmp"},
                      {{"h3sprite/a/x.bmp", 5}, {"h3sprite/a/y.bmp", 4}}},
        CollisionCase{"SpriteNamesDifferInCase",
                      {{"a.def", {"f.pcx"}}, {"A.DEF", {"F.pcx", "g.pcx"}}},
                      {"h3sprite/", "h3sprite/a/", "h3sprite/a/f.bmp", "h3sprite/a/g.bmp"},
                      {{"h3sprite/a/f.bmp", 2}, {"h3sprite/a/g.bmp", 3}}}),
    [](const auto& info) { return info.param.name; });

// ------------------------------------------------------------ map objects

TEST_F(JobsTest, MapObjectsAreSortedByTypeAndObject) {
    WriteSprites({{"avwattak.def", Sprite({{"f0.pcx", 0, 8, 6, 8, 6, 0, 0, 1}, {"f1.pcx", 3, 33, 4, 32, 2, 1, 1, 2}}),
                   true},
                  {"tree.def", OneFrameSprite("t.pcx", 3), false},
                  {"none.def", Sprite({}), false}});
    state.TypeNames[5] = "Monsters";
    state.TypeNames[7] = "Trees";
    MapObject("AVWATTAK.DEF", 5);
    MapObject("tree.def", 7);
    MapObject("tree.def", 5);   // the same sprite in two type folders
    MapObject("none.def", 7);   // no frames: nothing
    ExportMapObjects(state, frontEnd);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    EXPECT_EQ(Output(), (Strings{"mapobjects/Monsters/AVWATTAK/f0.bmp", "mapobjects/Monsters/AVWATTAK/f1.bmp",
                                 "mapobjects/Monsters/tree/t.bmp", "mapobjects/Trees/tree/t.bmp"}));
    ExpectFrameBmp(out + "mapobjects/Monsters/AVWATTAK/f1.bmp", {"f1.pcx", 3, 33, 4, 32, 2, 1, 1, 2});
    EXPECT_EQ(frontEnd.progress.size(), 4u);
}

TEST_F(JobsTest, MapObjectsWithoutGameFolderOrArchiveShowTheLodError) {
    MapObject("tree.def", 0);
    ExportMapObjects(state, frontEnd);  // no game folder
    tt::WriteFileText(dir / "game/readme.txt", "no data folder");
    ExportMapObjects(state, frontEnd);  // no archive
    EXPECT_EQ(frontEnd.captions, (Strings{"Tovrel - LOD error", "Tovrel - LOD error"}));
    EXPECT_FALSE(tt::PathExists(out));
}

TEST_F(JobsTest, MapObjectsErrorsPassOnAfterTheObjectsBefore) {
    WriteSprites({{"a.def", OneFrameSprite("a.pcx"), false}, {"bad.def", {1, 2, 3}, false}});
    MapObject("a.def", 1);
    MapObject("missing.def", 1);
    MapObject("a.def", 2);
    EXPECT_THROW(ExportMapObjects(state, frontEnd), ELodException);
    EXPECT_EQ(Output(), Strings{"mapobjects/a/a.bmp"});  // empty type names: object folders lie in "mapobjects"
    EXPECT_EQ(frontEnd.captions, Strings{});

    state.MapObjects[1].Name = "bad.def";
    try {
        ExportMapObjects(state, frontEnd);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Def file is invalid");
    }

    // A frame that cannot be saved: the file-creation error.
    state.MapObjects[1].Name = "a.def";
    state.TypeNames[2] = "two";
    tt::WriteFileText(out + "mapobjects/two/a", "a file where the folder must go");
    EXPECT_THROW(ExportMapObjects(state, frontEnd), EFCreateError);

    // Foreign exceptions become the program's own.
    OutOfMemoryFrontEnd fe;
    try {
        ExportMapObjects(state, fe);
        FAIL() << "no error";
    } catch (const EOutOfMemory& e) {
        EXPECT_STREQ(e.what(), "Out of memory");
    }
}

TEST_F(JobsTest, MapObjectsWithCountZeroWriteNothing) {
    WriteSprites({{"a.def", OneFrameSprite("a.pcx"), false}});
    ExportMapObjects(state, frontEnd);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    EXPECT_FALSE(tt::PathExists(out));
}

TEST_F(JobsTest, HostileMapObjectNamesStayBelowTheRoot) {
    WriteSprites({{"../../x.def", OneFrameSprite("../g.pcx"), false}, {"/etc/x.def", OneFrameSprite("..pcx"), false}});
    state.TypeNames[1] = "..";
    state.TypeNames[2] = "../../up";
    MapObject("../../x.def", 1);
    MapObject("/etc/x.def", 2);
    ExportMapObjects(state, frontEnd);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    EXPECT_EQ(Output(), (Strings{"mapobjects/.._.._up/_etc_x/_.bmp", "mapobjects/__/.._.._x/.._g.bmp"}));
    ExpectNothingOutsideRoot();
}

// Object records with an empty name, from the objects list as the program
// reads it: the archive holds no entry of an empty name (not even an entry
// stored under one), so the lookup error ends the run after the objects before.
struct EmptyRecordCase {
    std::string name;
    std::string list;      // the objects list's bytes
    uint16_t extraCount;   // records counted beyond the table the list gives
};

void PrintTo(const EmptyRecordCase& c, std::ostream* os) { *os << c.name; }

class EmptyObjectRecord : public JobsTest, public ::testing::WithParamInterface<EmptyRecordCase> {};

TEST_P(EmptyObjectRecord, EndsTheRunWithTheLookupError) {
    WriteSprites({{"a.def", OneFrameSprite("a.pcx", 1), false},
                  {"b.def", OneFrameSprite("b.pcx", 2), false},
                  {"", OneFrameSprite("e.pcx", 3), false}});
    const ObjectsListContents list = ParseObjectsList(
        std::span(reinterpret_cast<const uint8_t*>(GetParam().list.data()), GetParam().list.size()));
    state.ObjectsCount = static_cast<uint16_t>(list.ObjectsCount + GetParam().extraCount);
    state.MapObjects = list.MapObjects;
    ASSERT_GE(state.ObjectsCount, 2);
    ASSERT_EQ(state.MapObjects[0].Name, "a.def");
    ASSERT_TRUE(state.MapObjects.size() < 2 || state.MapObjects[1].Name.empty());
    state.TypeNames[1] = "T";
    try {
        ExportMapObjects(state, frontEnd);
        ADD_FAILURE() << "no error";
    } catch (const ELodException& e) {
        // Three entries: an empty key sorts after all of them.
        EXPECT_EQ(e.Message(), "List index out of bounds (65532)");
    }
    EXPECT_EQ(tt::ListEverything(out), (Strings{"mapobjects/", "mapobjects/T/", "mapobjects/T/a/",
                                                "mapobjects/T/a/a.bmp"}));
    ExpectFrameBmp(out + "mapobjects/T/a/a.bmp", {"a.pcx", 1, 8, 6, 8, 6, 0, 0, 1});
    EXPECT_EQ(frontEnd.progress.size(), 2u);
    EXPECT_EQ(frontEnd.captions, Strings{});
}

INSTANTIATE_TEST_SUITE_P(
    Records, EmptyObjectRecord,
    ::testing::Values(
        EmptyRecordCase{"EmptyLine", "3\r\na.def x x x x 1\r\n\r\nb.def x x x x 1\r\n", 0},
        EmptyRecordCase{"NoLineForTheRecord", "2\r\na.def x x x x 1\r\n", 0},
        EmptyRecordCase{"OnlyBytesNamesDrop", "2\r\na.def x x x x 1\r\n-!{} x x x x 1\r\n", 0},
        EmptyRecordCase{"LineStartsWithABlank", "2\r\na.def x x x x 1\r\n b.def x x x x 1\r\n", 0},
        EmptyRecordCase{"CountBeyondTheTable", "1\r\na.def x x x x 1\r\n", 1}),
    [](const auto& info) { return info.param.name; });

// ----------------------------------------------------------------- images

TEST_F(JobsTest, WholeBitmapArchiveExportsEveryImageEntry) {
    WriteImages({{"x.pcx", Image8(3, 2, 1), false},
                 {"Y.PCX", Image24(5, 3, 2), true},
                 {"z.PcX", Image8(4, 4, 3), true},
                 {"w.def", {1, 2}, false},
                 {"v.pc", Image8(1, 1, 0), false},
                 {"pcx", Image8(1, 1, 4), false}});  // the name is all extension: ".bmp"
    ExportBitmapLod(state, frontEnd, WholeBitmapArchive);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    EXPECT_EQ(Output(), (Strings{"h3bitmap/.bmp", "h3bitmap/Y.bmp", "h3bitmap/x.bmp", "h3bitmap/z.bmp"}));
    ExpectImage8(out + "h3bitmap/x.bmp", 3, 2, 1);
    ExpectImage24(out + "h3bitmap/Y.bmp", 5, 3, 2);
    ExpectImage8(out + "h3bitmap/z.bmp", 4, 4, 3);
    EXPECT_EQ(frontEnd.progress.size(), 4u);
}

TEST_F(JobsTest, BitmapListCutsEachLineAndLooksTheNameUp) {
    WriteImages({{"x.pcx", Image8(3, 2, 1), false}, {"y.pcx", Image24(2, 2, 2), true}, {"a.txt", {}, false},
                 {"b.txt", {}, false}});
    const uint16_t list = AddList("pics.bll", "x.pcx and words\r\nnothing\n  y.pcx\nY.Pcx\nx.pcx\n");
    ExportBitmapLod(state, frontEnd, list);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    EXPECT_EQ(Output(), (Strings{"pics/Y.bmp", "pics/x.bmp"}));
    ExpectImage24(out + "pics/Y.bmp", 2, 2, 2);
    EXPECT_EQ(frontEnd.progress.size(), 3u);
}

// ------------------------------------------------ both archive jobs alike

// What the tests below need to know of an archive job: its archive, where a
// run writes, what it selects and how it names and checks its output.
struct JobKind {
    std::string name;
    JobOutcome (*run)(const JobSettings&, JobReporter&, uint16_t);
    uint16_t wholeArchive;
    std::string archive;          // below the game's "data" folder
    std::string root;             // the output folder of a whole-archive run
    std::string extension;        // of the entries the job takes, and in capitals
    std::string extensionCaps;
    std::string listExtension;
    std::string lodErrorCaption;
    // An entry the job exports into one file: its stem and, for sprites, the
    // stem of its one frame's name.
    std::vector<uint8_t> (*entry)(const std::string& inner, int seed);
    // That file below the run's folder, from the entry's and the frame's safe stems.
    std::string (*output)(const std::string& entry, const std::string& inner);
    void (*expect)(const std::string& path, const std::string& inner, int seed);
    std::vector<uint8_t> invalid;  // an entry the job refuses
    // Outputs whose folder cannot be made: the archive, the file put where
    // the folder must go, and what is left below the root.
    std::vector<LodWriterEntry> (*unwritable)();
    std::string blocker;
    Strings unwritableOutput;
};

void PrintTo(const JobKind& kind, std::ostream* os) { *os << kind.name; }

JobKind SpriteJob() {
    return {"Sprites", ExportSpriteLod, WholeSpriteArchive, "h3sprite.lod", "h3sprite", ".def", ".DEF", ".sll",
            "Tovrel LOD error",
            [](const std::string& inner, int seed) { return OneFrameSprite(inner + ".pcx", seed); },
            [](const std::string& entry, const std::string& inner) { return entry + "/" + inner + ".bmp"; },
            [](const std::string& path, const std::string& inner, int seed) {
                ExpectFrameBmp(path, {inner + ".pcx", 1, 8, 6, 8, 6, 0, 0, seed});
            },
            std::vector<uint8_t>(100, 7),
            [] {
                return std::vector<LodWriterEntry>{{"a.def", Sprite({{"a0.pcx"}, {"a1.pcx"}}), false},
                                                   {"b.def", OneFrameSprite("b.pcx"), false}};
            },
            "h3sprite/a",  // the sprite's folder: its two frames are not written
            {"h3sprite/a", "h3sprite/b/b.bmp"}};
}

JobKind ImageJob() {
    return {"Images", ExportBitmapLod, WholeBitmapArchive, "h3bitmap.lod", "h3bitmap", ".pcx", ".PCX", ".bll",
            "Tovrel - LOD error",
            [](const std::string&, int seed) { return Image8(3, 2, seed); },
            [](const std::string& entry, const std::string&) { return entry + ".bmp"; },
            [](const std::string& path, const std::string&, int seed) { ExpectImage8(path, 3, 2, seed); },
            writers::LodImageRaw(10, 3, 3),
            [] {
                // b.pcx is no image, but it is skipped before it is extracted.
                return std::vector<LodWriterEntry>{
                    {"a.pcx", Image8(2, 2, 1), false}, {"b.pcx", {}, false}, {"c.def", {}, false}};
            },
            "h3bitmap",  // the folder of every image
            {"h3bitmap"}};
}

class ArchiveJobs : public JobsTest, public ::testing::WithParamInterface<JobKind> {
protected:
    void WriteArchive(std::vector<LodWriterEntry> entries) {
        writers::WriteLod(dir / ("game/data/" + GetParam().archive), std::move(entries));
    }
    // The entry of stem `inner` whose one output is named after it.
    LodWriterEntry Entry(const std::string& inner, int seed, bool compress = false) const {
        return {inner + GetParam().extension, GetParam().entry(inner, seed), compress};
    }
    std::string OutputOf(const std::string& entry, const std::string& inner) const {
        return GetParam().root + "/" + GetParam().output(entry, inner);
    }
};

TEST_P(ArchiveJobs, ArchiveThatCannotBeOpenedEndsWithTheLodError) {
    const JobKind& kind = GetParam();
    for (bool listMode : {false, true}) {
        SCOPED_TRACE(listMode ? "list" : "whole");
        tt::RecordingFrontEnd fe;
        state.ListFileNames = {"missing" + kind.listExtension};  // not even opened
        EXPECT_EQ(kind.run(state, fe, listMode ? 0 : kind.wholeArchive), JobOutcome::Failed);
        EXPECT_EQ(fe.captions, Strings{kind.lodErrorCaption});
        EXPECT_FALSE(tt::PathExists(out));
    }
    // An archive cut inside its index cannot be opened either.
    tt::WriteFileBytes(dir / ("game/data/" + kind.archive), std::vector<uint8_t>(12 + 80, 0xff));
    EXPECT_EQ(kind.run(state, frontEnd, kind.wholeArchive), JobOutcome::Failed);
    EXPECT_EQ(frontEnd.captions, Strings{kind.lodErrorCaption});
}

TEST_P(ArchiveJobs, InvalidEntryStopsTheRunAndKeepsWhatWasWritten) {
    const JobKind& kind = GetParam();
    WriteArchive({Entry("a", 1), {"b" + kind.extension, kind.invalid, false}, Entry("c", 2)});
    EXPECT_EQ(kind.run(state, frontEnd, kind.wholeArchive), JobOutcome::Failed);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - ERROR"});
    EXPECT_EQ(Output(), Strings{OutputOf("a", "a")});

    // The list file vanished after start-up: the open error ends the run.
    tt::RecordingFrontEnd fe;
    state.ListFileNames = {"gone" + kind.listExtension};
    EXPECT_EQ(kind.run(state, fe, 0), JobOutcome::Failed);
    EXPECT_EQ(fe.captions, Strings{"Tovrel - ERROR"});
}

TEST_P(ArchiveJobs, OutputsWhoseFolderCannotBeCreatedAreCounted) {
    const JobKind& kind = GetParam();
    WriteArchive(kind.unwritable());
    tt::WriteFileText(out + kind.blocker, "a file where the folder must go");
    EXPECT_EQ(kind.run(state, frontEnd, kind.wholeArchive), JobOutcome::DoneNotWritten);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done ! (2 not written)"});
    EXPECT_EQ(Output(), kind.unwritableOutput);
}

TEST_P(ArchiveJobs, ForeignExceptionsEndTheRunWithTheErrorCaption) {
    WriteArchive({Entry("a", 1)});
    OutOfMemoryFrontEnd fe;
    JobOutcome outcome = JobOutcome::Done;
    EXPECT_NO_THROW(outcome = GetParam().run(state, fe, GetParam().wholeArchive));
    EXPECT_EQ(outcome, JobOutcome::Failed);
    EXPECT_EQ(fe.captions, Strings{"Tovrel - ERROR"});
}

TEST_P(ArchiveJobs, ArchivesOfMoreThan65536EntriesAreExportedWhole) {
    const JobKind& kind = GetParam();
    std::vector<LodWriterEntry> entries = FillerEntries(65540);
    entries.push_back(Entry("zz", 5, true));  // index 65540
    WriteArchive(std::move(entries));
    EXPECT_EQ(kind.run(state, frontEnd, kind.wholeArchive), JobOutcome::Done);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    EXPECT_EQ(Output(), Strings{OutputOf("zz", "zz")});
    kind.expect(out + OutputOf("zz", "zz"), "zz", 5);

    tt::RecordingFrontEnd fe;
    EXPECT_EQ(kind.run(state, fe, AddList("z" + kind.listExtension, "ZZ" + kind.extensionCaps + "\n")),
              JobOutcome::Done);
    EXPECT_EQ(fe.captions, Strings{"Tovrel - done !"});
    kind.expect(out + "z/" + kind.output("ZZ", "zz"), "zz", 5);  // named as the list spells it
}

TEST_P(ArchiveJobs, HostileNamesStayBelowTheRoot) {
    const JobKind& kind = GetParam();
    struct Hostile {
        std::string entry, inner, safeEntry, safeInner;
    };
    const std::vector<Hostile> names = {
        {"..\\..\\x", "..\\..\\f", ".._.._x", ".._.._f"},
        {"/etc/x", "/tmp/g", "_etc_x", "_tmp_g"},
        {"..", "..", "__", "__"},  // "...def": what is left less the extension is ".."
        {"a/b", "c\td\x01", "a_b", "c_d_"},
    };
    std::vector<LodWriterEntry> entries;
    Strings expected;
    for (const Hostile& n : names) {
        entries.push_back({n.entry + kind.extension, kind.entry(n.inner, 1), false});
        expected.push_back(OutputOf(n.safeEntry, n.safeInner));
    }
    std::sort(expected.begin(), expected.end());
    WriteArchive(std::move(entries));
    EXPECT_EQ(kind.run(state, frontEnd, kind.wholeArchive), JobOutcome::Done);
    EXPECT_EQ(frontEnd.captions, Strings{"Tovrel - done !"});
    EXPECT_EQ(Output(), expected);

    // Lists whose names are made safe too: both go to the folder "_".
    Strings listed = {kind.output(".._.._X", ".._.._f"), kind.output("_etc_x", "_tmp_g")};
    std::sort(listed.begin(), listed.end());
    // Windows holds no file name with a control character.
    Strings listNames = {"." + kind.listExtension};
    if (!tt::kOnWindows) listNames.push_back("\x01" + kind.listExtension);
    for (const std::string& listName : listNames) {
        tt::RecordingFrontEnd fe;
        const uint16_t list = AddList(listName, "..\\..\\X" + kind.extensionCaps + "\n/etc/x" + kind.extension + "\n");
        EXPECT_EQ(kind.run(state, fe, list), JobOutcome::Done);
        EXPECT_EQ(fe.captions, Strings{"Tovrel - done !"});
        EXPECT_EQ(tt::ListTree(out + "_"), listed);
    }
    ExpectNothingOutsideRoot();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveJobs, ::testing::Values(SpriteJob(), ImageJob()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tovrel
