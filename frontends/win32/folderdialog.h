// The shell's folder dialog, which the window shows at its first start to
// ask for the game folder.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace tovrel::win32 {

// The shell's folder dialog (IFileOpenDialog picking folders) under a title,
// opened on the current folder, which it leaves as it is. The folder comes
// back in the ANSI code page that the program's file calls take (in its short
// form when its name has characters that code page lacks); none when the
// dialog was cancelled or cannot be shown.
std::optional<std::string> ChooseFolderWithShell(HWND owner, const std::string& title);

}  // namespace tovrel::win32
