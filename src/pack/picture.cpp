#include "pack/picture.h"

#include "common/kvsysutils.h"
#include "pack/bmpreader.h"
#include "pack/packerror.h"
#include "pack/packinput.h"
#include "pack/pngreader.h"

namespace tovrel {

void RaisePictureCut() { throw EPictureInvalid("ends before its data do: the file is cut short"); }

void RequirePictureSize(int64_t width, int64_t height) {
    if (width < 0 || height < 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width * height > kMaxPicturePixels)
        throw EPictureInvalid("is " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels: pictures of at most " + std::to_string(kMaxPictureSide) +
                              " pixels a side and " + std::to_string(kMaxPicturePixels) + " in all are read");
}

TPicture ReadPicture(std::span<const uint8_t> file) {
    if (IsPng(file)) return ReadPng(file);
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return ReadBmp(file);
    throw EPictureInvalid("is neither a BMP nor a PNG file");
}

TPicture ReadPictureFile(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadPackInput(path, kMaxPictureFileBytes, {"picture", "", ""});
    try {
        return RaisingOutOfMemory([&] { return ReadPicture(bytes); });
    } catch (const EPictureInvalid& e) {
        throw EPackError("the picture \"" + PathForMessage(path) + "\" " + e.Message());
    }
}

}  // namespace tovrel
