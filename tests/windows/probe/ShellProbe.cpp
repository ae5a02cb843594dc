// corvane-shell-probe.exe: Explorer's side of the file shell, for the Windows tests. Prints
// "key=value" lines of what it did and saw.
//   copy PATH        puts PATH on the clipboard (Copy) and reads the clipboard back
//   read-clipboard   what the clipboard holds, as another program sees it
//   drag-data PATH   what a drag of PATH offers a drop target
//   show PATH        the program and command line that Show in Folder starts (not started)
//   drag PATH        the main window with one line of PATH, beside a window of another program
//                    that takes drops; prints where both are, then what was dropped (30 s at most)
#include "library/win32/Win32FileShell.h"
#include "resources/ResourceIds.h"
#include "system/Files.h"
#include "system/win32/WideText.h"
#include "ui/Dialog.h"
#include "ui/win32/Win32Dialog.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h, which they need.
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

namespace {

using corvane::platform::win32::Utf8;

void Print(const std::string& key, const std::string& value)
{
    std::printf("%s=%s\n", key.c_str(), value.c_str());
}

std::string Outcome(const corvane::platform::Result<>& result)
{
    return result ? std::string("ok") : "error: " + result.message();
}

// The files of a CF_HDROP block, how its list ends and whether it is wide.
void PrintDropFiles(HGLOBAL global)
{
    // An HDROP is the handle of the global block itself, so the cast is enough. DragFinish is not
    // called on it because that would free a block that still belongs to the clipboard or to the
    // caller's STGMEDIUM.
    const auto drop = static_cast<HDROP>(global);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    Print("hdrop-count", std::to_string(count));
    for (UINT i = 0; i < count; ++i) {
        // The first call gives the length without the terminator and the second needs room for it.
        // For C:\a.mp3 that is 8, so the buffer holds 9, and the 8 the second call returns trims
        // the terminator off again.
        std::wstring file(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        file.resize(::DragQueryFileW(drop, i, file.data(), static_cast<UINT>(file.size())));
        Print("hdrop-file", Utf8(file));
    }
    const auto* block = static_cast<const DROPFILES*>(::GlobalLock(global));
    Print("hdrop-wide", block->fWide ? "yes" : "no");
    const SIZE_T size = ::GlobalSize(global);
    // One past the last byte of the block, so end[-1] and end[-2] are its last two wide
    // characters.
    const auto* end = reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(block) + size);
    // The last name's terminator must be followed by the one that ends the list. With a 20-byte
    // header and the 4 characters of C:\a, a 32-byte block has them at bytes 28 and 30. The size
    // is compared first, so that a block with no room for two characters after the header is not
    // read as if it had them.
    Print("hdrop-ends-with-two-terminators",
          size >= block->pFiles + 2 * sizeof(wchar_t) && end[-1] == L'\0' && end[-2] == L'\0'
              ? "yes"
              : "no");
    ::GlobalUnlock(global);
}

// Prints the DWORD in decimal, so DROPEFFECT_COPY comes out as 1. The block stays the caller's to
// free.
void PrintEffect(HGLOBAL global)
{
    Print("drop-effect", std::to_string(*static_cast<const DWORD*>(::GlobalLock(global))));
    ::GlobalUnlock(global);
}

// Registering a name that is already registered returns the same format number, so this can be
// called at each use and matches what other programs get for that name.
UINT EffectFormat()
{
    return ::RegisterClipboardFormatW(L"Preferred DropEffect");
}

int ReadClipboard()
{
    if (!::OpenClipboard(nullptr)) {
        Print("clipboard", "not open");
        return 1;
    }
    Print("has-hdrop", ::IsClipboardFormatAvailable(CF_HDROP) ? "yes" : "no");
    // The handles from GetClipboardData stay the clipboard's property: they are read before
    // CloseClipboard and never freed here.
    if (const HANDLE files = ::GetClipboardData(CF_HDROP)) {
        PrintDropFiles(files);
    }
    if (const HANDLE effect = ::GetClipboardData(EffectFormat())) {
        PrintEffect(effect);
    }
    ::CloseClipboard();
    return 0;
}

// The exit status is that of reading the clipboard back; a failed copy shows only in the "copied"
// line.
int Copy(const std::string& path)
{
    corvane::ui::Dialog window(corvane::res::IDD_CORVANE_DIALOG);
    corvane::library::Win32FileShell shell;
    Print("copied", Outcome(shell.CopyToClipboard(window, path)));
    return ReadClipboard();
}

// Asks the data object directly, with no drag going on. The object is released before
// OleUninitialize, and each medium before the next GetData reuses the variable.
int DragData(const std::string& path)
{
    if (FAILED(::OleInitialize(nullptr))) {
        return 1;
    }
    IDataObject* data = corvane::library::Win32FileShell::FileDataObject(path);
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) == S_OK) {
        PrintDropFiles(medium.hGlobal);
        ::ReleaseStgMedium(&medium);
    }
    format.cfFormat = static_cast<CLIPFORMAT>(EffectFormat());
    if (data->GetData(&format, &medium) == S_OK) {
        PrintEffect(medium.hGlobal);
        ::ReleaseStgMedium(&medium);
    }
    format.cfFormat = CF_UNICODETEXT;
    // QueryGetData only asks whether the format could be had; no data is handed over.
    Print("offers-text", data->QueryGetData(&format) == S_OK ? "yes" : "no");
    IEnumFORMATETC* formats = nullptr;
    int offered = 0;
    if (data->EnumFormatEtc(DATADIR_GET, &formats) == S_OK) {
        // Next gives one format at a time and returns something other than S_OK when the list is
        // used up, which ends the loop.
        for (FORMATETC each{}; formats->Next(1, &each, nullptr) == S_OK;) {
            ++offered;
        }
        formats->Release();
    }
    Print("formats", std::to_string(offered));
    data->Release();
    ::OleUninitialize();
    return 0;
}

int Show(const std::string& path)
{
    corvane::ui::Dialog window(corvane::res::IDD_CORVANE_DIALOG);
    // This callback takes the place of starting the program: it prints what it is given and
    // returns a default Result.
    corvane::library::Win32FileShell shell(
        [](const std::wstring& application, const std::wstring& commandLine) {
            Print("application", Utf8(application));
            Print("command-line", Utf8(commandLine));
            return corvane::platform::Result<>();
        });
    shell.ShowInFolder(window, path, [](const corvane::platform::Result<>& shown) {
        Print("shown", Outcome(shown));
    });
    return 0;
}

// A window of another program that takes dropped files and says what it took. (On the stack: no
// COM object ends through its interface, which has no virtual destructor.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class DropTarget final : public IDropTarget {
public:
    // Set by Drop and polled by Pump in Drag. OLE calls the target on the thread that registered
    // it, while that thread handles messages, so a plain bool will do.
    bool dropped = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts, because the object lives on the stack and must not delete itself.
    // QueryInterface can therefore hand out the pointer without counting it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // On entry the effect holds what the source allows, on return what this target would take.
    // Copy and move (3) becomes copy (1); move alone (2) becomes 0, which refuses the drop.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        // Printed before the mask below overwrites the source's set with the target's answer.
        Print("allowed-effects", std::to_string(*effect));
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (data->GetData(&format, &medium) == S_OK) {
            PrintDropFiles(medium.hGlobal);
            ::ReleaseStgMedium(&medium);
        }
        *effect &= DROPEFFECT_COPY;
        // Ends the wait in Drag, even when the data could not be had as CF_HDROP.
        dropped = true;
        Print("dropped", "yes");
        return S_OK;
    }
};
#pragma GCC diagnostic pop

// Takes a rectangle in the window's client coordinates and gives its centre on the screen as
// "x,y". The borderless 300 by 300 target at 800,100 gives 950,250.
std::string Centre(HWND hwnd, const RECT& rect)
{
    POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ::ClientToScreen(hwnd, &centre);
    return std::to_string(centre.x) + "," + std::to_string(centre.y);
}

// Handles messages until the condition holds or the time is up. The unsigned subtraction stays
// right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms. Each wait is capped at 50 ms
// so that both conditions are looked at again without any input.
void Pump(DWORD ms, const std::function<bool()>& done)
{
    const DWORD start = ::GetTickCount();
    while (!done() && ::GetTickCount() - start < ms) {
        corvane::ui::win32::ProcessMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

int Drag(const std::string& path)
{
    corvane::ui::Dialog window(corvane::res::IDD_CORVANE_DIALOG);
    window.Create();
    const int list = corvane::res::IDC_RECORDINGS_LIST;
    window.ListAddString(list, u"a b.mp3 - 1 KB");
    window.ListAddString(list, u"1 older recording not listed");
    corvane::library::Win32FileShell shell;
    shell.DragLinesOut(window, list, [&path](int index) -> std::optional<std::string> {
        Print("asked", std::to_string(index));
        return index == 0 ? std::optional<std::string>(path) : std::nullopt;
    });
    const HWND listHwnd = corvane::ui::win32::ControlHandle(window, list);
    RECT line{};
    ::SendMessageW(listHwnd, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&line));

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CorvaneDropTarget";
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    ::RegisterClassW(&windowClass);
    const HWND target =
        ::CreateWindowExW(0, windowClass.lpszClassName, L"Drop target", WS_POPUP | WS_VISIBLE, 800,
                          100, 300, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
    // Must outlive its registration, so RevokeDragDrop is called before this function returns.
    DropTarget taker;
    Print("registered", ::RegisterDragDrop(target, &taker) == S_OK ? "yes" : "no");
    RECT client{};
    ::GetClientRect(target, &client);
    Print("line", Centre(listHwnd, line));
    Print("target", Centre(target, client));
    // Comes after both positions, so a reader that waits for it already has the points to drag
    // between.
    Print("ready", "yes");
    Pump(30000, [&taker] { return taker.dropped; });
    Print("selected", std::to_string(window.ListGetCurSel(list)));
    ::RevokeDragDrop(target);
    ::DestroyWindow(target);
    // Status 1 means that the 30 seconds passed without a drop.
    return taker.dropped ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Keeps line ends as a bare \n; text mode would write \r\n.
    _setmode(_fileno(stdout), _O_BINARY);
    // Unbuffered, so that the positions Drag prints reach a reader while the process is still
    // waiting for the drop.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::vector<std::string> args = corvane::platform::CommandLineArguments(argc, argv);
    const std::string command = args.size() > 1 ? args[1] : "";
    // Stays 2 when no branch matches, which includes a known command with the wrong number of
    // arguments.
    int status = 2;
    if (command == "copy" && args.size() == 3) {
        status = Copy(args[2]);
    } else if (command == "read-clipboard" && args.size() == 2) {
        status = ReadClipboard();
    } else if (command == "drag-data" && args.size() == 3) {
        status = DragData(args[2]);
    } else if (command == "show" && args.size() == 3) {
        status = Show(args[2]);
    } else if (command == "drag" && args.size() == 3) {
        status = Drag(args[2]);
    } else {
        std::fprintf(stderr, "usage: corvane-shell-probe copy PATH|read-clipboard|"
                             "drag-data PATH|show PATH|drag PATH\n");
    }
    // Printed after wrong usage and failures too: it says that the end was reached, not that the
    // command succeeded.
    Print("done", command);
    return status;
}
