#include "win32dialogs.h"

#include "folderdialog.h"
#include "platform/webaddress.h"

namespace tovrel::win32 {

CloseAnswer CloseAnswerOf(int result) {
    switch (result) {
        case IDYES:
            return CloseAnswer::Yes;
        case IDNO:
            return CloseAnswer::No;
        default:
            return CloseAnswer::Cancel;
    }
}

Win32Dialogs DefaultWin32Dialogs() {
    Win32Dialogs dialogs;
    // The texts go to the boxes as they are: a box breaks its lines at CR LF
    // and at a lone CR alike.
    dialogs.errorBox = [](HWND owner, const std::string& title, const std::string& text) {
        ::MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    };
    dialogs.closePrompt = [](HWND owner, const std::string& text) {
        return CloseAnswerOf(::MessageBoxA(owner, text.c_str(), "Information", MB_YESNOCANCEL | MB_ICONINFORMATION));
    };
    dialogs.openWebAddress = [](const std::string& address) { platform::OpenWebAddress(address); };
    dialogs.chooseFolder = ChooseFolderWithShell;
    return dialogs;
}

}  // namespace tovrel::win32
