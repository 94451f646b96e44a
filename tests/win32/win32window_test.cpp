// The Win32 window driven as the user drives it, through its controls'
// messages: start-up on small installations written into a scratch folder,
// choices in the drop-down list, Start, the error box and the close prompt.
// Dialogs and the web-address opener are answered by the test; the real
// message boxes are answered from a second thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/firstrun.h"
#include "support/os_errors.h"
#include "support/test_support.h"
#include "support/window_support.h"
#include "tform1.h"
#include "win32dialogs.h"
#include "writers/defwriter.h"
#include "writers/lodwriter.h"

namespace tt = tovrel::testing;
using tovrel::CloseAnswer;
using tovrel::win32::TForm1;
using tovrel::win32::Win32Dialogs;
using Strings = std::vector<std::string>;

namespace {

const Strings kChooseListOnly = {"ChooseList"};
const Strings kReadyEntries = {"ChooseList", "Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod", "a.sll"};
constexpr const char* kConfigError = "Tovrel - config error!";
const std::string kClosePromptText = std::string("Tovrel v0.1.1.00, ") + TOVREL_AUTHOR_CREDIT + "\rWish to visit " +
                                     TOVREL_WEB_ADDRESS + " and get info or updates? ";
const std::string kFailingObjectsList = "1\r\nabsent.def 0 0 0 0 5 0\r\n";

std::string WindowText(HWND window) {
    char text[512] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

// A window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void ExpectRect(const RECT& rect, int left, int top, int width, int height) {
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.top, top);
    EXPECT_EQ(rect.right - rect.left, width);
    EXPECT_EQ(rect.bottom - rect.top, height);
}

// What the window asked of its dialogs, and the answer the close prompt gives.
struct DialogLog {
    std::vector<std::pair<std::string, std::string>> errorBoxes;  // title, text
    Strings closePrompts;
    Strings opened;
    HWND focusAtClosePrompt = nullptr;
    CloseAnswer answer = CloseAnswer::No;
    bool throwFromErrorBox = false;
    bool throwFromClosePrompt = false;
};

Win32Dialogs Recording(DialogLog& log) {
    Win32Dialogs d;
    d.errorBox = [&log](HWND, const std::string& title, const std::string& text) {
        log.errorBoxes.emplace_back(title, text);
        if (log.throwFromErrorBox) throw std::runtime_error("error box failed");
    };
    d.closePrompt = [&log](HWND, const std::string& text) {
        log.closePrompts.push_back(text);
        log.focusAtClosePrompt = ::GetFocus();
        if (log.throwFromClosePrompt) throw std::runtime_error("close prompt failed");
        return log.answer;
    };
    d.openWebAddress = [&log](const std::string& address) { log.opened.push_back(address); };
    return d;
}

using tt::OneFrameSprite;
using tt::Setup;
using tt::WriteInstallation;

// One installation with the window opened on it.
struct Fixture {
    explicit Fixture(Setup setup = Setup::Ready, const std::string& objectsList = "1\r\nobject.def 0 0 0 0 5 0\r\n",
                     bool withSpriteArchive = false, std::optional<Win32Dialogs> dialogs = std::nullopt)
        : current((WriteInstallation(dir, setup, objectsList), dir.Path())) {
        if (withSpriteArchive) tovrel::writers::WriteLod(dir / "game/data/sprites.lod", {{"one.def", OneFrameSprite()}});
        form.emplace(dir / "tovrel", dialogs ? *dialogs : Recording(log));
        form->Show();
    }

    Strings Entries() const {
        Strings entries;
        const auto count = ::SendMessageA(form->CBlists(), CB_GETCOUNT, 0, 0);
        for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
            std::string text(static_cast<size_t>(::SendMessageA(form->CBlists(), CB_GETLBTEXTLEN, i, 0)), '\0');
            std::vector<char> buffer(text.size() + 1);
            ::SendMessageA(form->CBlists(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
            entries.emplace_back(buffer.data());
        }
        return entries;
    }

    int Selected() const { return static_cast<int>(::SendMessageA(form->CBlists(), CB_GETCURSEL, 0, 0)); }

    // What the list does when the user picks entry index from its drop-down
    // part, also the entry already shown: it selects it and notifies the window.
    void Choose(int index) {
        HWND list = form->CBlists();
        ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(list), CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list));
    }

    void Start() { ::SendMessageA(form->Bstart(), BM_CLICK, 0, 0); }

    // Closes as the frame's close button does; returns whether the window went.
    bool Close() {
        ::SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
        return !form->IsOpen();
    }

    std::string Title() const { return WindowText(form->Handle()); }

    // The tooltip's text, after checking that both controls have it.
    std::string Tooltip() const {
        const std::string list = TooltipOf(form->CBlists());
        const std::string start = TooltipOf(form->Bstart());
        return list == start ? list : "the controls differ: " + list + " | " + start;
    }

    // Read as UTF-16: the "A" message gives at most 80 characters under Wine.
    std::string TooltipOf(HWND control) const {
        std::vector<wchar_t> text(4096);
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = form->Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = text.data();
        ::SendMessageW(form->Tooltip(), TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
        std::vector<char> bytes(4 * text.size());
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), -1, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                              nullptr);
        return bytes.data();
    }

    tt::TempDir dir;
    tt::ScopedCurrentDir current;
    DialogLog log;
    std::optional<TForm1> form;
};

TEST(Win32Window, Design) {
    Fixture f;
    HWND window = f.form->Handle();
    HWND list = f.form->CBlists();
    HWND start = f.form->Bstart();
    EXPECT_EQ(f.Title(), "Tovrel");

    // The frame at 245, 77 around a client area of 236 x 22.
    RECT client{};
    ::GetClientRect(window, &client);
    ExpectRect(client, 0, 0, 236, 22);
    RECT outer{0, 0, 236, 22};
    ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_EXSTYLE)));
    RECT frame{};
    ::GetWindowRect(window, &frame);
    ExpectRect(frame, 245, 77, outer.right - outer.left, outer.bottom - outer.top);
    EXPECT_TRUE(::GetWindowLongPtrA(window, GWL_STYLE) & WS_THICKFRAME);  // sizeable
    EXPECT_EQ(::GetClassLongPtrA(window, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));

    // The list: a pick list showing "ChooseList", with room to drop down.
    ExpectRect(RectInParent(list), 0, 0, 161, 21);
    EXPECT_EQ(::GetWindowLongPtrA(list, GWL_STYLE) & 0x3, CBS_DROPDOWNLIST);
    EXPECT_EQ(f.Selected(), 0);
    EXPECT_EQ(WindowText(list), "ChooseList");
    RECT dropped{};
    ::SendMessageA(list, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_GE(dropped.bottom - dropped.top, 21 + 8 * ::SendMessageA(list, CB_GETITEMHEIGHT, 0, 0));

    ExpectRect(RectInParent(start), 160, 0, 75, 22);
    EXPECT_EQ(WindowText(start), "Start");

    for (HWND control : {list, start}) {
        EXPECT_TRUE(::IsWindowEnabled(control) && ::IsWindowVisible(control));
        LOGFONTA font{};
        const auto handle = reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0));
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(::GetObjectA(handle, sizeof font, &font), static_cast<int>(sizeof font));
        EXPECT_EQ(font.lfHeight, -11);
        EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
    }

    // Tab order: the list, then the button; the focus starts in the list.
    EXPECT_EQ(::GetFocus(), list);
    EXPECT_EQ(::GetNextDlgTabItem(window, list, FALSE), start);
    EXPECT_EQ(::GetNextDlgTabItem(window, start, FALSE), list);
}

// The program's message loop: Tab moves the focus to Start, and an allowed
// close ends the loop.
TEST(Win32Window, MessageLoopTabsAndEndsOnClose) {
    Fixture f;
    HWND start = f.form->Bstart();
    ::SetFocus(f.form->CBlists());
    ::PostMessageA(f.form->CBlists(), WM_KEYDOWN, VK_TAB, 0);
    ::PostMessageA(f.form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(tovrel::win32::RunMessageLoop(*f.form), 0);
    EXPECT_FALSE(f.form->IsOpen());
    ASSERT_EQ(f.log.closePrompts.size(), 1u);
    EXPECT_EQ(f.log.focusAtClosePrompt, start);
}

struct StartUpCase {
    const char* name;
    Setup setup;
    Strings entries;
    std::string caption;
};

class Win32StartUp : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(Win32StartUp, FillsTheListAndSetsTheCaption) {
    const StartUpCase& c = GetParam();
    Fixture f(c.setup);
    EXPECT_EQ(f.Entries(), c.entries);
    EXPECT_EQ(f.Selected(), 0);
    EXPECT_EQ(f.form->Caption(), c.caption);
    EXPECT_EQ(f.Title(), c.caption);
    EXPECT_TRUE(f.log.errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32StartUp,
                         ::testing::Values(StartUpCase{"Ready", Setup::Ready, kReadyEntries, "Tovrel"},
                                           StartUpCase{"NoIni", Setup::NoIni, kChooseListOnly, kConfigError},
                                           StartUpCase{"NoObjectsList", Setup::NoObjectsList, kChooseListOnly,
                                                       kConfigError}),
                         [](const auto& info) { return std::string(info.param.name); });

// Start before any choice does nothing, whatever the state.
class Win32StartBeforeAnyChoice : public ::testing::TestWithParam<Setup> {};

TEST_P(Win32StartBeforeAnyChoice, DoesNothing) {
    Fixture f(GetParam());
    const std::string caption = f.Title();
    const auto files = tt::ListTree(f.dir.Path());
    f.Start();
    EXPECT_EQ(f.Title(), caption);
    EXPECT_EQ(tt::ListTree(f.dir.Path()), files);
    EXPECT_TRUE(f.log.errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32StartBeforeAnyChoice, ::testing::Values(Setup::Ready, Setup::NoIni),
                         [](const auto& info) { return info.param == Setup::Ready ? "Ready" : "ConfigError"; });

// Choosing any entry, also the one shown, records it and resets the caption.
struct ChoiceCase {
    const char* name;
    Setup setup;
    int runFirst;  // entry whose job sets a caption first, or -1
    int choice;
};

class Win32Choosing : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Win32Choosing, ResetsTheCaption) {
    const ChoiceCase& c = GetParam();
    Fixture f(c.setup);
    if (c.runFirst >= 0) {
        f.Choose(c.runFirst);
        f.Start();
        ASSERT_NE(f.Title(), "Tovrel");
    }
    f.Choose(c.choice);
    EXPECT_EQ(f.form->Caption(), "Tovrel");
    EXPECT_EQ(f.Title(), "Tovrel");
    EXPECT_EQ(int(f.form->Logic().State().SelectedItem), c.choice);
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32Choosing,
                         ::testing::Values(ChoiceCase{"ChooseListAfterConfigError", Setup::NoIni, -1, 0},
                                           ChoiceCase{"SameEntryAfterItsResult", Setup::Ready, 2, 2},
                                           ChoiceCase{"OtherEntryAfterAResult", Setup::Ready, 3, 1},
                                           ChoiceCase{"ChooseListAfterAResult", Setup::Ready, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The list's own keyboard handling notifies the window as a mouse choice does.
TEST(Win32Window, ChoosingWithTheKeyboard) {
    Fixture f;
    ::SendMessageA(f.form->CBlists(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(f.Selected(), 1);
    EXPECT_EQ(WindowText(f.form->CBlists()), "Mapobjects");
    EXPECT_EQ(int(f.form->Logic().State().SelectedItem), 1);
}

// The mouse through the list's own handling: a click drops the list down, a
// click on the entry already shown chooses it again and resets the caption.
TEST(Win32Window, ChoosingTheShownEntryWithTheMouse) {
    Fixture f;
    HWND list = f.form->CBlists();
    f.Choose(2);
    f.Start();
    ASSERT_NE(f.Title(), "Tovrel");
    ::SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 10));
    ::SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(150, 10));
    ASSERT_TRUE(::SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetComboBoxInfo(list, &info));
    RECT item{};
    ::SendMessageA(info.hwndList, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM(item.left + 5, item.top + 3);
    ::SendMessageA(info.hwndList, WM_MOUSEMOVE, 0, at);
    ::SendMessageA(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(info.hwndList, WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(::SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(f.Selected(), 2);
    EXPECT_EQ(f.Title(), "Tovrel");
    EXPECT_EQ(int(f.form->Logic().State().SelectedItem), 2);
}

// Start runs the chosen job inside the click; the caption shows the result.
struct JobCase {
    const char* name;
    bool spriteArchive;
    int entry;
    std::string caption;
    std::string written;  // a file the job writes, or empty
};

class Win32StartRunsTheJob : public ::testing::TestWithParam<JobCase> {};

TEST_P(Win32StartRunsTheJob, AndTheCaptionShowsItsResult) {
    const JobCase& c = GetParam();
    Fixture f(Setup::Ready, "0\r\n", c.spriteArchive);
    f.Choose(c.entry);
    f.Start();
    EXPECT_EQ(f.form->Caption(), c.caption);
    EXPECT_EQ(f.Title(), c.caption);
    EXPECT_TRUE(f.log.errorBoxes.empty());
    if (!c.written.empty()) {
        EXPECT_TRUE(tt::PathExists(f.dir / c.written)) << c.written;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32StartRunsTheJob,
    ::testing::Values(JobCase{"WholeSpriteArchiveMissing", false, 2, "Tovrel LOD error", ""},
                      JobCase{"WholeBitmapArchiveMissing", false, 3, "Tovrel - LOD error", ""},
                      JobCase{"WholeSpriteArchive", true, 2, "Tovrel - done !", "sprites/one/one.bmp"},
                      JobCase{"SpriteList", true, 4, "Tovrel - done !", "a/one/one.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

// A map objects run that fails shows its exception in the error box titled
// with the application title; the window stays as it was and the next Start
// works the same way. The message ends in ")": no full stop is added.
TEST(Win32Window, MapObjectsErrorBox) {
    Fixture f(Setup::Ready, kFailingObjectsList, true);
    f.Choose(1);
    for (size_t run = 1; run <= 2; ++run) {
        f.Start();
        ASSERT_EQ(f.log.errorBoxes.size(), run);
        EXPECT_EQ(f.log.errorBoxes.back().first, "Tovrel");
        EXPECT_EQ(f.log.errorBoxes.back().second, "List index out of bounds (65535)");
        EXPECT_EQ(f.Title(), "Tovrel");
        EXPECT_TRUE(f.form->IsOpen() && ::IsWindowVisible(f.form->Handle()));
    }
}

// The explanation of the start-up's configuration error is the tooltip of
// both controls; Start with nothing chosen and choosing keep it.
struct ExplainCase {
    const char* name;
    Setup setup;
    std::string caption;
    std::string tooltip;  // a part of it; empty: no tooltip
};

class Win32StartUpExplains : public ::testing::TestWithParam<ExplainCase> {};

TEST_P(Win32StartUpExplains, InTheTooltipOfBothControls) {
    const ExplainCase& c = GetParam();
    Fixture f(c.setup);
    EXPECT_EQ(f.Title(), c.caption);
    EXPECT_EQ(::SendMessageA(f.form->Tooltip(), TTM_GETTOOLCOUNT, 0, 0), 2);
    const std::string shown = f.Tooltip();
    if (c.tooltip.empty()) {
        EXPECT_EQ(shown, "");
    } else {
        EXPECT_NE(shown.find(c.tooltip), std::string::npos) << shown;
    }
    f.Start();
    EXPECT_EQ(f.Tooltip(), shown);
    f.Choose(0);
    EXPECT_EQ(f.Title(), "Tovrel");
    EXPECT_EQ(f.Tooltip(), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32StartUpExplains,
    ::testing::Values(ExplainCase{"Ready", Setup::Ready, "Tovrel", ""},
                      ExplainCase{"NoIni", Setup::NoIni, kConfigError,
                                  "start Tovrel from the folder that holds it, or write one there with "
                                  "tovrel-cli --init GAMEFOLDER"},
                      ExplainCase{"NoObjectsList", Setup::NoObjectsList, kConfigError,
                                  "does not exist: make it (it may hold just the line 0)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The tooltip tells about the last run: a failed job's explanation stays
// when another entry is chosen, and the next Start that runs a job replaces
// it (a run without problems leaves none). The map objects error box keeps
// its text; the explanation is in the tooltip.
TEST(Win32Window, TooltipTellsAboutTheLastRun) {
    Fixture f(Setup::Ready, "0\r\n");
    f.Choose(2);
    f.Start();
    EXPECT_EQ(f.Title(), "Tovrel LOD error");
    const std::string failed = f.Tooltip();
    EXPECT_NE(failed.find("(key \"h3path\" in Tovrel.ini) does not exist"), std::string::npos) << failed;
    f.Choose(4);
    EXPECT_EQ(f.Title(), "Tovrel");
    EXPECT_EQ(f.Tooltip(), failed);
    tovrel::writers::WriteLod(f.dir / "game/data/sprites.lod", {{"one.def", OneFrameSprite()}});
    f.Start();
    EXPECT_EQ(f.Title(), "Tovrel - done !");
    EXPECT_EQ(f.Tooltip(), "");
    EXPECT_TRUE(f.log.errorBoxes.empty());
}

TEST(Win32Window, MapObjectsErrorExplainedInTheTooltip) {
    Fixture f(Setup::Ready, kFailingObjectsList, true);
    f.Choose(1);
    f.Start();
    ASSERT_EQ(f.log.errorBoxes.size(), 1u);
    EXPECT_EQ(f.log.errorBoxes.back().second, "List index out of bounds (65535)");
    EXPECT_NE(f.Tooltip().find("sprite \"absent.def\" is not in"), std::string::npos) << f.Tooltip();
}

struct CloseCase {
    const char* name;
    CloseAnswer answer;
    bool closes;
    size_t opened;
};

class Win32ClosePrompt : public ::testing::TestWithParam<CloseCase> {};

TEST_P(Win32ClosePrompt, DecidesWhetherTheWindowCloses) {
    const CloseCase& c = GetParam();
    Fixture f;
    f.log.answer = c.answer;
    HWND window = f.form->Handle();
    EXPECT_EQ(f.Close(), c.closes);
    EXPECT_EQ(::IsWindow(window) != FALSE, !c.closes);
    ASSERT_EQ(f.log.closePrompts.size(), 1u);
    EXPECT_EQ(f.log.closePrompts.front(), kClosePromptText);
    ASSERT_EQ(f.log.opened.size(), c.opened);
    if (c.opened) {
        EXPECT_EQ(f.log.opened.front(), TOVREL_WEB_ADDRESS);
    }
    if (!c.closes) {  // every attempt asks again
        f.log.answer = CloseAnswer::No;
        EXPECT_TRUE(f.Close());
        EXPECT_EQ(f.log.closePrompts.size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32ClosePrompt,
                         ::testing::Values(CloseCase{"Yes", CloseAnswer::Yes, true, 1},
                                           CloseCase{"No", CloseAnswer::No, true, 0},
                                           CloseCase{"Cancel", CloseAnswer::Cancel, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// No exception crosses the window procedure, even when the dialogs fail: the
// window goes on, and a failing close prompt is shown in the error box; the
// logic then lets the window close.
TEST(Win32Window, FailingDialogs) {
    Fixture f(Setup::Ready, kFailingObjectsList, true);
    f.log.throwFromErrorBox = true;
    f.Choose(1);
    f.Start();
    EXPECT_FALSE(f.log.errorBoxes.empty());
    f.Choose(2);
    f.Start();
    EXPECT_EQ(f.Title(), "Tovrel - done !");

    f.log.throwFromErrorBox = false;
    f.log.throwFromClosePrompt = true;
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(f.log.errorBoxes.back().second, "close prompt failed.");
}

// The real message boxes, answered from a second thread: it waits for the
// box by its class and title, reads it, and presses one of its buttons.
struct SeenBox {
    std::string text;
    std::vector<int> buttons;  // of IDOK, IDYES, IDNO, IDCANCEL, those the box has
    HICON icon = nullptr;
};

// Looks for the box until stop is set or for at most ten seconds.
std::thread AnswerBox(const std::string& title, int button, SeenBox& seen, const std::atomic<bool>& stop) {
    return std::thread([title, button, &seen, &stop] {
        for (int attempt = 0; attempt < 500 && !stop; ++attempt) {
            HWND box = ::FindWindowA("#32770", title.c_str());
            if (box && ::IsWindowVisible(box)) {
                seen.text = WindowText(::GetDlgItem(box, 0xFFFF));  // the text's control
                for (int id : {IDOK, IDYES, IDNO, IDCANCEL})
                    if (::GetDlgItem(box, id)) seen.buttons.push_back(id);
                ::EnumChildWindows(
                    box,
                    [](HWND child, LPARAM icon) -> BOOL {
                        if ((::GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TRUE;
                        *reinterpret_cast<HICON*>(icon) =
                            reinterpret_cast<HICON>(::SendMessageA(child, STM_GETICON, 0, 0));
                        return FALSE;
                    },
                    reinterpret_cast<LPARAM>(&seen.icon));
                ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                               reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
                return;
            }
            ::Sleep(20);
        }
    });
}

struct RealBoxCase {
    const char* name;
    bool closePrompt;  // else the error box of a failing Start
    int button;
    bool staysOpen;
    size_t opened;
};

class Win32RealMessageBox : public ::testing::TestWithParam<RealBoxCase> {};

TEST_P(Win32RealMessageBox, ShowsTheTextAndAnswers) {
    const RealBoxCase& c = GetParam();
    DialogLog log;
    Win32Dialogs dialogs = tovrel::win32::DefaultWin32Dialogs();
    dialogs.openWebAddress = Recording(log).openWebAddress;  // no browser in a test
    Fixture f(Setup::Ready, kFailingObjectsList, true, dialogs);
    if (!c.closePrompt) f.Choose(1);

    SeenBox seen;
    std::atomic<bool> stop = false;
    std::thread answerer = AnswerBox(c.closePrompt ? "Information" : "Tovrel", c.button, seen, stop);
    if (c.closePrompt)
        f.Close();
    else
        f.Start();
    stop = true;  // the box has gone, or never came
    answerer.join();

    if (c.closePrompt) {
        EXPECT_EQ(seen.text, kClosePromptText);
        EXPECT_EQ(seen.buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
        EXPECT_EQ(seen.icon, ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_INFORMATION)));
    } else {
        EXPECT_EQ(seen.text, "List index out of bounds (65535)");
        EXPECT_EQ(seen.buttons, std::vector<int>{IDOK});
        EXPECT_EQ(seen.icon, ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_ERROR)));
    }
    EXPECT_EQ(f.form->IsOpen(), c.staysOpen);
    EXPECT_EQ(log.opened.size(), c.opened);
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32RealMessageBox,
                         ::testing::Values(RealBoxCase{"CloseYes", true, IDYES, false, 1},
                                           RealBoxCase{"CloseNo", true, IDNO, false, 0},
                                           RealBoxCase{"CloseCancel", true, IDCANCEL, true, 0},
                                           RealBoxCase{"ErrorBoxOk", false, IDOK, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the first start

// Answers the shell's real folder dialogs from a second thread, one answer
// per dialog in the order they come: the folder's path typed into the
// dialog's name field and OK pressed; none is Cancel, pressed or (closeBox)
// as the dialog's close button does it. It looks for each dialog by its title
// until stopped, cancelling any beyond the answers, so that a test never
// waits for ever.
struct FolderAnswer {
    std::optional<std::string> folder;
    bool closeBox = false;
};

class FolderDialogAnswerer {
public:
    struct Seen {
        std::string title;
        bool hasOkAndCancel = false;
    };

    explicit FolderDialogAnswerer(std::vector<FolderAnswer> answers)
        : answers_(std::move(answers)), thread_([this] { Run(); }) {}
    ~FolderDialogAnswerer() { Stop(); }

    // Once the window's start-up has returned.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::vector<Seen> seen;

private:
    static HWND VisibleEditOf(HWND dialog) {
        HWND found = nullptr;
        ::EnumChildWindows(
            dialog,
            [](HWND child, LPARAM result) -> BOOL {
                char name[32] = {};
                ::GetClassNameA(child, name, sizeof name);
                if (std::string(name) != "Edit" || !::IsWindowVisible(child)) return TRUE;
                *reinterpret_cast<HWND*>(result) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    void Run() {
        HWND previous = nullptr;
        for (int attempt = 0; attempt < 3000 && !stop_; ++attempt) {
            HWND dialog = ::FindWindowA("#32770", tovrel::kGameFolderDialogTitle);
            if (!dialog || dialog == previous || !::IsWindowVisible(dialog)) {
                ::Sleep(10);
                continue;
            }
            previous = dialog;
            seen.push_back({WindowText(dialog), ::GetDlgItem(dialog, IDOK) && ::GetDlgItem(dialog, IDCANCEL)});
            const FolderAnswer answer = seen.size() <= answers_.size() ? answers_[seen.size() - 1] : FolderAnswer{};
            HWND name = VisibleEditOf(dialog);
            if (answer.folder && name) {
                ::SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(answer.folder->c_str()));
                ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                               reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
            } else if (answer.closeBox) {
                ::PostMessageA(dialog, WM_CLOSE, 0, 0);
            } else {
                ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                               reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
            }
        }
    }

    std::vector<FolderAnswer> answers_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// The recording dialogs with the shell's real folder dialog.
Win32Dialogs RecordingWithRealFolderDialog(DialogLog& log) {
    Win32Dialogs dialogs = Recording(log);
    dialogs.chooseFolder = tovrel::win32::DefaultWin32Dialogs().chooseFolder;
    return dialogs;
}

// The entries of a window's list.
Strings EntriesOf(const TForm1& form) {
    Strings entries;
    const auto count = ::SendMessageA(form.CBlists(), CB_GETCOUNT, 0, 0);
    for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
        std::vector<char> text(static_cast<size_t>(::SendMessageA(form.CBlists(), CB_GETLBTEXTLEN, i, 0)) + 1);
        ::SendMessageA(form.CBlists(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        entries.emplace_back(text.data());
    }
    return entries;
}

// The tooltip of a control, read as UTF-16 (see Fixture::TooltipOf).
std::string TooltipOf(const TForm1& form, HWND control) {
    std::vector<wchar_t> text(4096);
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = form.Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text.data();
    ::SendMessageW(form.Tooltip(), TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
    std::vector<char> bytes(4 * text.size());
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), -1, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
    return bytes.data();
}

// What the user sees of a window: the caption, the tooltip of each control,
// the entries.
Strings ShownBy(const TForm1& form) {
    Strings shown{WindowText(form.Handle()), TooltipOf(form, form.CBlists()), TooltipOf(form, form.Bstart())};
    for (const std::string& entry : EntriesOf(form)) shown.push_back(entry);
    return shown;
}

// A scratch folder without Tovrel.ini as the current folder and the
// program's folder, with a game folder "Games/My Game" and a folder without
// archives "Bare Game"; the window opened on it once its start-up, which
// shows the dialogs, has returned. Answers name folders below the scratch
// folder.
struct FirstRun {
    explicit FirstRun(std::vector<FolderAnswer> answers, bool realDialog = true) : current(dir.Path()) {
        std::filesystem::create_directories(dir / "Bare Game/data");
        tt::WriteGameFolder(dir / "Games/My Game");
        for (FolderAnswer& answer : answers)
            if (answer.folder) answer.folder = tt::OsPath(dir / *answer.folder);
        FolderDialogAnswerer answerer(std::move(answers));
        form.emplace(dir / "tovrel", realDialog ? RecordingWithRealFolderDialog(log) : Recording(log));
        answerer.Stop();
        seen = answerer.seen;
        form->Show();
    }

    Strings Entries() const { return EntriesOf(*form); }
    Strings Shown() const { return ShownBy(*form); }

    // The files and folders of the scratch folder but the two game folders.
    Strings Written() const {
        Strings written;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path())) {
            const std::string name = std::filesystem::relative(e.path(), dir.Path()).generic_string();
            if (!name.starts_with("Games") && !name.starts_with("Bare Game")) written.push_back(name);
        }
        std::sort(written.begin(), written.end());
        return written;
    }

    tt::TempDir dir;
    tt::ScopedCurrentDir current;
    DialogLog log;
    std::optional<TForm1> form;
    std::vector<FolderDialogAnswerer::Seen> seen;
};

// The shell's folder dialog, under its title, asks for the game folder; the
// folder chosen gets the Tovrel.ini of --init, and the window starts ready.
TEST(Win32FirstRun, FolderChosenWritesTovrelIniAndStartsReady) {
    FirstRun f({{"Games/My Game"}});
    ASSERT_EQ(f.seen.size(), 1u);
    EXPECT_EQ(f.seen[0].title, tovrel::kGameFolderDialogTitle);
    EXPECT_TRUE(f.seen[0].hasOkAndCancel);
    EXPECT_TRUE(f.log.errorBoxes.empty());
    EXPECT_EQ(f.Written(), (Strings{"Tovrel.ini", "lists", "objects.txt", "objtypes.txt"}));
    const std::vector<uint8_t> bytes = tt::ReadFileBytes(f.dir / "Tovrel.ini");
    const std::string ini(bytes.begin(), bytes.end());
    EXPECT_NE(ini.find("\r\nspritelod=GameSprites.LOD\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\r\nbitmaplod=GameBitmaps.lod\r\n"), std::string::npos) << ini;
    EXPECT_EQ(f.Shown(), (Strings{"Tovrel", "", "", "ChooseList", "Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod"}));
    // The game folder as the dialog gave it, which the jobs find.
    EXPECT_EQ(tovrel::platform::FullPath(f.form->Logic().State().H3Path), tt::OsPath(f.dir / "Games/My Game/"));
    ::SendMessageA(f.form->CBlists(), CB_SETCURSEL, 2, 0);
    ::SendMessageA(f.form->Handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(f.form->CBlists()), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(f.form->CBlists()));
    ::SendMessageA(f.form->Bstart(), BM_CLICK, 0, 0);
    EXPECT_EQ(WindowText(f.form->Handle()), "Tovrel - done !");
    EXPECT_TRUE(tt::PathExists(f.dir / "GameSprites/one/one.bmp"));
}

// Cancel, pressed or as the dialog's close button does it, gives the window
// of today exactly: the one that asks nobody.
class Win32FirstRunCancelled : public ::testing::TestWithParam<bool> {};

TEST_P(Win32FirstRunCancelled, LeavesTheWindowOfToday) {
    FirstRun f({{std::nullopt, GetParam()}});
    ASSERT_EQ(f.seen.size(), 1u);
    DialogLog oldLog;
    TForm1 old(f.dir / "tovrel", Recording(oldLog));
    old.Show();
    const Strings before = ShownBy(old);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(before[0], kConfigError);
    EXPECT_NE(before[1].find("or write one there with tovrel-cli --init GAMEFOLDER"), std::string::npos) << before[1];
    EXPECT_EQ(before[3], "ChooseList");

    EXPECT_EQ(f.Shown(), before);
    EXPECT_TRUE(f.log.errorBoxes.empty() && oldLog.errorBoxes.empty());
    EXPECT_EQ(f.Written(), Strings{});
    EXPECT_EQ(f.form->Logic().Outcome(), old.Logic().Outcome());
    ::SendMessageA(f.form->Bstart(), BM_CLICK, 0, 0);  // does nothing
    EXPECT_EQ(f.Shown(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32FirstRunCancelled, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CloseBox" : "CancelButton"; });

// A folder without archives: --init's message in the error box, then the
// dialog again; Cancel there gives the configuration error of today. A
// second folder, the game's, is taken.
TEST(Win32FirstRun, FolderWithoutArchivesIsRefusedAndAskedAgain) {
    FirstRun f({{"Bare Game"}, {std::nullopt}});
    ASSERT_EQ(f.seen.size(), 2u);
    ASSERT_EQ(f.log.errorBoxes.size(), 1u);
    EXPECT_EQ(f.log.errorBoxes[0].first, "Tovrel");
    EXPECT_EQ(f.log.errorBoxes[0].second,
              "the data folder " + tt::OsPath(f.dir / "Bare Game/data/") + " holds no archive (no file ending in .lod)");
    EXPECT_EQ(WindowText(f.form->Handle()), kConfigError);
    EXPECT_EQ(f.Entries(), kChooseListOnly);
    EXPECT_EQ(f.Written(), Strings{});

    FirstRun again({{"Bare Game"}, {"Games/My Game"}});
    ASSERT_EQ(again.seen.size(), 2u);
    EXPECT_EQ(again.log.errorBoxes.size(), 1u);
    EXPECT_EQ(WindowText(again.form->Handle()), "Tovrel");
    EXPECT_EQ(again.Entries().size(), 4u);
}

}  // namespace
