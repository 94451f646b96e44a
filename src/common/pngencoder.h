// The PNG encoder: from pixel rows (or a bitmap) to the bytes of a PNG file;
// the caller writes them. Three kinds are made: indexed (8 bits per pixel, a
// 256-colour PLTE, alpha per index in tRNS), RGB and RGBA, all 8 bits per
// channel, non-interlaced, one IDAT chunk. TPngEncoder keeps its deflate
// stream and buffers from one picture to the next; the free functions make a
// fresh one per call. It also puts together animated indexed PNGs (APNG),
// frame by frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/bitmap.h"
#include "common/zlibstream.h"
#include "platform/palette.h"

namespace tovrel {

struct TPngColour {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;

    friend bool operator==(const TPngColour&, const TPngColour&) = default;
};

// The colour table of an indexed PNG: PLTE's 256 colours and the alpha of each
// index (written as tRNS up to the last index that is not opaque; none when
// every index is opaque).
struct TPngPalette {
    TPngPalette() { Alpha.fill(255); }

    std::array<TPngColour, 256> Colours{};
    std::array<uint8_t, 256> Alpha;  // 255: opaque
};

// The palette a BMP of an 8-bit bitmap carries, every index opaque: the
// palette's colours, or for no palette the even grey ramp the BMP writes.
TPngPalette OpaquePngPalette(const PaletteObject* palette);

// How deflate works on the rows: zlib's level (0 stores) and strategy, and
// the level of libdeflate for a picture small enough to be compressed whole
// (0: zlib does all; see ZSegmentDeflater). The named ones are those the
// program makes and its tests check; bench/pngchoice (tovrel-pngchoice)
// measures these and more of its own on the realistic benchmark installation
// against writing the BMP files of the same pictures, in the same run
// (BENCHMARKS.md has its table).
struct TPngCompression {
    int Level = 1;  // a compression made without values is Runs
    ZDeflater::Strategy Strategy = ZDeflater::Strategy::Rle;
    int WholeLevel = 2;

    static const TPngCompression Stored;   // no compression (zlib level 0): files as large as the BMP
    static const TPngCompression Runs;     // runs of equal bytes only (Z_RLE): the jobs'
    static const TPngCompression Default;  // zlib's level 6
    static const TPngCompression Best;     // zlib's level 9: the icon's, made once at build time

    friend bool operator==(const TPngCompression&, const TPngCompression&) = default;
};

inline constexpr TPngCompression TPngCompression::Stored{0, ZDeflater::Strategy::Default, 0};
// zlib: the level only has to be above 0. libdeflate: measured on the
// realistic installation's frames and sheets (BENCHMARKS.md), level 2 takes
// Z_RLE's time for a third less.
inline constexpr TPngCompression TPngCompression::Runs{1, ZDeflater::Strategy::Rle, 2};
inline constexpr TPngCompression TPngCompression::Default{6, ZDeflater::Strategy::Default, 6};
inline constexpr TPngCompression TPngCompression::Best{9, ZDeflater::Strategy::Default, 9};

// The filter of each true-colour row (an indexed row is always unfiltered:
// index differences say nothing), as the set of PNG filter types it is
// chosen from: bit t stands for type t (0 None, 1 Sub, 2 Up, 3 Average,
// 4 Paeth). One type: every row takes it; several: per row the one of them
// with the smallest sum of absolute differences, the lowest type on a tie.
// No type at all is None.
struct TPngRowFilter {
    uint8_t Types = 1;  // a filter made without a value is None

    static const TPngRowFilter None;
    static const TPngRowFilter Sub;       // the RGB images'
    static const TPngRowFilter Up;        // the sheets'
    static const TPngRowFilter Adaptive;  // all five per row: the icon's

    friend bool operator==(const TPngRowFilter&, const TPngRowFilter&) = default;
};

inline constexpr TPngRowFilter TPngRowFilter::None{1 << 0};
inline constexpr TPngRowFilter TPngRowFilter::Sub{1 << 1};
inline constexpr TPngRowFilter TPngRowFilter::Up{1 << 2};
inline constexpr TPngRowFilter TPngRowFilter::Adaptive{0x1F};

struct TPngOptions {
    TPngCompression Compression = TPngCompression::Runs;
    // false: every row unfiltered; true: RGB and RGBA rows take the filters below.
    bool FilterTrueColour = true;
    // Measured on the realistic installation with Z_RLE: Sub makes the 24-bit
    // images smallest and fastest, Up the sheets (adaptive filtering costs
    // half as much time again for files a few percent smaller).
    TPngRowFilter RgbFilter = TPngRowFilter::Sub;
    TPngRowFilter RgbaFilter = TPngRowFilter::Up;
    // Threads deflating a picture's segments: 2 uses the second core where
    // there is one; the bytes written are the same either way.
    int Threads = 2;
};

// What a PNG holds per pixel.
enum class TPngKind {
    Indexed,     // one palette index (colour type 3, a PLTE and maybe tRNS)
    RgbFromBgr,  // given blue, green, red; written red, green, blue (colour type 2)
    Rgba,        // red, green, blue, alpha, not premultiplied (colour type 6)
};

// Sizes beyond this many bytes of filtered rows are refused with EOutOfMemory
// before anything is allocated; it keeps the one IDAT chunk below 2^31 bytes
// and lies far above the largest bitmap (TBitmap::kMaxPixelBytes).
inline constexpr int64_t kMaxPngRawBytes = int64_t{1} << 30;

// An animated PNG (APNG) being put together, kept by its caller between the
// encoder's calls (other pictures may be encoded meanwhile): its bytes so far
// and where the animation stands. Reused from one animation to the next.
struct TApng {
    std::vector<uint8_t> Bytes;
    int32_t Width = 0;
    int32_t Height = 0;
    uint32_t FramesLeft = 0;  // frames still to be added
    uint32_t Sequence = 0;    // the next fcTL or fdAT's sequence number
    bool Open = false;
};

// One frame of an APNG: the rectangle of the canvas it replaces and how long
// it shows (DelayNumerator / DelayDenominator seconds). Each frame replaces
// its rectangle's pixels (blend op SOURCE) and stays when the next is drawn
// (dispose op NONE), so a frame that is the previous one with a rectangle
// changed is exactly that rectangle.
struct TApngFrame {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t DelayNumerator = 0;
    uint16_t DelayDenominator = 1000;
};

// The most bytes an indexed APNG of `frames` frames of width x height takes
// (each frame at its worst: the whole canvas, deflate's bound).
int64_t ApngBytes(int64_t width, int64_t height, int64_t frames);

// Rows are given top row first, `stride` bytes apart (stride at least the
// row's bytes), in one span that must hold stride x (height - 1) + the last
// row's bytes. width and height must be at least 1 (a PNG has no empty image)
// and at most 2^31 - 1; sizes that do not fit the span raise
// EInvalidGraphicOperation "Invalid PNG image".

// Indexed PNG: one byte per pixel, each the palette index it is written as.
std::vector<uint8_t> EncodePngIndexed(std::span<const uint8_t> rows, int32_t width, int32_t height, int64_t stride,
                                      const TPngPalette& palette, const TPngOptions& options = {});
// RGB PNG from rows of blue, green, red bytes (the 24-bit bitmap's layout).
std::vector<uint8_t> EncodePngRgbFromBgr(std::span<const uint8_t> rows, int32_t width, int32_t height,
                                         int64_t stride, const TPngOptions& options = {});
// RGBA PNG from rows of red, green, blue, alpha bytes (not premultiplied).
std::vector<uint8_t> EncodePngRgba(std::span<const uint8_t> rows, int32_t width, int32_t height, int64_t stride,
                                   const TPngOptions& options = {});

// The PNG of a bitmap as its BMP shows it: pf8bit gives an indexed PNG with
// the bitmap's palette (OpaquePngPalette), pf24bit an RGB PNG. Any other
// format raises EInvalidGraphicOperation "Invalid PNG image". A bitmap without
// pixels (width or height 0) is written as 1 x 1 with the one pixel 0 (index
// 0, or black), since PNG has no empty image.
std::vector<uint8_t> EncodePng(const TBitmap& bitmap, const TPngOptions& options = {});
// The same with the given colour table for a pf8bit bitmap (for example a
// sprite frame's colours with its transparency); pf24bit ignores it.
std::vector<uint8_t> EncodePng(const TBitmap& bitmap, const TPngPalette& palette, const TPngOptions& options = {});

// The encoder behind the functions above, for many pictures in a row: one
// deflate stream (reset per picture) and one output buffer, kept from call to
// call, so that a picture no larger than those before it allocates nothing.
// Every method that returns bytes returns a view of the encoder's buffer, good
// until the next picture is begun; the sizes and errors are the free
// functions'. After an error the encoder is ready for the next picture.
class TPngEncoder {
public:
    explicit TPngEncoder(const TPngOptions& options = {});  // raises EOutOfMemory or ECompressionError
    ~TPngEncoder();
    TPngEncoder(TPngEncoder&&) noexcept;
    TPngEncoder& operator=(TPngEncoder&&) noexcept;
    TPngEncoder(const TPngEncoder&) = delete;
    TPngEncoder& operator=(const TPngEncoder&) = delete;

    const TPngOptions& Options() const;

    std::span<const uint8_t> EncodeIndexed(std::span<const uint8_t> rows, int32_t width, int32_t height,
                                           int64_t stride, const TPngPalette& palette);
    std::span<const uint8_t> EncodeRgbFromBgr(std::span<const uint8_t> rows, int32_t width, int32_t height,
                                              int64_t stride);
    std::span<const uint8_t> EncodeRgba(std::span<const uint8_t> rows, int32_t width, int32_t height, int64_t stride);
    std::span<const uint8_t> Encode(const TBitmap& bitmap);
    std::span<const uint8_t> Encode(const TBitmap& bitmap, const TPngPalette& palette);

    // A picture given row by row: Begin (palette for Indexed only, nullptr
    // otherwise), then exactly `height` rows top first, each exactly width x
    // the kind's bytes per pixel (1, 3 or 4), then Finish. Nothing but the
    // encoder's own buffers holds the picture meanwhile. Begin raises as the
    // Encode methods do for the size (and EInvalidGraphicOperation "Invalid
    // PNG image" for a palette missing or given where none belongs); a row
    // of the wrong length, a row too many, or Finish before the last row
    // raises EInvalidGraphicOperation "Invalid PNG image".
    void Begin(TPngKind kind, int32_t width, int32_t height, const TPngPalette* palette = nullptr);
    // One row's room, the encoder's own, for a caller that puts rows together
    // in place: fill it and give it to AddRow. Raises as AddRow does when no
    // picture is begun.
    std::span<uint8_t> RowBuffer();
    void AddRow(std::span<const uint8_t> row);
    std::span<const uint8_t> Finish();

    // An indexed APNG of `frames` frames (at least 1) on a width x height
    // canvas, played `plays` times (0: for ever): Begin writes signature,
    // IHDR, PLTE (and tRNS) and acTL into apng.Bytes; each AddFrame the
    // frame's fcTL and its pixels (rows of frame.Width indices from the top,
    // `stride` bytes apart, as EncodeIndexed takes them) in IDAT for the
    // first frame, which must cover the whole canvas and is the picture a
    // viewer without APNG shows, in fdAT for the others; Finish, after the
    // last frame, IEND, and returns the file. Sizes and spans raise as
    // EncodeIndexed does; a rectangle outside the canvas, a first frame that
    // is not the whole canvas, a frame too many or Finish before the last
    // raise EInvalidGraphicOperation "Invalid PNG image" and close the
    // animation. Pictures of other kinds may be encoded between the calls.
    void BeginAnimation(TApng& apng, int32_t width, int32_t height, uint32_t frames, uint32_t plays,
                        const TPngPalette& palette);
    void AddAnimationFrame(TApng& apng, const TApngFrame& frame, std::span<const uint8_t> rows, int64_t stride);
    std::span<const uint8_t> FinishAnimation(TApng& apng);

private:
    std::span<const uint8_t> EncodeRows(TPngKind kind, const uint8_t* first, int64_t step, int32_t width,
                                        int32_t height, const TPngPalette* palette);
    std::span<const uint8_t> EncodeBitmap(const TBitmap& bitmap, const TPngPalette* palette);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovrel
