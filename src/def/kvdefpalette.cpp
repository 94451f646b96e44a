// The sprite's palette records: FilePalette as stored, UserPalette as the
// OnPalette handler leaves it. Both are made once, on first need.
#include "common/bytereader.h"
#include "common/exceptions.h"
#include "common/kvdeflod.h"
#include "def/defformat.h"
#include "def/kvdef.h"

namespace tovrel {

// The container check guarantees the 768 colour bytes after the first 16;
// they are taken through the checked reader all the same.
std::span<const uint8_t, 768> TKvDefWrapper::FileColours() const {
    static_assert(defformat::kPaletteSize == 768);
    const ByteReader reader(data_.Span(), RaiseDefInvalid);
    return reader.Bytes(defformat::kPaletteOffset, 768).first<768>();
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
