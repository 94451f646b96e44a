/*
 * Reads into a local buffer sized from the file's length and hands it over only once the read has
 * succeeded, so each failing return leaves the caller's vector cleared.
 */
#include "common/wholefile.h"

#include "platform/files.h"

namespace tovrel {

WholeFileStatus ReadWholeFile(const std::string& path, int64_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    platform::FileHandle file =
        platform::CreateFile(path, platform::kGenericRead, platform::kFileShareRead, platform::Disposition::OpenExisting);
    if (!file.Valid()) return WholeFileStatus::CannotOpen;

    const int64_t length = file.Length();
    if (length < 0) return WholeFileStatus::CannotRead;
    if (length > maxBytes) {
        // No OS call has failed at this point, so the last error is set by hand to match the
        // status.
        platform::SetLastOSErrorFileTooLarge();
        return WholeFileStatus::TooLarge;
    }

    std::vector<uint8_t> data(static_cast<size_t>(length));
    const int64_t got = length == 0 ? 0 : file.Read(data.data(), length);
    if (got < 0) return WholeFileStatus::CannotRead;
    data.resize(static_cast<size_t>(got));  // a file that shrank meanwhile gives what it still holds
    bytes = std::move(data);
    return WholeFileStatus::Ok;
}

}  // namespace tovrel
