// The demo exported as BMP and as PNG with sheets by the built tovrel-cli,
// every PNG and sheet read back by libspng (where it is installed) and
// compared with the BMP files of the same run.
#include <gtest/gtest.h>

#include "support/demo_export_support.h"
#include "support/png_support.h"

#ifdef TOVREL_HAVE_DEMO_RUN

namespace tovrel {
namespace {

namespace tt = tovrel::testing;

std::optional<tt::DecodedPng> DecodeWithLibspng(const std::vector<uint8_t>& bytes) {
    tt::ReadPngChunks(bytes);  // every CRC checked
    const std::optional<tt::SpngPicture> picture = tt::DecodeWithSpng(bytes);
    if (!picture) return std::nullopt;
    tt::DecodedPng png;
    png.width = static_cast<int32_t>(picture->width);
    png.height = static_cast<int32_t>(picture->height);
    png.indexed = picture->colourType == 3;
    if (png.indexed) {
        png.indices = picture->samples;
        for (size_t i = 0; i < picture->palette.size(); ++i) {
            const auto& c = picture->palette[i];
            png.colours.push_back({c[0], c[1], c[2], i < picture->alpha.size() ? picture->alpha[i] : uint8_t{255}});
        }
    }
    for (size_t at = 0; at + 3 < picture->rgba.size(); at += 4)
        png.rgba.push_back({picture->rgba[at], picture->rgba[at + 1], picture->rgba[at + 2], picture->rgba[at + 3]});
    return png;
}

class DemoPngLibspng : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tt::kHaveSpng) GTEST_SKIP() << "libspng is not installed";
        run = tt::ExportDemoTwice(dir);
    }
    tt::TempDir dir;
    tt::DemoExport run;
};

TEST_F(DemoPngLibspng, EveryPngHasTheBmpsIndicesPaletteAndColours) { tt::ExpectPngsMatchBmps(run, DecodeWithLibspng); }

TEST_F(DemoPngLibspng, EverySheetPlacedBackGivesTheFramesBmps) { tt::ExpectSheetsPlaceBack(run, DecodeWithLibspng); }

}  // namespace
}  // namespace tovrel

#endif  // TOVREL_HAVE_DEMO_RUN
