#include "folderdialog.h"

#include <objbase.h>
#include <shobjidl.h>

#include <memory>
#include <vector>

namespace tovrel::win32 {

namespace {

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using ComPtr = std::unique_ptr<Interface, ComRelease>;

struct TaskMemFree {
    void operator()(wchar_t* text) const { ::CoTaskMemFree(text); }
};

// COM on the calling thread while it lives, in the single-threaded apartment
// that the shell's dialogs need (a thread already in it keeps it).
class ComApartment {
public:
    ComApartment() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT result_;
};

std::wstring Wide(const std::string& text) {
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    wide.resize(static_cast<size_t>(size - 1));
    return wide;
}

// The text in the ANSI code page; none when a character has no equivalent
// there (exactly), unless lossy, which puts the code page's default in its place.
std::optional<std::string> Ansi(const std::wstring& text, bool lossy) {
    // A UTF-8 code page holds every character, and takes no default character.
    const bool unchecked = lossy || ::GetACP() == CP_UTF8;
    BOOL usedDefault = FALSE;
    const DWORD flags = unchecked ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* defaulted = unchecked ? nullptr : &usedDefault;
    const int size = ::WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, nullptr, 0, nullptr, defaulted);
    if (size <= 0 || usedDefault) return std::nullopt;
    std::string ansi(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(static_cast<size_t>(size - 1));
    return ansi;
}

// A path the ANSI file calls find: as it is, else its short form, else with
// the characters the code page lacks replaced (then the game folder's
// checks say that no such folder exists).
std::string AnsiPath(const std::wstring& path) {
    if (std::optional<std::string> ansi = Ansi(path, false)) return *ansi;
    const DWORD size = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size > 0) {
        std::vector<wchar_t> shortPath(size);
        if (::GetShortPathNameW(path.c_str(), shortPath.data(), size) > 0)
            if (std::optional<std::string> ansi = Ansi(shortPath.data(), false)) return *ansi;
    }
    return Ansi(path, true).value_or(std::string());
}

// The current folder as a shell item, to open the dialog on; none when it
// cannot be had.
ComPtr<IShellItem> CurrentFolderItem() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return nullptr;
    std::vector<wchar_t> folder(size);
    if (::GetCurrentDirectoryW(size, folder.data()) == 0) return nullptr;
    IShellItem* item = nullptr;
    if (FAILED(::SHCreateItemFromParsingName(folder.data(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item))))
        return nullptr;
    return ComPtr<IShellItem>(item);
}

}  // namespace

std::optional<std::string> ChooseFolderWithShell(HWND owner, const std::string& title) {
    ComApartment com;
    IFileOpenDialog* created = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  reinterpret_cast<void**>(&created))))
        return std::nullopt;
    ComPtr<IFileOpenDialog> dialog(created);
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Folders of the file system only, and the current folder stays: start-up
    // reads Tovrel.ini from it.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
    dialog->SetTitle(Wide(title).c_str());
    // What the name field takes here; the system's label speaks of files.
    dialog->SetFileNameLabel(L"Game folder:");
    if (ComPtr<IShellItem> start = CurrentFolderItem()) dialog->SetFolder(start.get());
    if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled
    IShellItem* chosen = nullptr;
    if (FAILED(dialog->GetResult(&chosen))) return std::nullopt;
    const ComPtr<IShellItem> item(chosen);
    wchar_t* path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
    const std::unique_ptr<wchar_t, TaskMemFree> owned(path);
    return AnsiPath(path);
}

}  // namespace tovrel::win32
