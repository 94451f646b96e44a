#include "common/kvgraphics.h"

#include <algorithm>
#include <cstring>

#include "common/exceptions.h"

namespace tovrel {
namespace {

// Bytes of one pixel, 0 for formats whose pixels are not whole bytes of a known layout.
int64_t BytesPerPixel(TPixelFormat format) {
    switch (format) {
        case TPixelFormat::pf8bit: return 1;
        case TPixelFormat::pf15bit:
        case TPixelFormat::pf16bit: return 2;
        case TPixelFormat::pf24bit: return 3;
        case TPixelFormat::pf32bit: return 4;
        default: return 0;
    }
}

TPixelFormat ResolveCustom(const TDibDescription& d) {
    const bool plain = d.Compression == TDibDescription::kBiRgb;
    const bool fields = d.Compression == TDibDescription::kBiBitFields;
    if (d.BitCount == 16) {
        if (plain) return TPixelFormat::pf15bit;
        if (fields && d.GreenMask == 0x07E0) return TPixelFormat::pf16bit;
        if (fields && d.GreenMask == 0x03E0) return TPixelFormat::pf15bit;
    } else if (d.BitCount == 32) {
        if (plain) return TPixelFormat::pf32bit;
        // Four bytes a pixel either way; the usual green mask, and the one the
        // program has always accepted.
        if (fields && (d.GreenMask == 0x0000FF00 || d.GreenMask == 0x00FF0000)) return TPixelFormat::pf32bit;
    }
    return TPixelFormat::pfCustom;
}

}  // namespace

TPixelFormat ActualPixelFormat(const TBitmap& bitmap) {
    const TPixelFormat format = bitmap.PixelFormat();
    if (format != TPixelFormat::pfCustom) return format;
    TDibDescription description;
    if (!bitmap.GetDibDescription(description)) return format;
    return ResolveCustom(description);
}

void BufferToBitmap(std::span<const uint8_t> pixels, TBitmap& bitmap, const TRect& rect) {
    const int64_t width = bitmap.Width();
    const int64_t height = bitmap.Height();
    int64_t left = rect.Left, top = rect.Top, right = rect.Right, bottom = rect.Bottom;
    if (width == 0 || height == 0 || left >= width || top >= height || right <= 0 || bottom <= 0) return;

    const int64_t b = BytesPerPixel(ActualPixelFormat(bitmap));
    if (b == 0) throw EAssertionFailed("KvGraphics", 482);

    // The block's row length comes from the unclipped rectangle.
    const int64_t blockStride = (right - left) * b;
    if (bottom - top > 0 && blockStride > static_cast<int64_t>(pixels.size()) / (bottom - top)) throw ERangeError();
    int64_t blockOffset = 0;
    if (top < 0) {
        blockOffset += -top * blockStride;
        top = 0;
    }
    if (left < 0) {
        blockOffset += -left * b;
        left = 0;
    }
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    if (right <= left || bottom <= top) return;

    // Clipping only ever narrows the rectangle, so here the block rows are
    // positive and every offset below lies inside the block.
    const auto rowBytes = static_cast<size_t>((right - left) * b);
    const uint8_t* source = pixels.data() + blockOffset;
    uint8_t* target = bitmap.ScanLine(static_cast<int32_t>(top)) + left * b;
    const int64_t stride = bitmap.Stride();
    for (int64_t y = top; y < bottom; ++y) {
        std::memcpy(target, source, rowBytes);
        source += blockStride;
        if (y + 1 < bottom) target -= stride;  // rows lie bottom-up
    }
}

}  // namespace tovrel
