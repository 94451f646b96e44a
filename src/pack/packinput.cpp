/*
 * Reads one whole file into memory for packing, refusing what is not a regular file or is over the
 * caller's limit, and words those refusals. The opening step reports the file's kind, which
 * becomes the message when no valid handle comes back. The reported length only sizes the first
 * buffer and rejects early; the bytes actually read decide the result.
 */
#include "pack/packinput.h"

#include <algorithm>

#include "common/kvsysutils.h"
#include "pack/packerror.h"

namespace tovrel {
namespace {

using platform::FileKind;

// Reads start with room for this much when the OS reports less (a length of
// 0 is what some files that are not on a disk report).
constexpr int64_t kFirstRoom = int64_t{1} << 16;

}  // namespace

// The text starts with a verb, so callers put the quoted file name before it and their own ending
// after it. Missing and Unreadable take the last OS error, so call this before another OS call can
// change that error.
std::string NotAFileText(FileKind kind) {
    const std::string special = ", not a regular file: only regular files are packed, and it was not read; "
                                "put a file in its place or move it elsewhere";
    switch (kind) {
        case FileKind::Regular: return {};
        case FileKind::Fifo: return "is a FIFO (named pipe)" + special;
        case FileKind::Device: return "is a device" + special;
        case FileKind::Socket: return "is a socket" + special;
        case FileKind::DanglingLink: return "is a symbolic link to nothing: point it at a file or remove it";
        case FileKind::LinkLoop: return "is a loop of symbolic links: point it at a file or remove it";
        case FileKind::Folder: return "cannot be read: it is a folder; give a file";
        case FileKind::Missing:
        case FileKind::Unreadable: break;
    }
    return "cannot be read (" + LastOSErrorText() + ")";
}

std::vector<uint8_t> ReadPackInput(const std::string& path, int64_t maxBytes, const TInputWords& words) {
    const std::string named = "the " + words.Noun + " \"" + PathForMessage(path) + "\" ";
    auto cannotRead = [&] { return EPackError(named + "cannot be read (" + LastOSErrorText() + ")" + words.After); };
    auto tooLarge = [&] {
        return EPackError(named + "is larger than " + std::to_string(maxBytes) + " bytes" + words.TooLarge +
                          words.After);
    };
    FileKind kind = FileKind::Missing;
    platform::FileHandle file = platform::OpenRegularFile(path, kind);
    if (!file.Valid()) throw EPackError(named + NotAFileText(kind) + words.After);
    const int64_t length = file.Length();
    if (length < 0) throw cannotRead();
    if (length > maxBytes) throw tooLarge();  // before anything is read

    // One byte more than the limit, so that a file grown past it is seen.
    const int64_t ceiling = maxBytes + 1;
    std::vector<uint8_t> bytes;
    int64_t filled = 0;
    // The spare byte lets a file of unchanged length reach its end without growing the buffer:
    // 100000 bytes get room for 100001, and the next read returns 0.
    RaisingOutOfMemory([&] { bytes.resize(static_cast<size_t>(std::min(std::max(length + 1, kFirstRoom), ceiling))); });
    for (;;) {
        // A full buffer does not mean the end of the file. Room doubles up to the ceiling, as from
        // 65536 to 131072; a buffer full at the ceiling already holds one byte too many.
        if (filled == static_cast<int64_t>(bytes.size())) {
            if (filled >= ceiling) throw tooLarge();
            const int64_t room = std::min(filled * 2, ceiling);
            RaisingOutOfMemory([&] { bytes.resize(static_cast<size_t>(room)); });
        }
        const int64_t got = file.Read(bytes.data() + filled, static_cast<int64_t>(bytes.size()) - filled);
        if (got < 0) throw cannotRead();
        if (got == 0) break;
        filled += got;
    }
    if (filled > maxBytes) throw tooLarge();
    bytes.resize(static_cast<size_t>(filled));
    return bytes;
}

}  // namespace tovrel
