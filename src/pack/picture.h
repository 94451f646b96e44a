// A picture read from a BMP or PNG file that a paint program may have
// written: palette indices with their palette, or colours (with alpha), rows
// from the top. The readers keep what the file holds and convert nothing
// that would lose it (indices stay indices).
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
    Rgb,      // red, green, blue
    Rgba,     // red, green, blue, alpha (0 transparent, 255 opaque)
};

struct TPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    TPictureKind Kind = TPictureKind::Indexed;
    // Rows from the top, no padding: 1, 3 or 4 bytes a pixel by Kind.
    std::vector<uint8_t> Pixels;
    // Indexed: the file's colours as red, green, blue; colours the file does
    // not give are black.
    std::array<uint8_t, 768> Palette{};
    int32_t PaletteColours = 0;

    int BytesPerPixel() const { return Kind == TPictureKind::Indexed ? 1 : Kind == TPictureKind::Rgb ? 3 : 4; }
};

// Pictures larger than these are refused before anything is allocated for them.
inline constexpr int32_t kMaxPictureSide = 1 << 15;
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;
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

// Refuses a size beyond the limits above, or an empty one.
void RequirePictureSize(int64_t width, int64_t height);

// A BMP file (its first bytes "BM") or a PNG file, by its first bytes.
// Raises EPictureInvalid.
TPicture ReadPicture(std::span<const uint8_t> file);

// The picture in the file at path; raises EPackError naming the file and
// what is wrong with it.
TPicture ReadPictureFile(const std::string& path);

}  // namespace tovrel
