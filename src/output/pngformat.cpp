// PNG files: frames indexed with the sprite's transparency, images as the
// bitmap archive holds them; encoded ahead on a second thread where the
// settings allow.
#include "common/bitmap.h"
#include "common/filebytes.h"
#include "common/kvsysutils.h"
#include "common/zlibsegments.h"
#include "output/encodeahead.h"
#include "output/pictureformat.h"
#include "output/writequeue.h"
#include "platform/files.h"

namespace tovrel {
namespace {

// The bytes of a bitmap's rows, as the encoder takes them.
int64_t RawBytes(const TBitmap& bitmap) {
    return int64_t{bitmap.Width()} * bitmap.Height() * (bitmap.PixelFormat() == TPixelFormat::pf24bit ? 3 : 1);
}

class PngFormat final : public PictureFormat {
public:
    std::string_view Extension() const override { return ".png"; }
    bool UsesSpriteColours() const override { return true; }
    // deflate at its worst (the deflater's bound) over a filter byte a row,
    // plus the signature, the chunks' headers, the palette and its transparency.
    int64_t FrameBytes(int64_t width, int64_t height) const override {
        const auto raw = static_cast<uint64_t>((width + 1) * height);
        return static_cast<int64_t>(ZSegmentDeflater::Bound(raw)) + 8 + 5 * 12 + 13 + 3 * 256 + 256;
    }
    void WriteFrame(const std::string& path, const TBitmap& frame, const TPngPalette& colours, WriteQueue& queue,
                    platform::PathCache& paths) override {
        if (queue.EncodesAhead())
            return queue.WriteAhead(
                path, paths, false, RawBytes(frame), WriteQueue::Held::Copied,
                [&](PictureToEncode& p) { p.CopyFrom(frame, &colours); },
                [&](TPngEncoder& png) { return png.Encode(frame, colours); });
        SaveBytesToFile(path, queue.Png().Encode(frame, colours), paths);
    }
    void WriteImage(const std::string& path, const TBitmap& image, WriteQueue& queue,
                    platform::PathCache& paths) override {
        if (queue.EncodesAhead())
            return queue.WriteAhead(
                path, paths, true, RawBytes(image), WriteQueue::Held::Copied,
                [&](PictureToEncode& p) { p.CopyFrom(image, nullptr); },
                [&](TPngEncoder& png) { return png.Encode(image); });
        ForceFolder(FolderPart(path), paths);
        ClearReadOnly(path, paths);
        SaveBytesToFile(path, queue.Png().Encode(image), paths);
    }
};

}  // namespace

std::unique_ptr<PictureFormat> MakePngFormat() { return std::make_unique<PngFormat>(); }

}  // namespace tovrel
