// How the pictures of one file format are written: a sprite's frames and the
// bitmap archive's images. A new file format is one class behind this, in a
// file of its own, and one row of the formats table (outputformat.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/pngencoder.h"
#include "output/outputformat.h"

namespace tovrel {

class TBitmap;
class WriteQueue;
namespace platform {
class PathCache;
}

class PictureFormat {
public:
    virtual ~PictureFormat() = default;

    // The files' extension, with its dot.
    virtual std::string_view Extension() const = 0;
    // Whether frames need the sprite's colours with their transparency.
    virtual bool UsesSpriteColours() const = 0;
    // The most bytes the file of a frame of that full size takes.
    virtual int64_t FrameBytes(int64_t width, int64_t height) const = 0;
    // Writes a sprite frame (an 8-bit bitmap of its full size) as a whole
    // file, replacing one of that name, in the queue's turn; colours as the
    // sprite's transparency gives them (used only when UsesSpriteColours()).
    virtual void WriteFrame(const std::string& path, const TBitmap& frame, const TPngPalette& colours,
                            WriteQueue& queue, platform::PathCache& paths) = 0;
    // Writes an image of the bitmap archive (8-bit opaque, or 24-bit), its
    // folder forced and a read-only file of that name replaced.
    virtual void WriteImage(const std::string& path, const TBitmap& image, WriteQueue& queue,
                            platform::PathCache& paths) = 0;
};

// The format's writer, one for a run: from the formats table.
std::unique_ptr<PictureFormat> MakePictureFormat(OutputFormat format);

// The formats, each in its own file.
std::unique_ptr<PictureFormat> MakeBmpFormat();
std::unique_ptr<PictureFormat> MakePngFormat();

}  // namespace tovrel
