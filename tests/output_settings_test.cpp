// The output settings end to end: keys "format" and "sheets" of Tovrel.ini
// and the options --format and --sheets of the built tovrel-cli, which
// override them, seen in the files a sprite job writes (or the configuration
// error and its explanation).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/game_support.h"
#include "support/jobs_support.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodwriter.h"

#ifdef TOVREL_CLI_PATH

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using Strings = std::vector<std::string>;

// One row of the table below: the ini lines and option words that go in, and the exit status,
// output, error text and file tree that must come out. The fixture lays out a small game folder,
// the test body runs the job once and compares each part. An error row lists no files, so it also
// shows that the refused run wrote nothing below the root.
struct OutputCase {
    const char* name;
    // Each line brings its own "\r\n"; an empty string leaves the keys out, so the row shows the
    // defaults.
    std::string keys;   // lines added to the options section
    Strings args;       // before the entry
    int status;
    // The empty string stands for a run that prints nothing to standard output, as the rows with
    // status 2 expect.
    std::string lastLine;
    std::string errorLine;  // standard error starts with it; "" for empty
    // Compared as a whole and in order with the tree found, so a missing, extra or misplaced name
    // fails the row.
    Strings files;          // below the output root
    // GoogleTest finds this by argument lookup and prints the row's name in place of the raw bytes
    // of the struct.
    friend void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }
};

class OutputSettings : public ::testing::TestWithParam<OutputCase> {
protected:
    void SetUp() override {
        writers::DefSprite sprite;
        sprite.Palette = writers::TestPalette();
        writers::DefFrame frame;
        frame.Name = "a0.pcx";
        frame.FullWidth = frame.Width = 4;
        frame.FullHeight = frame.Height = 3;
        frame.Pixels = tt::TestPicture(4, 3, 1);
        sprite.Groups.push_back({0, {frame}});
        // These names make up the expected paths: h3sprite.lod, a.def and a0.pcx come out as
        // h3sprite/a/a0 with the extension of the chosen format.
        writers::WriteLod(dir / "run/game/data/h3sprite.lod", {{"a.def", writers::WriteDef(sprite), false}});
        tt::WriteFileText(dir / "run/objects.txt", "0\r\n");
        tt::WriteFileText(dir / "scratch/.keep", "");
    }
    // GoogleTest builds a new fixture for every row, so no row sees files that another one wrote.
    tt::TempDir dir;
};

TEST_P(OutputSettings, WritesWhatTheKeysAndOptionsSay) {
    const OutputCase& c = GetParam();
    const tt::ShellRun r = tt::RunSpriteArchiveJob(dir, c.keys, c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const Strings out = tt::TextLines(r.out);
    // back() on an empty vector is undefined, hence the test for empty first.
    EXPECT_EQ(out.empty() ? "" : out.back(), c.lastLine);
    if (c.errorLine.empty()) {
        // A row without an error text demands silence, so a mere warning fails it too.
        EXPECT_EQ(r.err, "");
    } else {
        // With 0 as its start position rfind can match only at the beginning, so a result of 0
        // means that the text starts with errorLine.
        EXPECT_EQ(r.err.rfind(c.errorLine, 0), 0u) << r.err;
        // A refused option (status 2) gives two lines, a configuration error one. The count also
        // limits what may follow when a row spells out only the start of the message, as
        // AlphaInvalid does.
        EXPECT_EQ(tt::TextLines(r.err).size(), c.status == 2 ? 2u : 1u) << r.err;
    }
    // A refused run may not have made the root folder; a missing folder then counts as an empty
    // list.
    EXPECT_EQ(tt::PathExists(dir / "root") ? tt::ListTree(dir / "root") : Strings{}, c.files);
    // Each file is what its name says.
    for (const std::string& f : c.files) {
        const std::vector<uint8_t> bytes = tt::ReadFileBytes(dir / "root/" + f);
        ASSERT_GE(bytes.size(), 4u) << f;
        // The extension picks the opening bytes to look for, which catches a picture written in
        // one format under the other's name. A name with none of the three extensions is taken as
        // JSON and must open with a brace.
        const std::string start = f.ends_with(".bmp")    ? "BM"
                                  : f.ends_with(".png")  ? "\x89PNG"
                                  : f.ends_with(".html") ? "<!DOCTYPE html>"
                                                         : "{";
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start.size())), start) << f;
    }
}

const Strings kBmp{"h3sprite/a/a0.bmp"};
const Strings kPng{"h3sprite/a/a0.png"};
// Names stand in byte order, where "." (0x2E) comes before "/" (0x2F): a.png precedes a/a0.png.
const Strings kPngAndSheet{"h3sprite/a.anim.json", "h3sprite/a.json", "h3sprite/a.png", "h3sprite/a/a0.png"};
// The key "format" governs the single frames only; the sheet's picture is a PNG here as well.
const Strings kBmpAndSheet{"h3sprite/a.anim.json", "h3sprite/a.json", "h3sprite/a.png", "h3sprite/a/a0.bmp"};
// The gallery's two files lie at the output root, not in the archive's folder.
const Strings kBmpAndGallery{"gallery.json", "h3sprite/a/a0.bmp", "index.html"};
const std::string kDone = "Tovrel - done !";
const std::string kConfigError = "Tovrel - config error!";

// Row names become part of the test names, so they must be unique and hold only letters, digits or
// underscores. An option wins over a valid key, but an invalid key still ends the run with 3 even
// when the option is given. The words in args stand before the entry, so a lone --format takes the
// entry's name as its value and ends with 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputSettings,
    ::testing::Values(
        OutputCase{"NoKeys", "", {}, 0, kDone, "", kBmp},
        OutputCase{"FormatBmp", "format=bmp\r\n", {}, 0, kDone, "", kBmp},
        OutputCase{"FormatEmpty", "format=\r\n", {}, 0, kDone, "", kBmp},
        OutputCase{"FormatPng", "format=png\r\n", {}, 0, kDone, "", kPng},
        OutputCase{"FormatInCapitals", "format=PNG\r\n", {}, 0, kDone, "", kPng},
        OutputCase{"FormatBlanksAroundTheValue", "format =  png \r\n", {}, 0, kDone, "", kPng},
        OutputCase{"SheetsZero", "format=png\r\nsheets=0\r\n", {}, 0, kDone, "", kPng},
        OutputCase{"SheetsOne", "format=png\r\nsheets=1\r\n", {}, 0, kDone, "", kPngAndSheet},
        OutputCase{"SheetsWithBmpFrames", "sheets=1\r\n", {}, 0, kDone, "", kBmpAndSheet},
        OutputCase{"GalleryZero", "gallery=0\r\n", {}, 0, kDone, "", kBmp},
        OutputCase{"GalleryEmpty", "gallery=\r\n", {}, 0, kDone, "", kBmp},
        OutputCase{"GalleryOne", "gallery=1\r\n", {}, 0, kDone, "", kBmpAndGallery},
        OutputCase{"GalleryInvalid", "gallery=yes\r\n", {}, 3, kConfigError,
                   "tovrel-cli: key \"gallery\" in Tovrel.ini is \"yes\", expected 0 or 1\n", {}},
        OutputCase{"GalleryTwo", "gallery=2\r\n", {}, 3, kConfigError,
                   "tovrel-cli: key \"gallery\" in Tovrel.ini is \"2\", expected 0 or 1\n", {}},
        OutputCase{"OptionGallery", "", {"--gallery"}, 0, kDone, "", kBmpAndGallery},
        OutputCase{"OptionGalleryOverridesIniZero", "gallery=0\r\n", {"--gallery"}, 0, kDone, "", kBmpAndGallery},
        OutputCase{"OptionGalleryDoesNotMendAnInvalidKey", "gallery=yes\r\n", {"--gallery"}, 3, kConfigError,
                   "tovrel-cli: key \"gallery\" in Tovrel.ini is \"yes\"", {}},
        OutputCase{"FormatInvalid", "format=gif\r\n", {}, 3, kConfigError,
                   "tovrel-cli: key \"format\" in Tovrel.ini is \"gif\", expected bmp or png\n", {}},
        OutputCase{"FormatWithExtension", "format=.png\r\n", {}, 3, kConfigError,
                   "tovrel-cli: key \"format\" in Tovrel.ini is \".png\", expected bmp or png\n", {}},
        OutputCase{"SheetsInvalid", "sheets=yes\r\n", {}, 3, kConfigError,
                   "tovrel-cli: key \"sheets\" in Tovrel.ini is \"yes\", expected 0 or 1\n", {}},
        OutputCase{"SheetsTwo", "sheets=2\r\n", {}, 3, kConfigError,
                   "tovrel-cli: key \"sheets\" in Tovrel.ini is \"2\", expected 0 or 1\n", {}},
        OutputCase{"AlphaInvalid", "alpha=0,64\r\n", {}, 3, kConfigError,
                   "tovrel-cli: key \"alpha\" in Tovrel.ini: 2 values, expected 8", {}},
        OutputCase{"OptionPngOverridesIniBmp", "format=bmp\r\n", {"--format", "png"}, 0, kDone, "", kPng},
        OutputCase{"OptionBmpOverridesIniPng", "format=png\r\n", {"--format=bmp"}, 0, kDone, "", kBmp},
        OutputCase{"OptionSheetsOverridesIniZero", "format=png\r\nsheets=0\r\n", {"--sheets"}, 0, kDone, "",
                   kPngAndSheet},
        OutputCase{"OptionsWithoutKeys", "", {"--format", "png", "--sheets"}, 0, kDone, "", kPngAndSheet},
        OutputCase{"OptionDoesNotMendAnInvalidKey", "format=gif\r\n", {"--format", "png"}, 3, kConfigError,
                   "tovrel-cli: key \"format\" in Tovrel.ini is \"gif\"", {}},
        OutputCase{"OptionInvalid", "", {"--format", "gif"}, 2, "",
                   "tovrel-cli: option '--format' needs bmp or png, not 'gif'\n", {}},
        // In any letter case, as the key takes it.
        OutputCase{"OptionInCapitals", "", {"--format", "PNG"}, 0, kDone, "", kPng},
        OutputCase{"OptionInMixedCaseOverridesIniPng", "format=png\r\n", {"--format=Bmp"}, 0, kDone, "", kBmp},
        OutputCase{"OptionTakesTheNextWord", "", {"--format"}, 2, "",
                   "tovrel-cli: option '--format' needs bmp or png, not 'WholeH3spritelod'\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A sheet's JSON names its picture as the file system shows it, whatever
// letters beyond ASCII the sprite's name holds (Windows-1252 bytes "\xE9t\xE9").
TEST(SheetImageName, NamesThePictureWrittenBesideIt) {
    tt::TempDir dir;
    writers::DefSprite sprite;
    sprite.Palette = writers::TestPalette();
    writers::DefFrame frame;
    frame.Name = "f0.pcx";
    frame.FullWidth = frame.Width = 2;
    frame.FullHeight = frame.Height = 2;
    frame.Pixels = tt::TestPicture(2, 2, 1);
    sprite.Groups.push_back({0, {frame}});
    // A hex escape runs on as long as hex digits follow; "t" and "x" are none, so each \xE9 stays
    // a single byte.
    writers::WriteLod(dir / "run/game/data/h3sprite.lod", {{"\xE9t\xE9x.def", writers::WriteDef(sprite), false}});
    tt::WriteFileText(dir / "run/objects.txt", "0\r\n");
    tt::WriteFileText(dir / "scratch/.keep", "");
    // h3path is relative to the run folder and leads to the archive written above under game/data.
    // sheets=1 is needed for the JSON files that the test reads.
    tt::WriteFileText(dir / "run/Tovrel.ini", "[options]\r\nh3path=game\r\nspritelod=h3sprite.lod\r\n"
                                              "objectslist=objects.txt\r\nformat=png\r\nsheets=1\r\n");
    const tt::ShellRun r = tt::RunCli(dir / "run", {"--quiet", "--root", dir / "root", "WholeH3spritelod"},
                                      dir / "scratch/");
    // Stops here on failure, since directory_iterator throws when the folder was not made.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::filesystem::path folder = std::filesystem::path(dir / "root") / "h3sprite";
    std::vector<std::filesystem::path> sheets;
    // The sheets are found by extension, not by a spelled name, so the search does not depend on
    // how the letters are encoded on disk. extension() gives only the last part, so
    // SPRITE.anim.json matches too.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".json") sheets.push_back(entry.path());
    // Without this count the loop below would pass with no sheet at all.
    ASSERT_EQ(sheets.size(), 2u);  // SPRITE.json and SPRITE.anim.json, both naming the picture
    for (const std::filesystem::path& sheet : sheets) {
        std::ifstream file(sheet, std::ios::binary);  // the path as the system names it
        ASSERT_TRUE(file) << sheet;
        // Malformed text makes parse throw, which GoogleTest reports as a failure.
        const nlohmann::json json = nlohmann::json::parse(file);
        const std::string image = json["meta"]["image"];
        // Worked out for 0xE9: the top two bits give 0xC0 + 3 = 0xC3, the low six give 0x80 + 0x29
        // = 0xA9.
        EXPECT_EQ(image, "\xC3\xA9t\xC3\xA9x.png");  // UTF-8 of the Windows-1252 letters
        // A path built from char8_t text is read as UTF-8 on every platform. From a plain
        // std::string Windows would read the bytes in its own code page and look for another name.
        const std::u8string text(image.begin(), image.end());
        // The name is resolved against the sheets' own folder, so it must be that of a real file
        // beside them; an empty name would lead to the folder itself and fail.
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / std::filesystem::path(text))) << image;
    }
}

}  // namespace
}  // namespace tovrel

#endif  // TOVREL_CLI_PATH
