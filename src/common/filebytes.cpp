#include "common/filebytes.h"

#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "platform/files.h"

namespace tovrel {
namespace {

[[noreturn]] void RaiseCreateError(const std::string& path, int code) {
    throw EFCreateError(PathForMessage(path), platform::OSErrorText(code));
}

}  // namespace

void SaveBytesToFile(const std::string& path, std::span<const uint8_t> bytes) {
    const auto count = static_cast<int64_t>(bytes.size());
    platform::FileHandle file =
        platform::CreateFile(path, platform::kGenericWrite, 0, platform::Disposition::CreateAlways);
    if (!file.Valid()) RaiseCreateError(path, platform::LastOSError());
    if (file.Write(bytes.data(), count) != count || !file.Close()) {
        // A file that could not be written whole is not left behind.
        const int code = platform::LastOSError();  // before the calls below can change it
        file.Close();
        platform::DeleteFile(path);
        RaiseCreateError(path, code);
    }
}

}  // namespace tovrel
