/*
 * Checks a palette record's header before copying its colours into a newly allocated object.
 */
#include "platform/palette.h"

#include <algorithm>
#include <cerrno>

namespace tovrel::platform {

PaletteHandle CreatePalette(const TLogPalette& record) {
    if (record.palVersion != 0x0300 || record.palNumEntries == 0 || record.palNumEntries > 256) {
        errno = EINVAL;
        return nullptr;
    }
    auto palette = std::make_unique<PaletteObject>();
    // Slots past palNumEntries stay zero: 16 entries leave 240 black.
    std::copy_n(record.palPalEntry.begin(), record.palNumEntries, palette->Entries.begin());
    return palette;
}

}  // namespace tovrel::platform
