// The 32-bit composite of an image and a mask bitmap drawn in mask mode.
#include <array>
#include <cstring>

#include "common/exceptions.h"
#include "def/kvdef.h"

namespace tovrel {

namespace {

// A palette entry as a 32-bit pixel in memory: blue, green, red, 0.
using TPixel32 = std::array<uint8_t, 4>;

// Both palettes are turned into pixels once per frame, so the loop over the pixels only looks up
// and copies. The index is a byte and the table has 256 entries, so no pixel value can fall
// outside it.
std::array<TPixel32, 256> PixelTable(const TLogPalette& palette) {
    std::array<TPixel32, 256> table{};
    for (size_t i = 0; i < table.size(); ++i) {
        const TPaletteEntry& e = palette.palPalEntry[i];
        table[i] = TPixel32{e.peBlue, e.peGreen, e.peRed, 0};
    }
    return table;
}

bool IsEightBit(const TBitmap& bitmap) { return bitmap.PixelFormat() == TPixelFormat::pf8bit; }

}  // namespace

void TKvDefWrapper::ComposeFrame(TBitmap& target, const TBitmap& image, const TBitmap& mask) {
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    // Pixel formats are compared only when there are pixels to read. The check comes before the
    // target is changed, so a mismatch leaves it as it was.
    if (mask.Width() != width || mask.Height() != height ||
        (height > 0 && width > 0 && (!IsEightBit(image) || !IsEightBit(mask))))
        throw EInvalidGraphicOperation("Image and mask do not match");
    target.SetPixelFormat(TPixelFormat::pf32bit);
    target.SetHandleType(TBitmapHandleType::bmDIB);
    target.SetWidth(width);
    target.SetHeight(height);
    if (height == 0) return;

    // The colour tables are taken after this pair of calls, because building UserPalette runs
    // OnPalette, which may change entries.
    NeedFilePalette();
    NeedUserPalette();
    const std::array<TPixel32, 256> fileColours = PixelTable(*filePalette_);
    const std::array<TPixel32, 256> userColours = PixelTable(*userPalette_);
    if (width > 0) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* imageRow = image.ScanLine(y);
            const uint8_t* maskRow = mask.ScanLine(y);
            uint8_t* out = target.ScanLine(y);
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t m = maskRow[x];
                // With image 12 and mask 255 the pixel is fileColours[12]; with image 12 and mask
                // 5 it is userColours[5] and the image index plays no part.
                const TPixel32& colour = m == 255 ? fileColours[imageRow[x]] : userColours[m];
                std::memcpy(out + 4 * static_cast<size_t>(x), colour.data(), colour.size());
            }
        }
    }
    target.Changed();
}

}  // namespace tovrel
