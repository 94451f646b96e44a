#include "common/filebytes.h"

#include "common/exceptions.h"
#include "common/kvsysutils.h"

namespace tovrel {
namespace {

[[noreturn]] void RaiseCreateError(const std::string& path, int code) {
    throw EFCreateError(PathForMessage(path), platform::OSErrorText(code));
}

}  // namespace

bool WriteWholeOrRemove(platform::FileHandle& file, const std::string& path,
                        std::span<const platform::WritePiece> pieces) {
    int64_t count = 0;
    for (const platform::WritePiece& piece : pieces) count += piece.size > 0 ? piece.size : 0;
    if ((count == 0 || file.WritePieces(pieces) == count) && file.SetEnd() && file.Close()) return true;
    const int code = platform::LastOSError();  // before the calls below can change it
    file.Close();
    platform::DeleteFile(path);
    platform::SetLastOSError(code);
    return false;
}

void SaveBytesToFile(const std::string& path, std::span<const uint8_t> bytes) {
    platform::PathCache paths;
    SaveBytesToFile(path, bytes, paths);
}

void SaveBytesToFile(const std::string& path, std::span<const uint8_t> bytes, platform::PathCache& paths) {
    const platform::WritePiece piece{bytes.data(), static_cast<int64_t>(bytes.size())};
    SaveBytesToFile(path, std::span(&piece, 1), paths);
}

void SaveBytesToFile(const std::string& path, std::span<const platform::WritePiece> pieces,
                     platform::PathCache& paths) {
    // Written over in place and ended after the new bytes, not emptied first:
    // on ext4 a file emptied and written again has its data sent to the disk
    // when it is closed, and the next emptying waits for that, up to 3.5 ms a
    // file (a run over its own earlier output, frames of one name in a sprite).
    platform::FileHandle file = paths.CreateFile(path, platform::kGenericWrite, 0, platform::Disposition::OpenAlways);
    if (!file.Valid() || !WriteWholeOrRemove(file, path, pieces)) RaiseCreateError(path, platform::LastOSError());
}

}  // namespace tovrel
