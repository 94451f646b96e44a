// Previews encoded on the second thread are the files one thread makes,
// whatever their size: small ones handed over whole, one that grows past
// what a slot takes made on the job's thread from the frames held so far on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/pngencoder.h"
#include "output/encodeahead.h"
#include "output/outputwriter.h"
#include "platform/files.h"
#include "support/bitmap_support.h"
#include "support/test_support.h"

namespace tovrel {
namespace {

struct PreviewCase {
    const char* name;
    int32_t width;   // the canvas; frames of (width - f % 3) x (height - f % 2)
    int32_t height;
    int32_t frames;
};

class PreviewAhead : public ::testing::TestWithParam<PreviewCase> {};

class Silent final : public JobReporter {
public:
    void SetCaption(const std::string&) override {}
};

std::vector<uint8_t> WrittenPreview(const PreviewCase& c, bool encodeAhead) {
    testing::TempDir dir;
    OutputSettings settings;
    settings.ExeFolder = dir.Path();
    settings.EncodeAhead = encodeAhead;
    OutputWriter writer(settings);
    platform::PathCache paths;
    TPngPalette colours{};
    for (size_t i = 0; i < 256; ++i) colours.Colours[i] = {static_cast<uint8_t>(i), 7, 9};
    colours.Alpha[0] = 0;
    writer.BeginPreview(c.width, c.height, c.frames, 80, colours);
    for (int32_t f = 0; f < c.frames; ++f) {
        TBitmap frame = testing::MakeBitmap(TPixelFormat::pf8bit, c.width - f % 3, c.height - f % 2);
        for (int32_t y = 0; y < frame.Height(); ++y)
            for (int32_t x = 0; x < frame.Width(); ++x)
                frame.ScanLine(y)[x] = static_cast<uint8_t>((x * 3 + y * 5 + f * 7) % 251);
        writer.AddPreviewFrame(frame);
    }
    writer.WritePreview(dir / "preview.png", paths);
    Silent silent;
    writer.FinishRun(paths, silent);
    return testing::ReadFileBytes(dir / "preview.png");
}

TEST_P(PreviewAhead, GivesTheFileOfOneThread) {
    const std::vector<uint8_t> one = WrittenPreview(GetParam(), false);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(WrittenPreview(GetParam(), true), one);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewAhead,
    ::testing::Values(PreviewCase{"HandedOverWhole", 40, 30, 6},
                      // Past a slot's bytes part-way: the rest made on the job's thread.
                      PreviewCase{"GrowsPastASlot", 300, 300, 40},
                      // A canvas past what a slot keeps: made on the job's thread throughout.
                      PreviewCase{"CanvasTooLargeToHandOver", 400, 400, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewAhead, TheCasesReachEveryPath) {
    EXPECT_LE(int64_t{300} * 300, EncodeAhead::kLargestPreviewCanvas);
    EXPECT_GT(int64_t{300} * 300 * 40, EncodeAhead::kLargestPicture);
    EXPECT_GT(int64_t{400} * 400, EncodeAhead::kLargestPreviewCanvas);
}

}  // namespace
}  // namespace tovrel
