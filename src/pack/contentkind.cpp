/*
 * Tells a loose file's kind from its contents, cheapest test first. KindOfFile reads up to 12
 * bytes and compares them with fixed signatures, then tries the image and sprite tests, which
 * parse headers and take a failed parse as "not this kind". The reads go through one TLooseFile,
 * whose handle the streams share.
 */
#include "pack/contentkind.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/bytearray.h"
#include "common/kvsysutils.h"
#include "def/kvdef.h"
#include "lod/lodimage.h"
#include "pack/entryheaders.h"
#include "pack/entrystream.h"
#include "pack/packerror.h"

namespace tovrel {
namespace {

constexpr std::array<uint8_t, 4> kArchiveHead = {'L', 'O', 'D', 0};
constexpr std::array<uint8_t, 8> kPngHead = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool StartsWith(const std::vector<uint8_t>& bytes, std::span<const uint8_t> head) {
    // The size test comes first because std::equal is bounded by head alone and would run past
    // shorter bytes.
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

bool IsImage(const std::vector<uint8_t>& head, int64_t length) {
    try {
        const TLodImageShape shape = LodImageShape(head, length);
        // Widened before multiplying, so large sides don't overflow 32 bits. A 100 x 50 image of 8
        // bits must be 12 + 5000 + 768 = 5780 bytes long.
        const int64_t pixels = int64_t{shape.Width} * shape.Height * (shape.Bits / 8);
        return 12 + pixels + (shape.Bits == 8 ? 768 : 0) == length;
    } catch (...) {
        return false;
    }
}

bool IsSprite(TLooseFile& file) {
    try {
        TEntryStream stream = file.Stream("file");
        return !DescribeSpriteHeaders(stream, "").Groups.empty();
    } catch (...) {
        return false;
    }
}

}  // namespace

TLooseFile::TLooseFile(std::string path) : path_(std::move(path)) {
    file_ = platform::CreateFile(path_, platform::kGenericRead, platform::kFileShareRead,
                                 platform::Disposition::OpenExisting);
    // The parameter was moved from above, so messages use path_.
    if (!file_.Valid()) throw EPackError("\"" + PathForMessage(path_) + "\" cannot be opened (" + LastOSErrorText() + ")");
    length_ = file_.Length();
    if (length_ < 0) throw EPackError("\"" + PathForMessage(path_) + "\" cannot be read (" + LastOSErrorText() + ")");
}

TEntryStream TLooseFile::Stream(const std::string& what) {
    auto read = [this](int64_t offset, std::span<uint8_t> into) {
        const auto count = static_cast<int64_t>(into.size());
        // Seeking before each read keeps streams independent of where another left the handle; a
        // short read counts as a failure.
        if (!file_.Seek(offset) || file_.Read(into.data(), count) != count)
            throw EPackError("\"" + PathForMessage(path_) + "\" cannot be read (" + LastOSErrorText() + ")");
    };
    return TEntryStream(what, read, 0, length_, length_, false);
}

TFileKind KindOfFile(const std::string& path) {
    try {
        TLooseFile file(path);
        std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(file.Length(), 12)));
        TEntryStream stream = file.Stream("file");
        head.resize(stream.Read(head));
        if (StartsWith(head, kArchiveHead)) return TFileKind::Archive;
        if (StartsWith(head, kPngHead)) return TFileKind::Png;
        if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M') return TFileKind::Bmp;
        if (IsImage(head, file.Length())) return TFileKind::Image;
        if (IsSprite(file)) return TFileKind::Sprite;
    } catch (const EPackError&) {
    }
    // Reached when no test matches or an EPackError was caught; other exceptions pass to the
    // caller.
    return TFileKind::Unknown;
}

}  // namespace tovrel
