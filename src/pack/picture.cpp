/*
 * Chooses the BMP or PNG reader by a file's first bytes and passes the decoded rows to a sink,
 * either the caller's or one that gathers them into a picture in memory. It also holds the size
 * limits, which tie the pixels allowed to the length of the file. The functions that take a path
 * load the whole file first, then turn a reader's complaint into an error that names the file.
 */
#include "pack/picture.h"

#include <algorithm>

#include "common/kvsysutils.h"
#include "pack/bmpreader.h"
#include "pack/packerror.h"
#include "pack/packinput.h"
#include "pack/pngreader.h"

namespace tovrel {
namespace {

// Collects the pixels into a TPicture: indices as they are, colours as 3 or
// 4 bytes by the picture's kind.
class Collector : public TPictureSink {
public:
    explicit Collector(TPicture& picture) : picture_(picture) {}

    void Begin(const TPictureHead& head) override {
        // Copied first because BytesPerPixel below depends on the Kind it brings.
        static_cast<TPictureHead&>(picture_) = head;
        picture_.Pixels.assign(static_cast<size_t>(int64_t{head.Width} * head.Height * picture_.BytesPerPixel()), 0);
    }

    void Pixels(int32_t y, int32_t first, int32_t step, std::span<const uint8_t> pixels) override {
        // The sink is handed four bytes for each colour pixel, but an Rgb picture keeps three: in
        // is then 4 and out 3, which drops the alpha.
        const int out = picture_.BytesPerPixel();
        const int in = picture_.Kind == TPictureKind::Indexed ? 1 : 4;
        uint8_t* row = picture_.Pixels.data() + int64_t{y} * picture_.Width * out;
        int64_t x = first;
        for (size_t i = 0; i < pixels.size(); i += static_cast<size_t>(in), x += step)
            std::copy_n(pixels.data() + i, out, row + x * out);
    }

private:
    TPicture& picture_;
};

std::string PictureName(const std::string& path) { return "the picture \"" + PathForMessage(path) + "\""; }

}  // namespace

void RaisePictureCut() { throw EPictureInvalid("ends before its data do: the file is cut short"); }

// A negative length counts as 0. With 2^22 free pixels, a file of 1 MiB may have 4,194,304 + 4 *
// 1,048,576 = 8,388,608.
int64_t MostPicturePixels(int64_t fileBytes) {
    return std::min(kMaxPicturePixels, kFreePicturePixels + kPicturePixelsPerByte * std::max<int64_t>(fileBytes, 0));
}

void RequirePictureSize(int64_t width, int64_t height, int64_t fileBytes) {
    // Checking the sides first keeps the product below at 2^30 or less, so it cannot overflow even
    // for sizes taken raw from a file.
    if (width < 0 || height < 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        throw EPictureInvalid("is " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels: pictures of at most " + std::to_string(kMaxPictureSide) +
                              " pixels a side are read");
    const int64_t most = MostPicturePixels(fileBytes);
    if (width * height > most)
        throw EPictureInvalid("claims " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels, more than its " + std::to_string(fileBytes) + " bytes may hold here (at most " +
                              std::to_string(most) +
                              " pixels for a file of that size): save it as an uncompressed BMP, which holds every "
                              "pixel");
}

void ReadPicture(std::span<const uint8_t> file, TPictureSink& sink) {
    if (IsPng(file)) return ReadPng(file, sink);
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return ReadBmp(file, sink);
    throw EPictureInvalid("is neither a BMP nor a PNG file");
}

TPicture ReadPicture(std::span<const uint8_t> file) {
    TPicture picture;
    Collector collector(picture);
    ReadPicture(file, collector);
    return picture;
}

void ReadPictureFile(const std::string& path, TPictureSink& sink) {
    // Stands outside the try, as its errors already name the file. The bytes must live until
    // decoding ends, because the readers work on a view of them.
    const std::vector<uint8_t> bytes = ReadPackInput(path, kMaxPictureFileBytes, {"picture", "", ""});
    try {
        RaisingOutOfMemory([&] { ReadPicture(bytes, sink); });
    } catch (const EPictureInvalid& e) {
        throw EPackError(PictureName(path) + " " + e.Message());
    }
}

TPicture ReadPictureFile(const std::string& path) {
    TPicture picture;
    Collector collector(picture);
    ReadPictureFile(path, collector);
    return picture;
}

}  // namespace tovrel
