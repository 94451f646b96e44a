// TForm1: the Tovrel window. A drop-down list of jobs, a Start button and the
// caption; it shows what the toolkit-free logic (UformTovrel) asks for and
// passes the user's actions to it, adding no logic of its own.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>

#include "app/diagnosticlog.h"
#include "app/frontend.h"
#include "app/uformtovrel.h"
#include "windowdialogs.h"

class QCloseEvent;

namespace tovrel::window {

class TForm1 final : public QWidget, public FrontEnd {
    Q_OBJECT

public:
    // Sets the window up and runs the start-up sequence (FormCreate), which
    // may show the error box before the window is shown.
    // programFileName: the program's full file name; its folder is the
    // program's folder (output root and base of the lists folder).
    explicit TForm1(std::string programFileName, WindowDialogs dialogs = DefaultWindowDialogs(),
                    QWidget* parent = nullptr);

    QComboBox* CBlists() { return &CBlists_; }
    QPushButton* Bstart() { return &Bstart_; }
    const UformTovrel& Logic() const { return form_; }

    // FrontEnd
    void SetCaption(const std::string& caption) override;
    std::string Caption() const override;
    void SetApplicationTitle(const std::string& title) override;
    void AddEntry(const std::string& text) override;
    void ShowErrorBox(const std::string& text) override;
    CloseAnswer AskClose(const std::string& text) override;
    void OpenWebAddress(const std::string& address) override;
    std::optional<std::string> AskForFolder(const std::string& title) override;
    // Shows the last warning or error as the tooltip of both controls.
    void Report(const Diagnostic& diagnostic) override;

protected:
    // Every attempt to close the window runs the close prompt (FormClose).
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs one handler of the logic; the error box it may show gets only
    // what this handler reported as its details.
    template <typename Handler>
    void RunHandler(Handler&& handler) {
        explanation_.BeginHandler();
        RunGuarded(*this, std::forward<Handler>(handler));
    }
    void ShowExplanation();

    WindowDialogs dialogs_;
    WindowExplanation explanation_;
    std::string caption_;
    std::string applicationTitle_;
    // The controls, in tab order; children of the window.
    QComboBox CBlists_;
    QPushButton Bstart_;
    UformTovrel form_;
};

}  // namespace tovrel::window
