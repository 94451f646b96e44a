// TBitmap: the one drawing surface. Rows lie bottom-up in one block with a
// 4-byte-aligned stride; SaveToFile writes it as a BMP file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/palette.h"

namespace tovrel {

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum class TBitmapHandleType { bmDIB, bmDDB };

class TBitmap {
public:
    int32_t Width() const;
    int32_t Height() const;
    void SetWidth(int32_t width);    // keeps pixel format and palette
    void SetHeight(int32_t height);  // keeps pixel format and palette

    TPixelFormat PixelFormat() const;
    void SetPixelFormat(TPixelFormat format);
    TBitmapHandleType HandleType() const;
    void SetHandleType(TBitmapHandleType type);

    // The bitmap owns the palette from now on; the previous one is released.
    void SetPalette(PaletteHandle palette);
    const PaletteObject* Palette() const;

    // Row y (0 the top row); raises "Scan line index out of range" outside the rows.
    uint8_t* ScanLine(int32_t y);
    const uint8_t* ScanLine(int32_t y) const;
    // Bytes from one row to the next (rows lie bottom-up: row y + 1 is Stride() lower).
    int32_t Stride() const;

    std::function<void(TBitmap&)> OnChange;
    void Changed();

    // The BMP file's bytes.
    std::vector<uint8_t> EncodeBmp() const;
    // Writes the BMP file in one write, replacing a file of that name; raises
    // EFCreateError ("Cannot create file "%s". %s") when it cannot.
    void SaveToFile(const std::string& path) const;

private:
    // implementation-defined members
};

}  // namespace tovrel
