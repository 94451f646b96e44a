// The bytes per pixel of a LOD image are not stored; they follow from the head
// and, when width x height is 0, from the length of the image.
#include "lod/lodimage.h"

#include <memory>
#include <span>

#include "common/bitmap.h"
#include "common/bytereader.h"
#include "common/exceptions.h"
#include "common/kvdeflod.h"
#include "common/kvgraphics.h"

namespace tovrel {
namespace {

constexpr int64_t kHeadSize = 12;
constexpr int64_t kPaletteSize = 768;
// An image of no pixels counts as 8-bit when it has room for the head and a palette.
constexpr int64_t kPalettedImageMinSize = kHeadSize + kPaletteSize;  // 780

// Every image that does not hold what its head promises gets this one message.
constexpr const char* kInvalidImageMessage = "Image file is invalid";

[[noreturn]] void RaiseInvalidImage() { throw EInvalidImage(kInvalidImageMessage); }

// The format's products are signed 32-bit and wrap.
int32_t Multiply32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// An image checked against its data: its pixel rows and, for 8 bits, its palette.
struct LodImage {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerPixel = 0;
    std::span<const uint8_t> Pixels;
    std::span<const uint8_t> Palette;
};

// Reads the head, derives the bytes per pixel and checks the image against
// the length of its data, all before any bitmap is touched.
TLodImageShape ShapeOf(int32_t pixelSize, int32_t width, int32_t height, int64_t length) {
    const int32_t area = Multiply32(width, height);
    int32_t b;
    if (area != 0)
        // Divided in 64 bits so that the one quotient 32 bits cannot hold
        // (-2^31 / -1) wraps like the products instead of trapping.
        b = static_cast<int32_t>(static_cast<uint32_t>(int64_t{pixelSize} / area));
    else
        b = length >= kPalettedImageMinSize ? 1 : 3;
    if (Multiply32(b, area) != pixelSize) throw EAssertionFailed("lod", 184);
    if (b != 1 && b != 3) throw EAssertionFailed("lod", 186);

    // Both conditions hold for some negative heads too (-1 x -1 with one
    // pixel byte); such an image has no rows to draw.
    if (width < 0 || height < 0 || pixelSize < 0) RaiseInvalidImage();

    // The bytes the copy will read, counted without wrapping: when the 32-bit
    // product wrapped they differ from the pixel size and the image is refused.
    const int64_t pixelCount = int64_t{width} * height;  // below 2^62
    if (pixelCount > pixelSize) RaiseInvalidImage();
    const int64_t pixelBytes = b * pixelCount;
    if (pixelBytes != pixelSize) RaiseInvalidImage();
    if (length - kHeadSize < pixelBytes + (b == 1 ? kPaletteSize : 0)) RaiseInvalidImage();

    if (!TBitmap::SizeAllowed(width, height, 8 * b)) throw EOutOfMemory();
    return TLodImageShape{width, height, 8 * b};
}

LodImage ReadLodImage(std::span<const uint8_t> data) {
    const ByteReader reader(data, RaiseInvalidImage);
    const TLodImageShape shape = ShapeOf(reader.I32(0), reader.I32(4), reader.I32(8), reader.Size());
    LodImage image;
    image.Width = shape.Width;
    image.Height = shape.Height;
    image.BytesPerPixel = shape.Bits / 8;
    const int64_t pixelBytes = int64_t{shape.Width} * shape.Height * image.BytesPerPixel;
    image.Pixels = reader.Bytes(kHeadSize, pixelBytes);
    if (image.BytesPerPixel == 1) image.Palette = reader.Bytes(kHeadSize + pixelBytes, kPaletteSize);
    return image;
}

void DrawLodImage(const LodImage& image, TBitmap& bitmap) {
    bitmap.SetWidth(0);
    bitmap.SetHeight(0);
    bitmap.SetPixelFormat(image.BytesPerPixel == 1 ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
    if (image.BytesPerPixel == 1) bitmap.SetPalette(MakePalette(image.Palette.first<kPaletteSize>()));
    // Width and height at once, without clearing: the copy below sets every pixel.
    bitmap.SetSizeForOverwrite(image.Width, image.Height);
    // The rows follow each other without padding, top row first: the block BufferToBitmap takes.
    BufferToBitmap(image.Pixels, bitmap, TRect{0, 0, image.Width, image.Height});
}

}  // namespace

TLodImageShape LodImageShape(std::span<const uint8_t> head, int64_t length) {
    const ByteReader reader(head, RaiseInvalidImage);
    return ShapeOf(reader.I32(0), reader.I32(4), reader.I32(8), length);
}

void ImageToBitmap(const TByteDynArray& image, TBitmap& bitmap) {
    const TByteDynArray held = image;
    DrawLodImage(ReadLodImage(held.Span()), bitmap);
}

std::unique_ptr<TBitmap> ImageToBitmap(const TByteDynArray& image) {
    const TByteDynArray held = image;
    const LodImage checked = ReadLodImage(held.Span());
    auto bitmap = std::make_unique<TBitmap>();  // released by its owner if drawing fails
    DrawLodImage(checked, *bitmap);
    return bitmap;
}

}  // namespace tovrel
