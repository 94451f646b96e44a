// The sprite's palette records: FilePalette as stored, UserPalette as the
// OnPalette handler leaves it. Both are made once, on first need.
#include "common/kvdeflod.h"
#include "def/defformat.h"
#include "def/kvdef.h"

namespace tovrel {

// The container check guarantees the 768 colour bytes after the first 16.
std::span<const uint8_t, 768> TKvDefWrapper::FileColours() const {
    static_assert(defformat::kPaletteSize == 768);
    return std::span<const uint8_t, 768>(data_.Data() + defformat::kPaletteOffset, 768);
}

void TKvDefWrapper::RebuildPalette() {
    userPalette_.reset();
    userPalette_ = MakeLogPalette(FileColours());
    if (OnPalette) OnPalette(*this, *userPalette_);
}

const TLogPalette& TKvDefWrapper::NeedFilePalette() {
    if (!filePalette_) filePalette_ = MakeLogPalette(FileColours());
    return *filePalette_;
}

const TLogPalette& TKvDefWrapper::NeedUserPalette() {
    if (!userPalette_) RebuildPalette();
    return *userPalette_;
}

}  // namespace tovrel
