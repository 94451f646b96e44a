// Drawing frames: the bitmap arguments, plain and mask mode.
#include <new>
#include <vector>

#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "def/framedecoder.h"
#include "def/frameplacement.h"
#include "def/kvdef.h"

namespace tovrel {

TBitmap& TKvDefWrapper::ExtractFrame(int32_t index, TBitmap& bitmap) {
    return *ExtractFrame(index, TBitmapArg(bitmap), TBitmapArg()).Bitmap;
}

TFrameBitmap TKvDefWrapper::ExtractFrame(int32_t index, TBitmapArg bitmap, TBitmapArg second) {
    return FrameToBitmap(FrameOffset(index), bitmap, second);
}

TFrameBitmap TKvDefWrapper::FrameToBitmap(int64_t frameOffset, TBitmapArg bitmap, TBitmapArg second) {
    if (bitmap.IsMarker()) {
        bitmap = second.IsMarker() ? TBitmapArg() : second;
        second = CompositeMarker;
    }
    TFrameBitmap result;
    if (bitmap.Bitmap() != nullptr) {
        result.Bitmap = bitmap.Bitmap();
    } else {
        result.Created = std::make_unique<TBitmap>();  // freed with result if drawing fails
        result.Bitmap = result.Created.get();
    }
    if (second.IsMarker()) {
        TBitmap image;
        TBitmap mask;
        DrawFrame(frameOffset, image, &mask);
        ComposeFrame(*result.Bitmap, image, mask);
    } else {
        DrawFrame(frameOffset, *result.Bitmap, second.Bitmap());
    }
    return result;
}

void TKvDefWrapper::DrawFrameRows(int32_t index, const TFrameRows& rows) {
    TDefFrameHeader header;
    DecodeFrame(data_.Span(), FrameOffset(index), header, false, decoded_);
    if (rows.Width != header.FullWidth || rows.Height != header.FullHeight) throw ERangeError();
    PlaceFrame(rows, decoded_.Pixels(), header);
}

// Decoding comes first: a frame that cannot be decoded leaves the bitmaps as
// they were. Each bitmap then gets its own OS palette, which it owns.
void TKvDefWrapper::DrawFrame(int64_t frameOffset, TBitmap& bitmap, TBitmap* maskBitmap) {
    TDefFrameHeader header;
    DecodeFrame(data_.Span(), frameOffset, header, maskBitmap != nullptr, decoded_);
    const TDecodedFrame& decoded = decoded_;

    PrepareBitmap(bitmap);
    PaletteHandle palette = platform::CreatePalette(maskBitmap ? NeedFilePalette() : NeedUserPalette());
    if (!palette) RaiseOSError();
    bitmap.SetPalette(std::move(palette));
    PlaceFrame(bitmap, decoded.Pixels(), header);

    if (maskBitmap == nullptr) return;
    PrepareBitmap(*maskBitmap);
    maskBitmap->SetPalette(CheckOSResult(platform::CreatePalette(NeedFilePalette())));
    if (!decoded.Mask().empty() || decoded.PixelCount() == 0) {
        PlaceFrame(*maskBitmap, decoded.Mask(), header);
        return;
    }
    // Stored pixels (encoding 0) are all literal: their mask is 255 throughout.
    std::vector<uint8_t> storedMask;
    RaisingOutOfMemory([&] { storedMask.assign(static_cast<size_t>(decoded.PixelCount()), 255); });
    PlaceFrame(*maskBitmap, storedMask, header);
}

}  // namespace tovrel
