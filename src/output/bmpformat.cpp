// BMP files, as always: 8-bit frames with the sprite's palette, images as
// the bitmap archive holds them.
#include "common/bitmap.h"
#include "common/kvsysutils.h"
#include "output/pictureformat.h"
#include "platform/files.h"

namespace tovrel {
namespace {

// An 8-bit BMP file: file and information headers, 256 colours, rows of whole words.
int64_t Bmp8Bytes(int64_t width, int64_t height) { return 14 + 40 + 4 * 256 + (width + 3) / 4 * 4 * height; }

class BmpFormat final : public PictureFormat {
public:
    std::string_view Extension() const override { return ".bmp"; }
    bool UsesSpriteColours() const override { return false; }
    int64_t FrameBytes(int64_t width, int64_t height) const override { return Bmp8Bytes(width, height); }
    void WriteFrame(const std::string& path, const TBitmap& frame, const TPngPalette& /*colours*/,
                    WriteQueue& /*queue*/, platform::PathCache& paths) override {
        frame.SaveToFile(path, paths);
    }
    void WriteImage(const std::string& path, const TBitmap& image, WriteQueue& /*queue*/,
                    platform::PathCache& paths) override {
        // A folder that cannot be made is not reported here: the save below then fails.
        ForceFolder(FolderPart(path), paths);
        ClearReadOnly(path, paths);
        image.SaveToFile(path, paths);
    }
};

}  // namespace

std::unique_ptr<PictureFormat> MakeBmpFormat() { return std::make_unique<BmpFormat>(); }

}  // namespace tovrel
