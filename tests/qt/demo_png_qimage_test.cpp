// The demo exported as BMP and as PNG with sheets by the built tovrel-cli,
// every PNG and sheet read back by Qt's PNG reader and compared with the BMP
// files of the same run.
#include <gtest/gtest.h>

#include <QImage>

#include "support/demo_export_support.h"

#ifdef TOVREL_HAVE_DEMO_RUN

namespace tovrel {
namespace {

namespace tt = tovrel::testing;

// Indexed PNG files load as Format_Indexed8 with their colour table, tRNS
// alpha included; every picture also converted to unpremultiplied RGBA.
std::optional<tt::DecodedPng> DecodeWithQt(const std::vector<uint8_t>& bytes) {
    QImage image;
    if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) {
        ADD_FAILURE() << "Qt cannot read the PNG";
        return std::nullopt;
    }
    tt::DecodedPng png;
    png.width = image.width();
    png.height = image.height();
    png.indexed = image.format() == QImage::Format_Indexed8;
    if (png.indexed) {
        for (QRgb c : image.colorTable())
            png.colours.push_back({static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                                   static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qAlpha(c))});
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) png.indices.push_back(static_cast<uint8_t>(image.pixelIndex(x, y)));
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            png.rgba.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
    }
    return png;
}

class DemoPngQImage : public ::testing::Test {
protected:
    tt::TempDir dir;
    tt::DemoExport run = tt::ExportDemoTwice(dir);
};

TEST_F(DemoPngQImage, EveryBmpHasItsPngAndOnlySheetsAreAdded) { tt::ExpectSameFiles(run); }

TEST_F(DemoPngQImage, EveryPngHasTheBmpsIndicesPaletteAndColours) { tt::ExpectPngsMatchBmps(run, DecodeWithQt); }

TEST_F(DemoPngQImage, EverySheetPlacedBackGivesTheFramesBmps) { tt::ExpectSheetsPlaceBack(run, DecodeWithQt); }

}  // namespace
}  // namespace tovrel

#endif  // TOVREL_HAVE_DEMO_RUN
