/*
 * Keeps a picture as one block of bottom-up rows and writes it out as a BMP. The size and format
 * setters go through Relayout, which keeps the pixels when size and depth stay the same and
 * otherwise has Resize lay out the block and then clears it; SetSizeForOverwrite skips that
 * clearing. DescriptionOf supplies the layout for both the sizing and the file header, so the two
 * agree. As the rows already lie in file order, encoding and saving only put a header before the
 * block.
 */
#include "common/bitmap.h"

#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "common/bytewriter.h"
#include "common/exceptions.h"
#include "common/filebytes.h"
#include "platform/files.h"

namespace tovrel {
namespace {

constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kInfoHeaderSize = 40;
constexpr int32_t kMasksSize = 12;

// Admits only depths the rest can handle: up to 8 bits the colour table gets 1 << BitCount
// entries, and masks go only with 16 or 32 bits.
bool ValidCustom(const TDibDescription& d) {
    switch (d.BitCount) {
        case 1: case 4: case 8: case 24:
            return d.Compression == TDibDescription::kBiRgb;
        case 16: case 32:
            return d.Compression == TDibDescription::kBiRgb || d.Compression == TDibDescription::kBiBitFields;
        default:
            return false;
    }
}

// The layout each pixel format stands for.
TDibDescription DescriptionOf(TPixelFormat format, const TDibDescription& custom) {
    // Fields a case leaves alone keep their defaults, no compression and zero masks.
    TDibDescription d;
    switch (format) {
        case TPixelFormat::pf1bit: d.BitCount = 1; break;
        case TPixelFormat::pf4bit: d.BitCount = 4; break;
        case TPixelFormat::pf8bit: d.BitCount = 8; break;
        case TPixelFormat::pf15bit: d.BitCount = 16; break;  // 5-5-5 is the default 16-bit layout
        // An uncompressed 16-bit BMP means 5-5-5, so 5-6-5 must spell out its masks: 5 bits red, 6
        // green, 5 blue.
        case TPixelFormat::pf16bit:
            d.BitCount = 16;
            d.Compression = TDibDescription::kBiBitFields;
            d.RedMask = 0xF800;
            d.GreenMask = 0x07E0;
            d.BlueMask = 0x001F;
            break;
        case TPixelFormat::pf24bit: d.BitCount = 24; break;
        case TPixelFormat::pf32bit:
        case TPixelFormat::pfDevice: d.BitCount = 32; break;  // the display depth of today's machines
        // The custom layout is read for this format alone, so callers can pass it along with any
        // format.
        case TPixelFormat::pfCustom: d = custom; break;
    }
    return d;
}

// Bytes of one row: whole 32-bit words.
int64_t StrideFor(int32_t width, int bitsPerPixel) {
    // Three pixels of 24 bits are 72 bits: (72 + 31) / 32 * 4 = 12 bytes, 9 of pixels and 3 of
    // padding. The product is 64-bit because a wide row can exceed 32 bits.
    return (static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

}  // namespace

bool TBitmap::SizeAllowed(int32_t width, int32_t height, int bitsPerPixel) {
    const int64_t stride = StrideFor(width < 0 ? 0 : width, bitsPerPixel);
    const int64_t rows = height < 0 ? 0 : height;
    // Dividing the limit avoids an overflowing product. At 32 bits, 8192 x 8192 has a stride of
    // 32768 and 2^28 / 8192 is 32768, so it fits; with 8193 rows the quotient is 32764 and it is
    // refused. A single row is limited even when there are no rows.
    return stride <= kMaxPixelBytes && (rows == 0 || stride <= kMaxPixelBytes / rows);
}

TBitmap::TBitmap(TBitmap&& other) noexcept { *this = std::move(other); }

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
    // Without this, moving a bitmap onto itself would empty it.
    if (this == &other) return *this;
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    format_ = std::exchange(other.format_, TPixelFormat::pfDevice);
    handleType_ = std::exchange(other.handleType_, TBitmapHandleType::bmDDB);
    custom_ = std::exchange(other.custom_, TDibDescription{});
    palette_ = std::move(other.palette_);
    stride_ = std::exchange(other.stride_, 0);
    pixels_ = std::move(other.pixels_);
    OnChange = std::move(other.OnChange);
    // A std::function moved from is left in an unspecified state, so it is cleared explicitly.
    other.OnChange = nullptr;
    return *this;
}

int32_t TBitmap::Width() const { return width_; }
int32_t TBitmap::Height() const { return height_; }

void TBitmap::SetWidth(int32_t width) { Relayout(width < 0 ? 0 : width, height_, format_, custom_); }
void TBitmap::SetHeight(int32_t height) { Relayout(width_, height < 0 ? 0 : height, format_, custom_); }

TPixelFormat TBitmap::PixelFormat() const { return format_; }

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == TPixelFormat::pfCustom) throw EInvalidGraphicOperation("Invalid pixel format");
    if (format == format_) return;
    // Comes before the handle type changes, so a refused size leaves both as they were. Between
    // pfDevice and pf32bit the depth stays 32 and the pixels survive.
    Relayout(width_, height_, format, custom_);
    handleType_ = format == TPixelFormat::pfDevice ? TBitmapHandleType::bmDDB : TBitmapHandleType::bmDIB;
}

TBitmapHandleType TBitmap::HandleType() const { return handleType_; }

void TBitmap::SetHandleType(TBitmapHandleType type) {
    // The handle type is bmDDB exactly when the format is pfDevice. Without this return, asking
    // for bmDIB on a pf24bit bitmap would turn it into pf32bit and clear it.
    if (type == handleType_) return;
    SetPixelFormat(type == TBitmapHandleType::bmDIB ? TPixelFormat::pf32bit : TPixelFormat::pfDevice);
}

void TBitmap::SetCustomFormat(const TDibDescription& description) {
    if (!ValidCustom(description)) throw EInvalidGraphicOperation("Invalid pixel format");
    TDibDescription custom = description;
    if (custom.Compression != TDibDescription::kBiBitFields) custom.RedMask = custom.GreenMask = custom.BlueMask = 0;
    // custom_ must still hold the old layout here, because Relayout compares the new depth with
    // BitsPerPixel(). Stored first, a change from 8 to 24 custom bits would look like no change
    // and keep the smaller block.
    Relayout(width_, height_, TPixelFormat::pfCustom, custom);
    custom_ = custom;
    handleType_ = TBitmapHandleType::bmDIB;
}

bool TBitmap::GetDibDescription(TDibDescription& description) const {
    if (handleType_ != TBitmapHandleType::bmDIB || width_ == 0 || height_ == 0) return false;
    description = DescriptionOf(format_, custom_);
    return true;
}

int TBitmap::BitsPerPixel() const { return DescriptionOf(format_, custom_).BitCount; }

void TBitmap::SetPalette(PaletteHandle palette) { palette_ = std::move(palette); }
const PaletteObject* TBitmap::Palette() const { return palette_.get(); }

size_t TBitmap::RowOffset(int32_t y) const {
    if (y < 0 || y >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
    // With 3 rows and a stride of 12, row 0 starts at (3 - 1 - 0) * 12 = 24 and row 2 at 0.
    return static_cast<size_t>(static_cast<int64_t>(height_ - 1 - y) * stride_);
}

// The pointer holds only until the pixel block is next resized or moved.
uint8_t* TBitmap::ScanLine(int32_t y) { return pixels_.Data() + RowOffset(y); }
const uint8_t* TBitmap::ScanLine(int32_t y) const { return pixels_.Data() + RowOffset(y); }
int32_t TBitmap::Stride() const { return stride_; }

void TBitmap::Changed() {
    if (OnChange) OnChange(*this);
}

void TBitmap::Resize(int32_t width, int32_t height, TPixelFormat format, int bits) {
    // Callers must already have turned negative sizes into 0: this check counts them as 0, but the
    // stride and block size below would not.
    if (!SizeAllowed(width, height, bits)) throw EOutOfMemory();
    const int64_t stride = StrideFor(width, bits);
    RaisingOutOfMemory([&] {
        // Keeps the memory it has when that is large enough; rows of a bitmap
        // 0 pixels wide still get a real (empty) address.
        pixels_.Resize(static_cast<size_t>(stride * height));
    });
    // Set only once the block is there, so a failure above leaves the bitmap unchanged. The stride
    // fits 32 bits because the check caps it at 2^28.
    width_ = width;
    height_ = height;
    format_ = format;
    stride_ = static_cast<int32_t>(stride);
}

void TBitmap::Relayout(int32_t width, int32_t height, TPixelFormat format, const TDibDescription& custom) {
    const int bits = DescriptionOf(format, custom).BitCount;
    // Only the depth counts, not the format: going from pf15bit to pf16bit keeps the bytes, which
    // then read as 5-6-5.
    if (width == width_ && height == height_ && bits == BitsPerPixel()) {
        format_ = format;
        return;  // same block: the pixels stay
    }
    Resize(width, height, format, bits);
    if (!pixels_.Empty()) std::memset(pixels_.Data(), 0, pixels_.Size());
}

void TBitmap::SetSizeForOverwrite(int32_t width, int32_t height) {
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    const int bits = BitsPerPixel();
    Resize(width, height, format_, bits);
    // Only the padding at the end of each row is never written by the caller.
    const int64_t used = (static_cast<int64_t>(width) * bits + 7) / 8;
    const int64_t padding = stride_ - used;
    // Rows are whole 32-bit words: clearing each row's last word clears its
    // padding, and the pixel bytes in that word are the caller's to write.
    constexpr uint32_t kZero = 0;
    // Padding is saved with the rows, so stale bytes would end up in the file. It is at most 3
    // bytes, so one word covers it; row counts from 1 because row * stride_ is that row's end.
    if (padding > 0)
        for (int64_t row = 1; row <= height; ++row) std::memcpy(pixels_.Data() + row * stride_ - 4, &kZero, 4);
}

// The largest header: file and information headers, bit-field masks, 256 colours.
constexpr size_t kMaxBmpHeader = kFileHeaderSize + kInfoHeaderSize + kMasksSize + 4 * 256;

// p must have room for kMaxBmpHeader bytes; only the returned number of them is set.
size_t TBitmap::EncodeBmpHeader(uint8_t* p) const {
    const TDibDescription d = DescriptionOf(format_, custom_);
    const bool masks = d.Compression == TDibDescription::kBiBitFields;
    const int32_t tableEntries = d.BitCount <= 8 ? (1 << d.BitCount) : 0;
    // An 8-bit bitmap has its pixels at 14 + 40 + 4 * 256 = 1078, a 5-6-5 one at 14 + 40 + 12 =
    // 66.
    const int64_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + (masks ? kMasksSize : 0) + 4 * tableEntries;
    const int64_t imageSize = static_cast<int64_t>(stride_) * height_;
    const int64_t fileSize = pixelOffset + imageSize;  // at most kMaxPixelBytes + 1078
    // Clears the reserved fields and the fourth byte of each colour, which are not written below.
    std::memset(p, 0, static_cast<size_t>(pixelOffset));

    // File header.
    p[0] = 'B';
    p[1] = 'M';
    PutI32(p + 2, static_cast<uint32_t>(fileSize));
    PutI32(p + 10, static_cast<uint32_t>(pixelOffset));

    // Information header: positive height, so the rows run bottom-up as they lie in memory.
    uint8_t* info = p + kFileHeaderSize;
    PutI32(info + 0, kInfoHeaderSize);
    PutI32(info + 4, static_cast<uint32_t>(width_));
    PutI32(info + 8, static_cast<uint32_t>(height_));
    // The plane count, which the BMP format requires to be 1.
    PutU16(info + 12, 1);
    PutU16(info + 14, d.BitCount);
    PutI32(info + 16, d.Compression);
    PutI32(info + 20, static_cast<uint32_t>(imageSize));
    PutI32(info + 32, static_cast<uint32_t>(tableEntries));  // colours used; resolution and important colours stay 0

    uint8_t* next = info + kInfoHeaderSize;
    if (masks) {
        PutI32(next + 0, d.RedMask);
        PutI32(next + 4, d.GreenMask);
        PutI32(next + 8, d.BlueMask);
        next += kMasksSize;
    }

    // Colour table: the palette's entries in order (blue, green, red, 0);
    // a bitmap without a palette gets an even grey ramp.
    for (int32_t i = 0; i < tableEntries; ++i, next += 4) {
        if (palette_) {
            const TPaletteEntry& e = palette_->Entries[static_cast<size_t>(i)];
            next[0] = e.peBlue;
            next[1] = e.peGreen;
            next[2] = e.peRed;
        } else {
            // For 4 bits the steps are 255 / 15 = 17, from 0 to 255; a table has at least 2
            // entries, so the divisor is never 0.
            const auto grey = static_cast<uint8_t>(i * 255 / (tableEntries - 1));
            next[0] = next[1] = next[2] = grey;
        }
    }
    return static_cast<size_t>(pixelOffset);
}

std::vector<uint8_t> TBitmap::EncodeBmp() const {
    std::array<uint8_t, kMaxBmpHeader> header;
    const size_t headerSize = EncodeBmpHeader(header.data());
    const size_t imageSize = static_cast<size_t>(stride_) * static_cast<size_t>(height_);
    std::vector<uint8_t> out;
    RaisingOutOfMemory([&] {
        // Reserving the full size up front keeps the two inserts below from reallocating.
        out.reserve(headerSize + imageSize);
    });
    out.insert(out.end(), header.begin(), header.begin() + static_cast<std::ptrdiff_t>(headerSize));
    // The rows already lie bottom-up with padded strides: one block.
    out.insert(out.end(), pixels_.Data(), pixels_.Data() + imageSize);
    return out;
}

void TBitmap::SaveToFile(const std::string& path) const {
    // This cache lasts for one save; a caller writing many files passes its own to the other
    // overload.
    platform::PathCache paths;
    SaveToFile(path, paths);
}

void TBitmap::SaveToFile(const std::string& path, platform::PathCache& paths) const {
    std::array<uint8_t, kMaxBmpHeader> header;
    const size_t headerSize = EncodeBmpHeader(header.data());
    const int64_t imageSize = static_cast<int64_t>(stride_) * height_;
    // Passing two pieces avoids the joined copy that EncodeBmp makes. They point into the local
    // header and the bitmap's own block, so both must stay unchanged until the write returns.
    const platform::WritePiece pieces[] = {{header.data(), static_cast<int64_t>(headerSize)},
                                           {pixels_.Data(), imageSize}};
    SaveBytesToFile(path, pieces, paths);
}

}  // namespace tovrel
