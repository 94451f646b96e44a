#include "tform1.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>
#include <utility>

namespace tovrel::win32 {

namespace {

// The window's design: caption "Tovrel", top-left corner of the frame at
// 245, 77, and a client area of 236 x 22, exactly the two controls (the
// button ends at x 235, y 22). The outer size is the client area plus the
// frame of an ordinary sizeable window, as the system draws it.
constexpr const char* kDesignCaption = "Tovrel";
constexpr const char* kClassName = "TForm1";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = 0;
constexpr int kLeft = 245;
constexpr int kTop = 77;
constexpr int kClientWidth = 236;
constexpr int kClientHeight = 22;

// Control identifiers: neither IDOK nor IDCANCEL, which the dialog keys
// (Enter, Escape) send to the window.
constexpr int kListId = 101;
constexpr int kButtonId = 102;
// The list's height closed, and what its drop-down part adds: room for
// about a dozen entries.
constexpr int kListHeight = 21;
constexpr int kDropDownHeight = 160;
// Long explanations wrap at this width, in pixels.
constexpr int kTooltipWidth = 400;

HINSTANCE Instance() { return ::GetModuleHandleA(nullptr); }

// One window class for every TForm1 of the process; registering it again
// fails harmlessly.
void RegisterWindowClass(WNDPROC windowProc) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = Instance();
    windowClass.hIcon = ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // The window's face has the button colour.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassExA(&windowClass);
}

// The design font: "MS Sans Serif", 11 pixels high (8 points at 96 pixels
// per inch); the system substitutes its nearest font where it has none.
HFONT CreateDesignFont() {
    return ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

HWND CreateChild(const char* className, const char* text, DWORD style, int x, int y, int width, int height,
                 HWND parent, int id) {
    HWND child = ::CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, width, height,
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    if (!child) throw std::runtime_error(std::string("Cannot create the window's ") + className);
    return child;
}

}  // namespace

void TForm1::WindowDestroyer::operator()(HWND window) const {
    // Detached first: the object that owned it is going, no message may reach it.
    ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
}

TForm1::TForm1(std::string programFileName, Win32Dialogs dialogs)
    : dialogs_(std::move(dialogs)),
      caption_(kDesignCaption),
      applicationTitle_(kDesignCaption),
      font_(CreateDesignFont()),
      form_(*this, std::move(programFileName)) {
    RegisterWindowClass(&TForm1::WindowProc);
    RECT frame{0, 0, kClientWidth, kClientHeight};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    // WM_NCCREATE hands the window to window_.
    if (!::CreateWindowExA(kExStyle, kClassName, kDesignCaption, kStyle, kLeft, kTop, frame.right - frame.left,
                           frame.bottom - frame.top, nullptr, nullptr, Instance(), this))
        throw std::runtime_error("Cannot create the window");
    CreateControls();
    CreateTooltip();
    RunGuarded(*this, [&] { form_.FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    // A pick list: the user chooses, never types.
    list_ = CreateChild("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, 161, kListHeight + kDropDownHeight, Handle(),
                        kListId);
    button_ = CreateChild("BUTTON", "Start", BS_PUSHBUTTON, 160, 0, 75, 22, Handle(), kButtonId);
    if (font_) {
        for (HWND control : {list_, button_})
            ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    }
    // The closed list is 21 pixels high, whatever the font. Its height
    // follows its selection field's, by a margin that differs between
    // systems: the field is corrected by what the list still lacks.
    LRESULT field = ::SendMessageA(list_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    for (int attempt = 0; attempt < 3 && field != CB_ERR; ++attempt) {
        RECT closed{};
        ::GetWindowRect(list_, &closed);
        const int lacking = kListHeight - (closed.bottom - closed.top);
        if (lacking == 0) break;
        field += lacking;
        ::SendMessageA(list_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
    ::SendMessageA(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("ChooseList"));
    ::SendMessageA(list_, CB_SETCURSEL, 0, 0);
    focus_ = list_;
}

void TForm1::CreateTooltip() {
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&classes);
    tooltip_ = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                 Instance(), nullptr);
    if (!tooltip_) return;  // the window works on without it, explaining nothing
    ::SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, kTooltipWidth);
    // One tool per control, each following the mouse over its control; an
    // empty text shows nothing.
    for (HWND control : {list_, button_}) {
        TTTOOLINFOA tool{};
        tool.cbSize = TTTOOLINFOA_V2_SIZE;  // the size every version of the control takes
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = const_cast<char*>("");
        ::SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TForm1::Report(const Diagnostic& diagnostic) {
    explanation_.Add(diagnostic);
    ShowExplanation();
}

void TForm1::ShowExplanation() {
    if (!tooltip_) return;
    std::string line = explanation_.Tooltip();
    for (HWND control : {list_, button_}) {
        TTTOOLINFOA tool{};
        tool.cbSize = TTTOOLINFOA_V2_SIZE;
        tool.hwnd = Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = line.data();  // copied by the control
        ::SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TForm1::Show(int showCommand) {
    ::ShowWindow(Handle(), showCommand);
    ::UpdateWindow(Handle());
    ::SetFocus(list_);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        form->window_.reset(window);
    }
    auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!form) return ::DefWindowProcA(window, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = Handle();
    switch (message) {
        case WM_COMMAND: {
            const auto from = reinterpret_cast<HWND>(lParam);
            // The user chose an entry (with the mouse or the keys), also the
            // one already shown; CB_SETCURSEL from the program sends nothing.
            // Choosing keeps the tooltip: it still tells why the last run (or
            // the start-up) failed, though the caption is back to "Tovrel".
            if (from == list_ && HIWORD(wParam) == CBN_SELCHANGE) {
                const int index = static_cast<int>(::SendMessageA(list_, CB_GETCURSEL, 0, 0));
                RunGuarded(*this, [&] { form_.CBlistsChange(index); });
                return 0;
            }
            // The job runs inside the click, to its end: no repaint, no input
            // meanwhile. Entry 0 ("ChooseList") runs no job.
            if (from == button_ && HIWORD(wParam) == BN_CLICKED) {
                RunGuarded(*this, [&] {
                    explanation_.BeginStart(form_.State().SelectedItem != 0);
                    ShowExplanation();
                    form_.BstartClick();
                });
                return 0;
            }
            break;
        }
        case WM_CLOSE: {
            // Every attempt to close the window runs the close prompt.
            bool mayClose = false;  // the window stays when the logic itself fails
            RunGuarded(*this, [&] { mayClose = form_.FormClose(); });
            if (mayClose) ::DestroyWindow(window);
            return 0;
        }
        case WM_ACTIVATE:
            // The focus comes back to the control that had it.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = ::GetFocus();
                if (focus && ::IsChild(window, focus)) focus_ = focus;
            }
            break;
        case WM_SETFOCUS:
            ::SetFocus(focus_);
            return 0;
        case WM_DESTROY:
            // Wakes a message loop waiting for input, so that it sees the window has gone.
            ::PostMessageA(nullptr, WM_NULL, 0, 0);
            return 0;
        case WM_NCDESTROY: {
            const LRESULT result = ::DefWindowProcA(window, message, wParam, lParam);
            ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            static_cast<void>(window_.release());
            list_ = button_ = focus_ = tooltip_ = nullptr;
            return result;
        }
        default:
            break;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

void TForm1::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (window_) ::SetWindowTextA(Handle(), caption.c_str());
}

std::string TForm1::Caption() const { return caption_; }

// The title of the error box.
void TForm1::SetApplicationTitle(const std::string& title) { applicationTitle_ = title; }

void TForm1::AddEntry(const std::string& text) {
    ::SendMessageA(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TForm1::ShowErrorBox(const std::string& text) { dialogs_.errorBox(Handle(), applicationTitle_, text); }

CloseAnswer TForm1::AskClose(const std::string& text) { return dialogs_.closePrompt(Handle(), text); }

void TForm1::OpenWebAddress(const std::string& address) { dialogs_.openWebAddress(address); }

std::optional<std::string> TForm1::AskForFolder(const std::string& title) {
    if (!dialogs_.chooseFolder) return std::nullopt;
    return dialogs_.chooseFolder(Handle(), title);
}

int RunMessageLoop(TForm1& form) {
    MSG message;
    while (form.IsOpen()) {
        const BOOL got = ::GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);  // WM_QUIT
        if (got < 0) return 1;
        if (!::IsDialogMessageA(form.Handle(), &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
    }
    return 0;
}

}  // namespace tovrel::win32
