// The window's modal dialogs and the web-address opener, as replaceable
// functions: the window calls them, tests answer them. The defaults show
// real Qt message boxes and Qt's folder dialog, and open the address with
// QDesktopServices.
#pragma once

#include <QMessageBox>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/frontend.h"

class QWidget;

namespace tovrel::window {

struct WindowDialogs {
    // The modal error box (error icon, OK); returns when it is closed.
    // details: what led to the error, one line each, shown on request
    // ("Show Details..."); empty for none.
    std::function<void(QWidget* parent, const std::string& title, const std::string& text,
                       const std::string& details)>
        errorBox;
    // The modal close prompt (information icon, Yes, No, Cancel).
    std::function<CloseAnswer(QWidget* parent, const std::string& text)> closePrompt;
    // Opens a web address in the user's browser; the outcome is not reported.
    std::function<void(const std::string& address)> openWebAddress;
    // The modal folder dialog under a title, opened on the current folder:
    // the folder chosen, or none for Cancel. Empty: the window asks nobody.
    std::function<std::optional<std::string>(QWidget* parent, const std::string& title)> chooseFolder;
};

// The real dialogs and opener.
WindowDialogs DefaultWindowDialogs();

// The boxes the defaults show, built but not yet shown.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const std::string& title, const std::string& text,
                                          const std::string& details = {});
std::unique_ptr<QMessageBox> MakeClosePrompt(QWidget* parent, const std::string& text);

// The close prompt's answer for the button that closed it; a box closed
// without a button (Escape, the window's close button) counts as Cancel.
CloseAnswer CloseAnswerOf(int result);

// Qt's folder dialog (QFileDialog::getExistingDirectory): folders only,
// opened on the current folder. The folder comes back in the bytes the file
// services take (QFile::encodeName), none when the dialog was cancelled.
std::optional<std::string> ChooseFolderWithDialog(QWidget* parent, const std::string& title);

// Opens http and https addresses with QDesktopServices (which starts the
// desktop's opener as a program, never through a shell); anything else is
// not opened. Returns whether the address was handed on.
bool OpenWebAddressWithDesktop(const std::string& address);

}  // namespace tovrel::window
