// TForm1: the Tovrel window on the plain Win32 API. A drop-down list of jobs,
// a Start button and the caption; it shows what the toolkit-free logic
// (UformTovrel) asks for and passes the user's actions to it, adding no logic
// of its own.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "app/diagnosticlog.h"
#include "app/frontend.h"
#include "app/uformtovrel.h"
#include "win32dialogs.h"

namespace tovrel::win32 {

class TForm1 final : public FrontEnd {
public:
    // Creates the window (hidden) and runs the start-up sequence (FormCreate),
    // which may show the error box before the window is shown.
    // programFileName: the program's full file name; its folder is the
    // program's folder (output root and base of the lists folder).
    explicit TForm1(std::string programFileName, Win32Dialogs dialogs = DefaultWin32Dialogs());
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Shows the window with the focus in the list.
    void Show(int showCommand = SW_SHOWNORMAL);
    // Whether the window is still there (it goes when a close is allowed).
    bool IsOpen() const { return window_ != nullptr; }

    HWND Handle() const { return window_.get(); }
    HWND CBlists() const { return list_; }
    HWND Bstart() const { return button_; }
    // The tooltip control that explains the last failure or warning over
    // both controls.
    HWND Tooltip() const { return tooltip_; }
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
    // Shows the last warning or error as the tooltip of both controls (the
    // message boxes have no room for details).
    void Report(const Diagnostic& diagnostic) override;

private:
    struct WindowDestroyer {
        void operator()(HWND window) const;
    };
    struct FontDeleter {
        void operator()(HFONT font) const { ::DeleteObject(font); }
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void CreateTooltip();
    void ShowExplanation();

    Win32Dialogs dialogs_;
    WindowExplanation explanation_;
    std::string caption_;
    std::string applicationTitle_;
    // The font outlives the window whose controls use it.
    std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> font_;
    std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer> window_;
    // The controls, in tab order; children of the window, destroyed with it.
    HWND list_ = nullptr;
    HWND button_ = nullptr;
    // Owned by the window, destroyed with it.
    HWND tooltip_ = nullptr;
    // The control that had the focus when the window was last deactivated.
    HWND focus_ = nullptr;
    UformTovrel form_;
};

// Runs the thread's message loop until the window has closed. Tab and the
// arrow keys move between the controls as in a dialog box. Returns the exit
// code of a WM_QUIT that ended it early, else 0.
int RunMessageLoop(TForm1& form);

}  // namespace tovrel::win32
