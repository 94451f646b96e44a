/*
 * Builds the window's message boxes, folder dialog and web-address opener, and bundles them into
 * the set of functions the window calls by default. Building a box is kept apart from running it:
 * the Make functions return it unshown, and the default functions call exec(), which blocks until
 * the user answers. The close prompt's result then passes through CloseAnswerOf, so callers never
 * handle Qt button codes.
 */
#include "windowdialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QUrl>

#include "displaytext.h"

namespace tovrel::window {

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const std::string& title, const std::string& text,
                                          const std::string& details) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, DisplayText(title), DialogText(text),
                                             QMessageBox::Ok, parent);
    // Messages carry file and entry names: never read them as rich text.
    box->setTextFormat(Qt::PlainText);
    // exec() is modal anyway; setting it here keeps the box modal for a caller that uses show()
    // instead.
    box->setWindowModality(Qt::ApplicationModal);
    // The detailed text is always plain text.
    if (!details.empty()) box->setDetailedText(DialogText(details));
    return box;
}

std::unique_ptr<QMessageBox> MakeClosePrompt(QWidget* parent, const std::string& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Information"),
                                             DialogText(text),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    // Yes is the default button, Cancel answers Escape.
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

CloseAnswer CloseAnswerOf(int result) {
    switch (result) {
        case QMessageBox::Yes:
            return CloseAnswer::Yes;
        case QMessageBox::No:
            return CloseAnswer::No;
        default:
            return CloseAnswer::Cancel;
    }
}

bool OpenWebAddressWithDesktop(const std::string& address) {
    // Strict parsing makes a malformed address invalid instead of repairing it. QUrl lower-cases
    // the scheme, so "HTTP" passes the test below, while "file" or an address without a scheme
    // returns false.
    const QUrl url(DisplayText(address), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    QDesktopServices::openUrl(url);
    return true;
}

std::optional<std::string> ChooseFolderWithDialog(QWidget* parent, const std::string& title) {
    const QString folder = QFileDialog::getExistingDirectory(parent, DisplayText(title), QDir::currentPath());
    // Qt returns an empty string when the dialog is cancelled.
    if (folder.isEmpty()) return std::nullopt;
    return QFile::encodeName(folder).toStdString();
}

WindowDialogs DefaultWindowDialogs() {
    WindowDialogs dialogs;
    // The temporary unique_ptr lives until the whole expression ends, so the box outlasts exec()
    // and is deleted right after it closes.
    dialogs.errorBox = [](QWidget* parent, const std::string& title, const std::string& text,
                          const std::string& details) { MakeErrorBox(parent, title, text, details)->exec(); };
    dialogs.closePrompt = [](QWidget* parent, const std::string& text) {
        return CloseAnswerOf(MakeClosePrompt(parent, text)->exec());
    };
    dialogs.openWebAddress = [](const std::string& address) { OpenWebAddressWithDesktop(address); };
    dialogs.chooseFolder = ChooseFolderWithDialog;
    return dialogs;
}

}  // namespace tovrel::window
