// A picture read from a BMP or PNG file that a paint program may have
// written: palette indices with their palette (and its transparency), or
// colours (with alpha), rows from the top. The readers decode row by row and
// hand each row to a receiver, so that no copy of the whole picture in
// another form is ever held; ReadPicture without a receiver collects them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/exceptions.h"

namespace tovrel {

enum class TPictureKind {
    Indexed,  // one palette index a pixel
    Rgb,      // red, green, blue: every pixel opaque
    Rgba,     // red, green, blue, alpha (0 transparent, 255 opaque)
};

// What a picture file says before its pixels.
struct TPictureHead {
    int32_t Width = 0;
    int32_t Height = 0;
    TPictureKind Kind = TPictureKind::Indexed;
    // Indexed: the file's colours as red, green, blue; colours the file does
    // not give are black.
    std::array<uint8_t, 768> Palette{};
    // Indexed: each colour's alpha (a PNG's tRNS); 255 where the file gives none.
    std::array<uint8_t, 256> PaletteAlpha = [] {
        std::array<uint8_t, 256> opaque{};
        opaque.fill(255);
        return opaque;
    }();
    int32_t PaletteColours = 0;
};

// Receives a picture as it is decoded.
class TPictureSink {
public:
    virtual ~TPictureSink() = default;
    // Once, before any pixel; may refuse the picture by raising.
    virtual void Begin(const TPictureHead& head) = 0;
    // Pixels of row y (from the top) at x = first, first + step, and so on:
    // one index each for an indexed picture, red, green, blue and alpha
    // otherwise. Every pixel comes exactly once; rows in any order.
    virtual void Pixels(int32_t y, int32_t first, int32_t step, std::span<const uint8_t> pixels) = 0;
};

struct TPicture : TPictureHead {
    // Rows from the top, no padding: 1, 3 or 4 bytes a pixel by Kind.
    std::vector<uint8_t> Pixels;

    int BytesPerPixel() const { return Kind == TPictureKind::Indexed ? 1 : Kind == TPictureKind::Rgb ? 3 : 4; }
};

// Pictures larger than these are refused before anything is allocated for
// them: a side of 32,768 pixels, and in all 2^22 pixels (2048 x 2048) plus 4
// for each byte of the file, at most 2^26. A file of 1 MiB gives at most
// 8.4 million pixels, which every packer holds in well under 64 MiB; larger
// pictures come from files that hold more of their pixels (an uncompressed
// BMP is always large enough).
inline constexpr int32_t kMaxPictureSide = 1 << 15;
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// A fuzzer's small inputs would spend their time on millions of blank
// pixels; it explores the readers at 64 x 64 just as well.
inline constexpr int64_t kFreePicturePixels = int64_t{1} << 12;
#else
inline constexpr int64_t kFreePicturePixels = int64_t{1} << 22;
#endif
inline constexpr int64_t kPicturePixelsPerByte = 4;
// Picture files longer than this are refused before they are read.
inline constexpr int64_t kMaxPictureFileBytes = int64_t{1} << 30;

// A file that is no picture the readers take; the message says what is
// wrong and, where it helps, how to save it instead.
class EPictureInvalid : public Exception {
public:
    using Exception::Exception;
};

// The handler of the readers' bounds-checked reads: the file ends too soon.
[[noreturn]] void RaisePictureCut();

// The most pixels a picture file of fileBytes bytes may have.
int64_t MostPicturePixels(int64_t fileBytes);

// Refuses a size beyond the limits above for a file of fileBytes bytes, or a
// negative one.
void RequirePictureSize(int64_t width, int64_t height, int64_t fileBytes);

// A BMP file (its first bytes "BM") or a PNG file, by its first bytes,
// handed to sink. Raises EPictureInvalid (and whatever the sink raises).
void ReadPicture(std::span<const uint8_t> file, TPictureSink& sink);

// The same, collected whole.
TPicture ReadPicture(std::span<const uint8_t> file);

// The picture in the file at path; raises EPackError naming the file and
// what is wrong with it.
void ReadPictureFile(const std::string& path, TPictureSink& sink);
TPicture ReadPictureFile(const std::string& path);

}  // namespace tovrel
