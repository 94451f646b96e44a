/*
 * Fills a palette record from the colour table and passes it to the OS; the record lives only
 * until that call is done, while the returned handle outlives it.
 */
#include "common/kvdeflod.h"

#include "common/kvsysutils.h"

namespace tovrel {

std::unique_ptr<TLogPalette> MakeLogPalette(TColourTable colours) {
    auto record = std::make_unique<TLogPalette>();
    record->palVersion = 0x0300;
    record->palNumEntries = 256;
    for (size_t i = 0; i < 256; ++i) {
        TPaletteEntry& e = record->palPalEntry[i];
        // Index 2 takes bytes 6, 7 and 8; index 255 ends at byte 767.
        e.peRed = colours[3 * i];
        e.peGreen = colours[3 * i + 1];
        e.peBlue = colours[3 * i + 2];
        e.peFlags = 0;
    }
    return record;
}

PaletteHandle MakePalette(TColourTable colours) {
    const std::unique_ptr<TLogPalette> record = MakeLogPalette(colours);  // freed on every path
    return CheckOSResult(platform::CreatePalette(*record));
}

}  // namespace tovrel
