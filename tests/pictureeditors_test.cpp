// Frames edited with real paint tools come back through pack-def exactly: a
// sprite made by the writers is exported with its manifest, one frame is
// edited by ImageMagick, Pillow or optipng with the settings people use
// (which rewrite the palette, drop it, interlace, or change the BMP kind),
// and the packed sprite, decoded, holds the edit exactly where it was and
// every other pixel at its index. A row whose tool is missing is skipped,
// or fails when TOVREL_REQUIRE_EDITORS=1 (the Linux test run installs them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/pngencoder.h"
#include "common/spritealpha.h"
#include "def/kvdef.h"
#include "def/spritemanifest.h"
#include "pack/defpacker.h"
#include "support/process.h"
#include "support/sprite_export_support.h"
#include "support/test_support.h"
#include "writers/defwriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

constexpr int32_t kW = 40;
constexpr int32_t kH = 30;
constexpr uint8_t kEditIndex = 150;  // a colour of its own in the palette
constexpr int32_t kEditLeft = 10, kEditTop = 10, kEditRight = 17, kEditBottom = 17;

// Distinct colours, but 200 repeats 100's; the specials 0 to 7 as they are.
std::array<uint8_t, 768> EditorPalette() {
    std::array<uint8_t, 768> p = writers::TestPalette();
    std::copy(p.begin() + 300, p.begin() + 303, p.begin() + 600);
    return p;
}

// Background, shadows of two alphas (1: 64, 4: 128) and a body of colours 8
// to 107, 100 among them (the lower of the repeated pair).
Bytes FramePixels(int shift) {
    Bytes p(static_cast<size_t>(kW * kH), 0);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            uint8_t& v = p[static_cast<size_t>(y * kW + x)];
            if (y < 3 && x > 4) v = 1;
            else if (y > 26 && x < 30) v = 4;
            else if (y >= 5 && y < 25 && x >= 5 && x < 35) v = static_cast<uint8_t>(8 + (x * 3 + y * 5 + shift) % 100);
        }
    return p;
}

writers::DefSprite EditorSprite() {
    writers::DefSprite s;
    s.Width = kW;
    s.Height = kH;
    s.Palette = EditorPalette();
    for (int k = 0; k < 2; ++k) {
        writers::DefFrame f;
        f.Name = "f" + std::to_string(k) + ".pcx";
        f.Encoding = 1;
        f.FullWidth = f.Width = kW;
        f.FullHeight = f.Height = kH;
        f.Pixels = FramePixels(k * 7);
        s.Groups.push_back({0, {f}});
    }
    return s;
}

// A program on PATH, or "" when there is none.
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && std::filesystem::is_regular_file(candidate)) return candidate;
    }
    return {};
}

// A Python that has Pillow, or "".
std::string PythonWithPillow(const std::string& scratch) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(std::string(path ? path : "") + ":/usr/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/python3";
        if (folder.empty() || !std::filesystem::is_regular_file(candidate)) continue;
        if (tt::RunProgram(scratch, candidate, {"-c", "import PIL"}, scratch).status == 0) return candidate;
    }
    return {};
}

std::string Hex(uint8_t index) {
    static const char kHex[] = "0123456789abcdef";
    const auto palette = EditorPalette();
    std::string text = "#";
    for (int c = 0; c < 3; ++c) {
        const uint8_t v = palette[static_cast<size_t>(3 * index + c)];
        text += kHex[v >> 4];
        text += kHex[v & 15];
    }
    return text;
}

std::string Rgb(uint8_t index) {
    const auto palette = EditorPalette();
    return std::to_string(palette[3 * index]) + "," + std::to_string(palette[3 * index + 1]) + "," +
           std::to_string(palette[3 * index + 2]);
}

const std::string kRectangle = "rectangle " + std::to_string(kEditLeft) + "," + std::to_string(kEditTop) + " " +
                               std::to_string(kEditRight) + "," + std::to_string(kEditBottom);
const Strings kDraw = {"-fill", Hex(kEditIndex), "-draw", kRectangle};
const std::string kPillowBox = "[" + std::to_string(kEditLeft) + "," + std::to_string(kEditTop) + "," +
                               std::to_string(kEditRight) + "," + std::to_string(kEditBottom) + "]";

// One program run: the tool ("convert", "optipng" or "python3") and its words.
struct Step {
    std::string tool;
    Strings args;
};

struct EditorCase {
    std::string name;
    bool png;  // the export's format
    std::vector<Step> steps;
    std::string removed;  // the export's picture the edit replaced with another name, if any
};

Strings Convert(const std::string& in, const Strings& middle, const std::string& out) {
    Strings args = {in};
    args.insert(args.end(), kDraw.begin(), kDraw.end());
    args.insert(args.end(), middle.begin(), middle.end());
    args.push_back(out);
    return args;
}

const std::string kPillowRgba = "from PIL import Image, ImageDraw\n"
                                "im = Image.open('f0.png').convert('RGBA')\n"
                                "ImageDraw.Draw(im).rectangle(" + kPillowBox + ", fill=(" + Rgb(kEditIndex) + ",255))\n"
                                "im.save('f0.png')\n";
// The palette turned around: index i becomes 255 - i.
const std::string kPillowReversed = "from PIL import Image, ImageDraw\n"
                                    "im = Image.open('f0.bmp').remap_palette(list(range(255, -1, -1)))\n"
                                    "ImageDraw.Draw(im).rectangle(" + kPillowBox + ", fill=" +
                                    std::to_string(255 - kEditIndex) + ")\n"
                                    "im.save('f0.png')\n";

class PictureEditors : public ::testing::TestWithParam<EditorCase> {};

TEST_P(PictureEditors, TheEditComesBackExactlyAndNothingElseChanges) {
    const EditorCase& c = GetParam();
    if (tt::kOnWindows) GTEST_SKIP() << "the paint tools are run on Linux";
    tt::TempDir dir;
    std::map<std::string, std::string> programs = {{"convert", OnPath("convert")}, {"optipng", OnPath("optipng")},
                                                   {"python3", ""}};
    for (const Step& s : c.steps) {
        if (s.tool == "python3") programs["python3"] = PythonWithPillow(dir.Path());
        if (!programs[s.tool].empty()) continue;
        const char* required = std::getenv("TOVREL_REQUIRE_EDITORS");
        if (required != nullptr && std::string(required) == "1")
            FAIL() << s.tool << " is missing (scripts/setup.sh installs imagemagick, python3-pil and optipng)";
        GTEST_SKIP() << s.tool << " is missing";
    }
    const std::string folder = dir / "sprite/";
    std::filesystem::create_directories(folder);
    TKvDefWrapper original{TByteDynArray(writers::WriteDef(EditorSprite()))};
    tt::ExportSpriteWithManifest(original, folder, c.png);
    for (const Step& s : c.steps) {
        const tt::ProgramRun run = tt::RunProgram(folder, programs[s.tool], s.args, dir.Path());
        ASSERT_EQ(run.status, 0) << s.tool << ": " << run.out << run.err;
    }
    if (!c.removed.empty()) std::filesystem::remove(folder + c.removed);

    TDefPackResult result;
    TKvDefWrapper packed{TByteDynArray(BuildDef(folder, {}, result))};
    Bytes expected = tt::Drawn(original, 0);
    for (int32_t y = kEditTop; y <= kEditBottom; ++y)
        for (int32_t x = kEditLeft; x <= kEditRight; ++x) expected[static_cast<size_t>(y * kW + x)] = kEditIndex;
    const Bytes got = tt::Drawn(packed, 0);
    ASSERT_EQ(got.size(), expected.size());
    int wrong = 0;
    std::string first;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i] && wrong++ == 0)
            first = "at " + std::to_string(i % kW) + ", " + std::to_string(i / kW) + ": " + std::to_string(got[i]) +
                    " for " + std::to_string(expected[i]);
    EXPECT_EQ(wrong, 0) << "first " << first;
    EXPECT_EQ(tt::Drawn(packed, 1), tt::Drawn(original, 1));
    EXPECT_EQ(result.NearestPixels, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, PictureEditors,
    ::testing::Values(
        EditorCase{"ConvertDraw", true, {{"convert", Convert("f0.png", {}, "f0.png")}}, ""},
        // PNG8 keeps one level of transparency only (the shadows would go):
        // from the BMP export, which has none.
        EditorCase{"ConvertPng8", false, {{"convert", Convert("f0.bmp", {}, "PNG8:f0.png")}}, "f0.bmp"},
        EditorCase{"ConvertPng24", false, {{"convert", Convert("f0.bmp", {}, "PNG24:f0.png")}}, "f0.bmp"},
        EditorCase{"ConvertPng32", true, {{"convert", Convert("f0.png", {}, "PNG32:f0.png")}}, ""},
        EditorCase{"ConvertBmp3Palette", false, {{"convert", Convert("f0.bmp", {"-type", "Palette"}, "BMP3:f0.bmp")}},
                   ""},
        EditorCase{"ConvertDefaultBmp", true, {{"convert", Convert("f0.png", {}, "f0.bmp")}}, "f0.png"},
        EditorCase{"ConvertInterlaced", true, {{"convert", Convert("f0.png", {"-interlace", "PNG"}, "f0.png")}}, ""},
        EditorCase{"PillowRgba", true, {{"python3", {"-c", kPillowRgba}}}, ""},
        EditorCase{"PillowReversedPalette", false, {{"python3", {"-c", kPillowReversed}}}, "f0.bmp"},
        EditorCase{"OptipngOverAnEdit", true,
                   {{"convert", Convert("f0.png", {}, "PNG32:f0.png")}, {"optipng", {"-quiet", "-o2", "f0.png"}}},
                   ""}),
    [](const ::testing::TestParamInfo<EditorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tovrel
