// tovrel: the Tovrel window. Reads "Tovrel.ini" from the current folder; the
// program's folder (the output root and the base of the lists folder) is the
// folder of this executable, or the current folder for an installed program
// (in a folder named bin, or one the user may not write to: started from the
// desktop's menu, it has no folder of its own to write to). Without a
// Tovrel.ini there it first asks for the game folder and writes one.
#include <QApplication>

#include <exception>
#include <iostream>

#include "app/outputroot.h"
#include "platform/files.h"
#include "tform1.h"

int main(int argc, char** argv) {
    try {
        QApplication app(argc, argv);
        tovrel::window::TForm1 form(tovrel::DefaultOutputRoot(tovrel::platform::ProgramFileName()).ProgramFileName);
        form.show();
        return app.exec();
    } catch (const std::exception& e) {
        std::cerr << "tovrel: " << e.what() << '\n';
        return 1;
    }
}
