// The image face over the export's own conversion (ImageToBitmap), its rows
// handed out from the top and 24-bit pixels as red, green, blue.
#include "tovrel/image.h"

#include <cstring>

#include "common/bitmap.h"
#include "library/translated.h"
#include "lod/lodimage.h"

namespace tovrel {

Image DecodeImage(std::span<const uint8_t> bytes) {
    return library::Translated<ImageError>([&] {
        const TByteDynArray data(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        const std::unique_ptr<TBitmap> bitmap = ImageToBitmap(data);
        Image image;
        image.Width = bitmap->Width();
        image.Height = bitmap->Height();
        image.Depth = bitmap->PixelFormat() == TPixelFormat::pf8bit ? 8 : 24;
        const size_t width = static_cast<size_t>(image.Width);
        const size_t rowBytes = width * static_cast<size_t>(image.Depth / 8);
        image.Pixels.resize(rowBytes * static_cast<size_t>(image.Height));
        for (int32_t y = 0; y < image.Height && rowBytes > 0; ++y) {
            uint8_t* row = image.Pixels.data() + static_cast<size_t>(y) * rowBytes;
            const uint8_t* stored = bitmap->ScanLine(y);
            if (image.Depth == 8) {
                std::memcpy(row, stored, rowBytes);
                continue;
            }
            // The bitmap, like the image, holds blue, green, red.
            for (size_t x = 0; x < width; ++x) {
                row[3 * x] = stored[3 * x + 2];
                row[3 * x + 1] = stored[3 * x + 1];
                row[3 * x + 2] = stored[3 * x];
            }
        }
        if (image.Depth == 8 && bitmap->Palette() != nullptr) {
            const auto& entries = bitmap->Palette()->Entries;
            for (size_t i = 0; i < entries.size(); ++i)
                image.Palette[i] = Rgb{entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
        }
        return image;
    });
}

}  // namespace tovrel
