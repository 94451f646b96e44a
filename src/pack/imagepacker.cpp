/*
 * Turns a decoded picture into the bytes of a LOD image in memory, then writes them out through a
 * file that takes the target's place only at the commit.
 */
#include "pack/imagepacker.h"

#include "common/bytewriter.h"
#include "common/kvsysutils.h"
#include "pack/besidefile.h"
#include "pack/packerror.h"

namespace tovrel {

std::vector<uint8_t> LodImageOf(const TPicture& picture) {
    // Widened before multiplying, so a large width times height cannot overflow 32 bits.
    const int64_t pixels = int64_t{picture.Width} * picture.Height;
    std::vector<uint8_t> image;
    if (picture.Kind == TPictureKind::Indexed) {
        image.reserve(static_cast<size_t>(12 + pixels + 768));
        AppendI32(image, pixels);
        AppendI32(image, picture.Width);
        AppendI32(image, picture.Height);
        image.insert(image.end(), picture.Pixels.begin(), picture.Pixels.end());
        image.insert(image.end(), picture.Palette.begin(), picture.Palette.end());
        return image;
    }
    image.reserve(static_cast<size_t>(12 + 3 * pixels));
    // The head's first word counts pixel bytes: a 10 by 4 picture gives 120 here, but 40 when
    // indexed, its palette uncounted.
    AppendI32(image, 3 * pixels);
    AppendI32(image, picture.Width);
    AppendI32(image, picture.Height);
    const int step = picture.BytesPerPixel();
    for (int64_t i = 0; i < pixels; ++i) {
        const uint8_t* p = picture.Pixels.data() + i * step;
        // Only 4-byte pixels carry alpha; with width 10, pixel 23 is reported at 3, 2, counted
        // from zero.
        if (step == 4 && p[3] != 255)
            throw EPictureInvalid("has a pixel that is not opaque at " + std::to_string(i % picture.Width) + ", " +
                                  std::to_string(i / picture.Width) +
                                  ": an image of the archive has no transparency; save it without an alpha channel");
        // Each pixel blue, green, red: the byte order of a 24-bit bitmap row.
        image.insert(image.end(), {p[2], p[1], p[0]});
    }
    return image;
}

TImagePackResult PackImage(const std::string& source, const std::string& out) {
    RefuseOutputAmongInputs(out, {source});
    const TPicture picture = ReadPictureFile(source);
    std::vector<uint8_t> image;
    try {
        image = LodImageOf(picture);
    } catch (const EPictureInvalid& e) {
        // The conversion knows no path, so its message starts at the verb and gets its subject
        // here.
        throw EPackError("the picture \"" + PathForMessage(source) + "\" " + e.Message());
    }
    // Opened only after the conversion succeeded, so a refused picture never reaches the output.
    TFileBeside file(out);
    file.Append(image);
    file.Commit();
    return {picture.Width, picture.Height, picture.Kind == TPictureKind::Indexed ? 8 : 24};
}

}  // namespace tovrel
