// tovrel-cli export run as a user runs it, in the demo installation that the
// built tovrel-mkdemo writes: its files are the archive job's, byte for byte,
// and so are its messages; its usage errors and failures; and the command an
// unknown entry's hint gives does what it says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/game_support.h"
#include "support/os_errors.h"
#include "support/test_support.h"

#if defined(TOVREL_CLI_PATH) && defined(TOVREL_MKDEMO_PATH)

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr const char* kSprites = "game/data/gamesprites.lod";
constexpr const char* kImages = "game/data/gamebitmaps.lod";

// The demo in dir/demo, the current folder of the runs.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(scratch);
        const tt::ShellRun made = tt::RunProgram(dir.Path(), TOVREL_MKDEMO_PATH, {"demo"}, scratch);
        ASSERT_EQ(made.status, 0) << made.err;
    }
    tt::ShellRun Cli(const Strings& args) { return tt::RunCli(demo, args, scratch); }
    // The entries of an archive that the job exports, in the index's order.
    Strings EntriesEnding(const std::string& archive, const Strings& endings) {
        Strings names;
        for (const std::string& line : tt::TextLines(Cli({"list", archive}).out)) {
            const std::string name = line.substr(0, line.find('\t'));
            for (const std::string& ending : endings)
                if (name.ends_with(ending)) names.push_back(name);
        }
        return names;
    }
    Strings Files(const std::string& root) const {
        return tt::PathExists(demo + root) ? tt::ListTree(demo + root) : Strings{};
    }
    // Standard error with the output root's path in it made that of another root.
    static std::string AtRoot(std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }

    tt::TempDir dir;
    std::string demo = dir / "demo/";
    std::string scratch = dir / "scratch/";
};

struct SameAsJobCase {
    const char* name;
    std::string entry;    // the job
    std::string archive;  // what export is given
    Strings endings;      // of the names export is given: every entry the job exports
    Strings options;
    std::function<void(const std::string& demo)> damage;
};

class ExportSameAsJob : public DemoTest, public ::testing::WithParamInterface<SameAsJobCase> {};

// Every entry the job exports, named to export: the same files, byte for
// byte, gallery and all, and the same lines on standard error.
TEST_P(ExportSameAsJob, WritesTheJobsFilesAndSaysItsWords) {
    const SameAsJobCase& c = GetParam();
    if (c.damage) c.damage(demo);
    // Both roots there with their lists folder (empty), so that start-up has nothing to say.
    fs::create_directories(demo + "job/lists");
    fs::create_directories(demo + "exported/lists");
    Strings job{"--root", "job"};
    job.insert(job.end(), c.options.begin(), c.options.end());
    job.push_back(c.entry);
    const tt::ShellRun byJob = Cli(job);
    ASSERT_EQ(byJob.status, 0) << byJob.err;

    Strings args{"export", "--root", "exported"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.archive);
    const Strings names = EntriesEnding(c.archive, c.endings);
    ASSERT_GE(names.size(), 4u);
    args.insert(args.end(), names.begin(), names.end());
    const tt::ShellRun byExport = Cli(args);
    EXPECT_EQ(byExport.status, 0) << byExport.err;
    EXPECT_EQ(byExport.out, "");
    EXPECT_EQ(AtRoot(byExport.err, tt::OsPath("/demo/exported/"), tt::OsPath("/demo/job/")), byJob.err);

    const Strings files = Files("job");
    EXPECT_GE(files.size(), 4u);
    EXPECT_EQ(Files("exported"), files);
    for (const std::string& file : files)
        EXPECT_EQ(tt::ReadFileBytes(demo + "exported/" + file), tt::ReadFileBytes(demo + "job/" + file)) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, ExportSameAsJob,
    ::testing::Values(
        SameAsJobCase{"Sprites", "WholeH3spritelod", kSprites, {"def", "DEF"}, {}, nullptr},
        SameAsJobCase{"SpritesWithEveryOutput", "WholeH3spritelod", kSprites, {"def", "DEF"},
                      {"--format", "png", "--sheets", "--manifest", "--previews", "--gallery"}, nullptr},
        SameAsJobCase{"Images", "WholeH3bitmaplod", kImages, {"pcx", "PCX"}, {}, nullptr},
        SameAsJobCase{"ImagesAsPngWithTheGallery", "WholeH3bitmaplod", kImages, {"pcx", "PCX"},
                      {"--format=PNG", "--gallery"}, nullptr},
        // A cut archive: the same warnings and sum.
        SameAsJobCase{"SpritesOfACutArchive", "WholeH3spritelod", kSprites, {"def", "DEF"}, {},
                      [](const std::string& demo) {
                          const std::string archive = demo + kSprites;
                          fs::resize_file(archive, fs::file_size(archive) * 3 / 5);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// One sprite: the job's files of that sprite, and no other.
TEST_F(DemoTest, OneSpriteGetsTheJobsFilesOfIt) {
    const Strings options{"--format", "png", "--sheets", "--manifest", "--previews"};
    Strings job{"--quiet", "--root", "job"};
    job.insert(job.end(), options.begin(), options.end());
    job.push_back("WholeH3spritelod");
    ASSERT_EQ(Cli(job).status, 0);
    Strings args{"export", "--quiet", "--root", "exported"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {kSprites, "LETTERS.def"});
    const tt::ShellRun r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Strings expected;
    for (const std::string& file : Files("job"))
        if (file.starts_with("gamesprites/letters/") || file.starts_with("gamesprites/letters.") ||
            file.starts_with("gamesprites/letters-"))
            expected.push_back(file);
    EXPECT_GE(expected.size(), 8u);
    EXPECT_EQ(Files("exported"), expected);
    for (const std::string& file : expected)
        EXPECT_EQ(tt::ReadFileBytes(demo + "exported/" + file), tt::ReadFileBytes(demo + "job/" + file)) << file;
}

struct ExportCase {
    const char* name;
    std::function<void(const std::string& demo)> setup;
    Strings args;  // after "export --root out"
    int status;
    std::string said;   // a part of standard error; "" for none at all
    bool writes;        // whether anything is written below the root
};

class ExportLine : public DemoTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportLine, EndsWithItsStatusAndSaysWhy) {
    const ExportCase& c = GetParam();
    if (c.setup) c.setup(demo);
    Strings args{"export", "--root", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const tt::ShellRun r = Cli(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    if (c.said.empty())
        EXPECT_EQ(r.err, "");
    else
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    if (c.status == 2) {
        EXPECT_NE(r.err.find("Usage: tovrel-cli export [--root DIR] "), std::string::npos) << r.err;
    }
    const Strings written = Files("out");
    EXPECT_EQ(std::any_of(written.begin(), written.end(), [](const std::string& f) { return !f.empty(); }), c.writes)
        << written.size();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportLine,
    ::testing::Values(
        ExportCase{"Done", nullptr, {"--quiet", kImages, "title.pcx"}, 0, "", true},
        ExportCase{"TooFewWords", nullptr, {kSprites}, 2, "tovrel-cli: export: too few arguments", false},
        ExportCase{"SpritesAndImages", nullptr, {kSprites, "circle.def", "title.pcx"}, 2,
                   "tovrel-cli: export: 'circle.def' names a sprite and 'title.pcx' an image: export the sprites "
                   "and the images with a command each",
                   false},
        ExportCase{"NeitherSpriteNorImage", nullptr, {kSprites, "readme.txt"}, 2,
                   "tovrel-cli: export: 'readme.txt' names no sprite (a name ending in def) nor image (ending in "
                   "pcx): tovrel-cli extract writes any entry as it is stored",
                   false},
        ExportCase{"NoSuchFormat", nullptr, {"--format", "gif", kImages, "title.pcx"}, 2,
                   "tovrel-cli: export: option '--format' needs bmp or png, not 'gif'", false},
        ExportCase{"RootWithoutFolder", nullptr, {"--root=", kImages, "title.pcx"}, 2,
                   "tovrel-cli: export: option '--root' needs a folder", false},
        ExportCase{"AMissingName", nullptr, {kSprites, "circle.def", "cirlce.def"}, 1,
                   "gamesprites.lod\" holds no entry \"cirlce.def\", so nothing was exported: check the spelling",
                   false},
        ExportCase{"NoArchive", nullptr, {"game/data/none.lod", "circle.def"}, 1,
                   "none.lod\" does not exist: give the path of the archive file", false},
        ExportCase{"OutputsNotWritten",
                   [](const std::string& demo) { tt::WriteFileText(demo + "out/gamesprites", "a file, not a folder"); },
                   {kSprites, "circle.def"}, 1, "gamesprites\" cannot be created (", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The words of a command line as a shell splits them: at blanks, outside
// double quotes.
Strings ShellWords(const std::string& line) {
    Strings words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char ch : line) {
        if (ch == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (ch == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

struct HintCase {
    const char* name;
    Strings args;  // after --root hinted
    std::string entry;
    std::string job;
    Strings files;  // what the hinted command writes below the root
};

class UnknownEntryHint : public DemoTest, public ::testing::WithParamInterface<HintCase> {};

// An entry that is an archive's sprite or image: the usage error gives the
// command that exports it alone, and that command writes the job's files of it.
TEST_P(UnknownEntryHint, GivesTheCommandThatExportsItAlone) {
    const HintCase& c = GetParam();
    fs::create_directories(demo + "hinted/lists");
    Strings args{"--root", "hinted"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(c.entry);
    const tt::ShellRun r = Cli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tovrel-cli: unknown entry '" + c.entry + "'\n", 0), 0u) << r.err;
    const std::string run = "alone, run: ";
    const size_t at = r.err.find(run);
    ASSERT_NE(at, std::string::npos) << r.err;
    const Strings words = ShellWords(r.err.substr(at + run.size(), r.err.find('\n', at) - at - run.size()));
    ASSERT_GE(words.size(), 4u);
    EXPECT_EQ(words[0], "tovrel-cli");
    const tt::ShellRun hinted = Cli(Strings(words.begin() + 1, words.end()));
    EXPECT_EQ(hinted.status, 0) << hinted.err;

    Strings job{"--quiet", "--root", "job"};
    job.insert(job.end(), c.args.begin(), c.args.end());
    job.push_back(c.job);
    ASSERT_EQ(Cli(job).status, 0);
    EXPECT_EQ(Files("hinted"), c.files);
    for (const std::string& file : c.files)
        EXPECT_EQ(tt::ReadFileBytes(demo + "hinted/" + file), tt::ReadFileBytes(demo + "job/" + file)) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, UnknownEntryHint,
    ::testing::Values(HintCase{"Sprite", {}, "circle.def", "WholeH3spritelod",
                               {"gamesprites/circle/circle0.bmp", "gamesprites/circle/circle1.bmp", "gamesprites/circle/circle2.bmp",
                                "gamesprites/circle/circle3.bmp"}},
                      HintCase{"ImageInOtherCaseAsPng", {"--format", "PNG"}, "TITLE.PCX", "WholeH3bitmaplod",
                               {"gamebitmaps/title.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovrel

#endif
