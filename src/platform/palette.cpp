#include "platform/palette.h"

#include <cerrno>

namespace tovrel::platform {

PaletteHandle CreatePalette(const TLogPalette& record) {
    if (record.palVersion != 0x0300 || record.palNumEntries == 0 || record.palNumEntries > 256) {
        errno = EINVAL;
        return nullptr;
    }
    auto palette = std::make_unique<PaletteObject>();
    for (size_t i = 0; i < record.palNumEntries; ++i) palette->Entries[i] = record.palPalEntry[i];
    return palette;
}

}  // namespace tovrel::platform
