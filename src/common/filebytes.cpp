#include "common/filebytes.h"

#include "common/exceptions.h"
#include "platform/files.h"

namespace tovrel {
namespace {

[[noreturn]] void RaiseCreateError(const std::string& path) {
    const int code = platform::LastOSError();  // before any other call can change it
    throw EFCreateError(platform::FullPath(path), platform::OSErrorText(code));
}

}  // namespace

void SaveBytesToFile(const std::string& path, std::span<const uint8_t> bytes) {
    const auto count = static_cast<int64_t>(bytes.size());
    platform::FileHandle file =
        platform::CreateFile(path, platform::kGenericWrite, 0, platform::Disposition::CreateAlways);
    if (!file.Valid()) RaiseCreateError(path);
    if (file.Write(bytes.data(), count) != count) RaiseCreateError(path);
    if (!file.Close()) RaiseCreateError(path);
}

}  // namespace tovrel
