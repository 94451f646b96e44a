// tovrel.exe: the Tovrel window. Reads "Tovrel.ini" from the current folder;
// the program's folder (the output root and the base of the lists folder) is
// the folder of this executable, or the current folder for an installed
// program (DefaultOutputRoot). Without a Tovrel.ini there it first asks for
// the game folder and writes one.
#include <windows.h>

#include <exception>

#include "app/outputroot.h"
#include "platform/files.h"
#include "tform1.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    try {
        tovrel::win32::TForm1 form(tovrel::DefaultOutputRoot(tovrel::platform::ProgramFileName()).ProgramFileName);
        form.Show(showCommand);
        return tovrel::win32::RunMessageLoop(form);
    } catch (const std::exception& e) {
        // A window program has no console: the box is the only place to say it.
        ::MessageBoxA(nullptr, e.what(), "Tovrel", MB_OK | MB_ICONERROR);
        return 1;
    }
}
