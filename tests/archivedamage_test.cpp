// A damaged archive is said once: its first findings one by one, then one
// line for the archive that counts them all and says what to do. What is
// exported, the caption and the outcome stay as they always were.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/diagnosticlog.h"
#include "app/programstate.h"
#include "jobs/archivedamage.h"
#include "jobs/exportjobs.h"
#include "support/jobs_support.h"
#include "support/test_support.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

namespace tovrel {
namespace {

namespace tt = tovrel::testing;
namespace fs = std::filesystem;

struct DamageCase {
    const char* name;
    int images;              // 4 x 3 images, stored or compressed
    bool compressed;
    bool cutToIndex;         // the archive cut right after its index
    uint64_t warnings;       // told one by one, and the sum
    std::vector<std::string> inSum;  // what the last warning says
};

class ArchiveDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ArchiveDamageTest, IsToldOneByOneAtFirstThenSummedUpOnce) {
    const DamageCase& c = GetParam();
    tt::TempDir dir;
    std::vector<writers::LodWriterEntry> entries;
    const std::vector<uint8_t> pixels(12, 7);
    const std::array<uint8_t, 768> palette{};
    for (int i = 0; i < c.images; ++i)
        entries.push_back({"pic" + std::to_string(i) + ".pcx", writers::LodImage8(4, 3, pixels, palette), c.compressed});
    const std::string archive = dir / "game/data/h3bitmap.lod";
    writers::WriteLod(archive, entries);
    if (c.cutToIndex) fs::resize_file(archive, writers::LodIndexEntryOffset(entries.size()));

    ProgramState state;
    tt::PointAtInstallation(state, dir.Path());
    tt::RecordingFrontEnd frontEnd;
    EXPECT_EQ(ExportBitmapLod(state, frontEnd, WholeBitmapArchive), JobOutcome::Done);
    EXPECT_EQ(frontEnd.Caption(), "Tovrel - done !");
    EXPECT_EQ(tt::ListTree(dir / "out/").size(), static_cast<size_t>(c.images));  // every image written, as always
    ASSERT_EQ(frontEnd.warnings.size(), c.warnings);
    for (const std::string& part : c.inSum)
        EXPECT_NE(frontEnd.warnings.back().find(part), std::string::npos) << frontEnd.warnings.back();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveDamageTest,
    ::testing::Values(
        // Every entry past the end: each is not whole and makes an empty image.
        DamageCase{"ManyImagesCutShort", 40, false, true, ArchiveDamage::kToldOneByOne + 1,
                   {"h3bitmap.lod\": 40 entries were not whole (40 lie past the end of the archive file, which is "
                    "cut short) and their missing bytes were exported as zeros, and 40 images hold no picture",
                    "; the first 5 are named above: the archive is damaged; get a whole copy of it"}},
        DamageCase{"CompressedImagesCutShort", 3, true, true, ArchiveDamage::kToldOneByOne + 1,
                   {"3 entries were not whole (3 lie past the end", "3 images hold no picture",
                    "the first 5 are named above"}},
        // Two findings: both told, and summed up without "named above".
        DamageCase{"OneImageCutShort", 1, false, true, 3,
                   {"1 entry was not whole (1 lies past the end", "1 image holds no picture (0 pixels wide or high): "
                    "the archive is damaged"}},
        // A whole archive says nothing.
        DamageCase{"WholeArchive", 12, true, false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The windows show the last problem as their tooltip: for a damaged archive,
// the line that sums it up.
class WindowReporter final : public JobReporter {
public:
    void SetCaption(const std::string&) override {}
    void Report(const Diagnostic& diagnostic) override { explanation.Add(diagnostic); }
    WindowExplanation explanation;
};

TEST(ArchiveDamageInAWindow, TheTooltipShowsTheSum) {
    tt::TempDir dir;
    std::vector<writers::LodWriterEntry> entries;
    const std::vector<uint8_t> pixels(12, 7);
    const std::array<uint8_t, 768> palette{};
    for (int i = 0; i < 9; ++i)
        entries.push_back({"pic" + std::to_string(i) + ".pcx", writers::LodImage8(4, 3, pixels, palette), false});
    const std::string archive = dir / "game/data/h3bitmap.lod";
    writers::WriteLod(archive, entries);
    fs::resize_file(archive, writers::LodIndexEntryOffset(entries.size()));
    ProgramState state;
    tt::PointAtInstallation(state, dir.Path());
    WindowReporter window;
    window.explanation.BeginStart(true);
    EXPECT_EQ(ExportBitmapLod(state, window, WholeBitmapArchive), JobOutcome::Done);
    const std::string tooltip = window.explanation.Tooltip();
    EXPECT_NE(tooltip.find("9 entries were not whole"), std::string::npos) << tooltip;
    EXPECT_NE(tooltip.find("get a whole copy of it"), std::string::npos) << tooltip;
    EXPECT_NE(window.explanation.TakeDetails().find("9 images hold no picture"), std::string::npos);
}

}  // namespace
}  // namespace tovrel
