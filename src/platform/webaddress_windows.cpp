#include "platform/webaddress.h"

#include <windows.h>
#include <shellapi.h>

namespace tovrel::platform {

bool OpenWebAddress(const std::string& address) {
    if (!IsOpenableWebAddress(address)) return false;
    // The shell's URL handler: the address is a document to open, not a command.
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

}  // namespace tovrel::platform
