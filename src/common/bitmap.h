// TBitmap: the one drawing surface. Rows lie bottom-up in one block with a
// 4-byte-aligned stride; SaveToFile writes it as a BMP file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/rawbytes.h"
#include "platform/palette.h"

namespace tovrel::platform {
class PathCache;
}

namespace tovrel {

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum class TBitmapHandleType { bmDIB, bmDDB };

// What the OS reports about a device-independent bitmap's pixel layout: bits
// per pixel, compression (0 none, 3 bit fields) and, for bit fields, the
// red, green and blue masks.
struct TDibDescription {
    static constexpr uint32_t kBiRgb = 0;
    static constexpr uint32_t kBiBitFields = 3;

    uint16_t BitCount = 0;
    uint32_t Compression = kBiRgb;
    uint32_t RedMask = 0;
    uint32_t GreenMask = 0;
    uint32_t BlueMask = 0;
};

class TBitmap {
public:
    // The largest pixel block (and row) a bitmap holds: 256 MiB, far above
    // any image of the game (an 8192 x 8192 bitmap of 32 bits fits). Larger
    // sizes are refused with EOutOfMemory before anything is allocated.
    static constexpr int64_t kMaxPixelBytes = int64_t{1} << 28;

    // Whether a bitmap of that size and bits per pixel stays within kMaxPixelBytes.
    static bool SizeAllowed(int32_t width, int32_t height, int bitsPerPixel);

    // A new bitmap is empty (0 x 0), device-dependent (pfDevice, bmDDB), without a palette.
    TBitmap() = default;
    // A bitmap moved from is left empty (0 x 0, pfDevice, no palette).
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(TBitmap&& other) noexcept;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int32_t Width() const;
    int32_t Height() const;
    // Keep pixel format and palette. A negative size counts as 0. Any change
    // of size or pixel format sets every pixel to 0; a size beyond
    // kMaxPixelBytes raises EOutOfMemory and leaves the bitmap unchanged.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    // Width and height at once, for a caller that writes every pixel next:
    // the pixels are left unset (the row padding is 0). A size beyond
    // kMaxPixelBytes raises EOutOfMemory and leaves the bitmap unchanged.
    void SetSizeForOverwrite(int32_t width, int32_t height);

    // pfDevice is device-dependent (bmDDB); every other format makes the
    // bitmap device-independent (bmDIB). pfDevice pixels take 32 bits.
    // pfCustom cannot be set here (EInvalidGraphicOperation "Invalid pixel
    // format"): use SetCustomFormat.
    TPixelFormat PixelFormat() const;
    void SetPixelFormat(TPixelFormat format);
    // bmDIB turns a pfDevice bitmap into pf32bit (the device's depth, same
    // pixels); bmDDB turns any other into pfDevice.
    TBitmapHandleType HandleType() const;
    void SetHandleType(TBitmapHandleType type);

    // Makes the bitmap a device-independent pfCustom bitmap with this layout
    // (bit count 1, 4, 8, 16, 24 or 32; compression 0, or 3 with 16 or 32
    // bits); anything else raises EInvalidGraphicOperation "Invalid pixel format".
    void SetCustomFormat(const TDibDescription& description);
    // The layout of a device-independent bitmap that holds pixels, as the OS
    // describes it; false for a device-dependent or empty bitmap.
    bool GetDibDescription(TDibDescription& description) const;
    // Bits of one pixel in the pixel block.
    int BitsPerPixel() const;

    // The bitmap owns the palette from now on; the previous one is released.
    void SetPalette(PaletteHandle palette);
    const PaletteObject* Palette() const;

    // Row y (0 the top row); raises "Scan line index out of range" outside the rows.
    uint8_t* ScanLine(int32_t y);
    const uint8_t* ScanLine(int32_t y) const;
    // Bytes from one row to the next (rows lie bottom-up: row y + 1 is Stride() lower).
    int32_t Stride() const;

    // Raised by Changed() only: whoever writes pixels through ScanLine calls
    // Changed() afterwards. The setters above do not raise it.
    std::function<void(TBitmap&)> OnChange;
    void Changed();

    // The BMP file's bytes.
    std::vector<uint8_t> EncodeBmp() const;
    // Writes the BMP file in one write, replacing a file of that name; raises
    // EFCreateError ("Cannot create file "%s". %s") when it cannot.
    void SaveToFile(const std::string& path) const;
    // The same, the path found through a run's path cache.
    void SaveToFile(const std::string& path, platform::PathCache& paths) const;

private:
    // Lays the pixel block out for a new size or format; all pixels become 0
    // unless size and bits per pixel stay the same.
    void Relayout(int32_t width, int32_t height, TPixelFormat format, const TDibDescription& custom);
    // Sizes the pixel block; its bytes are left as they are.
    void Resize(int32_t width, int32_t height, TPixelFormat format, int bits);
    // The file header, information header, masks and colour table; returns their length.
    size_t EncodeBmpHeader(uint8_t* out) const;
    // Where row y (0 the top row) starts in the pixel block; raises outside the rows.
    size_t RowOffset(int32_t y) const;

    int32_t width_ = 0;
    int32_t height_ = 0;
    TPixelFormat format_ = TPixelFormat::pfDevice;
    TBitmapHandleType handleType_ = TBitmapHandleType::bmDDB;
    TDibDescription custom_;  // the layout of a pfCustom bitmap
    PaletteHandle palette_;
    int32_t stride_ = 0;
    // Rows bottom-up: the last row (height - 1) first. Its capacity is kept
    // when the bitmap shrinks, so a bitmap reused frame after frame stops
    // allocating once it has held its largest frame.
    RawBytes pixels_;
};

}  // namespace tovrel
