// tovrel: the Tovrel window. Reads "Tovrel.ini" from the current folder; the
// program's folder (the output root and the base of the lists folder) is the
// folder of this executable.
#include <QApplication>

#include <exception>
#include <iostream>

#include "platform/files.h"
#include "tform1.h"

int main(int argc, char** argv) {
    try {
        QApplication app(argc, argv);
        tovrel::window::TForm1 form(tovrel::platform::ProgramFileName());
        form.show();
        return app.exec();
    } catch (const std::exception& e) {
        std::cerr << "tovrel: " << e.what() << '\n';
        return 1;
    }
}
