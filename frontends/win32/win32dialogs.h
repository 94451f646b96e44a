// The window's modal dialogs and the web-address opener, as replaceable
// functions: the window calls them, tests answer them. The defaults show the
// system's message boxes and the shell's folder dialog, and open the address
// with the shell.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "app/frontend.h"

namespace tovrel::win32 {

struct Win32Dialogs {
    // The modal error box (error icon, OK); returns when it is closed.
    std::function<void(HWND owner, const std::string& title, const std::string& text)> errorBox;
    // The modal close prompt (information icon, Yes, No, Cancel).
    std::function<CloseAnswer(HWND owner, const std::string& text)> closePrompt;
    // Opens a web address in the user's browser; the outcome is not reported.
    std::function<void(const std::string& address)> openWebAddress;
    // The modal folder dialog under a title, opened on the current folder:
    // the folder chosen, or none for Cancel. Empty: the window asks nobody.
    std::function<std::optional<std::string>(HWND owner, const std::string& title)> chooseFolder;
};

// The real dialogs and opener.
Win32Dialogs DefaultWin32Dialogs();

// The close prompt's answer for the message box's result; a box closed
// without Yes or No (Cancel, Escape, its close button) counts as Cancel.
CloseAnswer CloseAnswerOf(int result);

}  // namespace tovrel::win32
