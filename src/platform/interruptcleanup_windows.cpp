// Windows: Ctrl-C, Ctrl-Break and the console's closing mark the registered
// part file for removal through its own handle (it is open without sharing,
// so nothing else could remove it); the default handler then ends the
// program, whose handles close, and the file goes with the last of them.
#include "platform/interruptcleanup.h"

#include <windows.h>

#include <atomic>

#include "platform/filehandleaccess.h"

namespace tovrel::platform {
namespace {

// The registry (interruptcleanup.h says why it is global).
std::atomic<HANDLE> gPartHandle{nullptr};
std::atomic<bool> gHandlerInstalled{false};

BOOL WINAPI RemovePartOnEvent(DWORD /*event*/) {
    if (const HANDLE handle = gPartHandle.load()) {
        FILE_DISPOSITION_INFO remove{};
        remove.DeleteFile = TRUE;
        ::SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove);
    }
    return FALSE;  // the next handler, at last the default one, ends the program
}

}  // namespace

InterruptionsHeld::InterruptionsHeld() : saved_{} {}

InterruptionsHeld::~InterruptionsHeld() = default;

PartFileGuard::PartFileGuard(const std::string& /*path*/, const FileHandle& file) {
    if (!gHandlerInstalled.exchange(true)) ::SetConsoleCtrlHandler(RemovePartOnEvent, TRUE);
    gPartHandle.store(reinterpret_cast<HANDLE>(FileHandleAccess::Native(file)));
}

void PartFileGuard::HandleClosing() { gPartHandle.store(nullptr); }

PartFileGuard::~PartFileGuard() { gPartHandle.store(nullptr); }

}  // namespace tovrel::platform
