#include "library/win32/Win32FileShell.h"

#include "system/win32/WideText.h"
#include "ui/win32/Win32Dialog.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>
#include <windowsx.h>

namespace corvane::library {
namespace {

using platform::ErrorCode;
using platform::win32::ErrorOfSystem;

constexpr UINT_PTR kDragSubclass = 0x44524147; // the list's subclass of ours, among others
constexpr const wchar_t* kDragProperty = L"CorvaneDragOut"; // its state, on the list's window

// The path as the system names it from its drive or share; empty when it has no such form.
std::wstring FullPath(const std::string& path)
{
    const std::wstring wide = platform::win32::Wide(path);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return {};
    }
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) {
        return {};
    }
    full.resize(written);
    return full;
}

platform::Error NoFullPath()
{
    return ErrorOfSystem(::GetLastError() != 0 ? ::GetLastError() : ERROR_INVALID_NAME,
                         ErrorCode::NotFound);
}

CLIPFORMAT PreferredDropEffect()
{
    return static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"Preferred DropEffect"));
}

// CF_HDROP's block: DROPFILES, then the list of wide paths (one here), each with its terminator
// and the list with a second one.
HGLOBAL DropFiles(const std::wstring& fullPath)
{
    const SIZE_T size = sizeof(DROPFILES) + (fullPath.size() + 2) * sizeof(wchar_t);
    const HGLOBAL global = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (global == nullptr) {
        return nullptr;
    }
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(global));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), fullPath.data(),
                fullPath.size() * sizeof(wchar_t));
    ::GlobalUnlock(global);
    return global;
}

HGLOBAL CopyEffect()
{
    const HGLOBAL global = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
    if (global != nullptr) {
        *static_cast<DWORD*>(::GlobalLock(global)) = DROPEFFECT_COPY;
        ::GlobalUnlock(global);
    }
    return global;
}

// The COM interfaces have no virtual destructor: their objects end through Release, never
// through a pointer to the interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The one file of a drag, in the two formats above, rendered whenever a target asks.
class FileData final : public IDataObject {
public:
    explicit FileData(std::wstring fullPath) : path_(std::move(fullPath)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return static_cast<ULONG>(::InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = ::InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (medium == nullptr) {
            return E_INVALIDARG;
        }
        if (const HRESULT offered = QueryGetData(format); offered != S_OK) {
            return offered;
        }
        const HGLOBAL global = format->cfFormat == CF_HDROP ? DropFiles(path_) : CopyEffect();
        if (global == nullptr) {
            return E_OUTOFMEMORY;
        }
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = global;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        if (format == nullptr) {
            return E_INVALIDARG;
        }
        if (format->cfFormat != CF_HDROP && format->cfFormat != PreferredDropEffect()) {
            return DV_E_FORMATETC;
        }
        if ((format->tymed & TYMED_HGLOBAL) == 0) {
            return DV_E_TYMED;
        }
        return format->dwAspect == DVASPECT_CONTENT ? S_OK : DV_E_DVASPECT;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out != nullptr) {
            out->ptd = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        if (direction != DATADIR_GET) {
            return E_NOTIMPL;
        }
        FORMATETC offered[2] = {
            {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
            {PreferredDropEffect(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
        };
        return ::SHCreateStdEnumFmtEtc(2, offered, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    ~FileData() = default; // only Release ends it

    std::wstring path_;
    LONG references_ = 1;
};

// The drag goes on while the left button is held, drops at its release and ends at Escape.
class DropSource final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropSource)) {
            *object = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack of the drag, which outlasts every reference the drag takes.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape) {
            return DRAGDROP_S_CANCEL;
        }
        return (keys & MK_LBUTTON) == 0 ? DRAGDROP_S_DROP : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

#pragma GCC diagnostic pop

// What the list's subclass knows between a press on a line and the drag it may start.
struct DragState {
    FileShell::FileOfLine fileOf;
    POINT pressedAt{};
    int pressedLine = -1;
};

void DragFile(const std::string& path)
{
    IDataObject* data = Win32FileShell::FileDataObject(path);
    if (data == nullptr) {
        return;
    }
    DropSource source;
    DWORD effect = DROPEFFECT_NONE;
    (void)::DoDragDrop(data, &source, DROPEFFECT_COPY, &effect);
    data->Release();
}

// A press on a line and a move out of the system's drag rectangle around it start a drag of the
// line's file; the list box's own handling of the press (the selection) goes on as before.
LRESULT CALLBACK ListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data)
{
    auto* state = reinterpret_cast<DragState*>(data);
    switch (message) {
    case WM_LBUTTONDOWN: {
        state->pressedAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const LRESULT item = ::SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
        // The high word is set for a point below the last line.
        state->pressedLine = HIWORD(item) == 0 ? static_cast<int>(LOWORD(item)) : -1;
        break;
    }
    case WM_MOUSEMOVE: {
        if (state->pressedLine < 0 || (wParam & MK_LBUTTON) == 0) {
            break;
        }
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (std::abs(at.x - state->pressedAt.x) <= ::GetSystemMetrics(SM_CXDRAG) / 2 &&
            std::abs(at.y - state->pressedAt.y) <= ::GetSystemMetrics(SM_CYDRAG) / 2) {
            break;
        }
        const int line = std::exchange(state->pressedLine, -1);
        const std::optional<std::string> file = state->fileOf ? state->fileOf(line) : std::nullopt;
        if (!file) {
            break;
        }
        ::ReleaseCapture(); // the list box ends its own tracking of the press
        DragFile(*file);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        state->pressedLine = -1;
        break;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(list, ListProcedure, kDragSubclass);
        ::RemovePropW(list, kDragProperty);
        delete state;
        break;
    default:
        break;
    }
    return ::DefSubclassProc(list, message, wParam, lParam);
}

platform::Result<> CreateProcessStart(const std::wstring& application,
                                      const std::wstring& commandLine)
{
    std::wstring buffer = commandLine; // CreateProcessW may write into it
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(application.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return ErrorOfSystem(::GetLastError(), ErrorCode::NotFound);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return {};
}

} // namespace

Win32FileShell::Win32FileShell(StartProcess start)
    : start_(start ? std::move(start) : StartProcess(CreateProcessStart))
{
}

Win32FileShell::~Win32FileShell()
{
    if (oleStarted_) {
        ::OleUninitialize();
    }
}

IDataObject* Win32FileShell::FileDataObject(const std::string& path)
{
    std::wstring full = FullPath(path);
    return full.empty() ? nullptr : new FileData(std::move(full));
}

platform::Result<> Win32FileShell::CopyToClipboard(ui::Dialog& owner, const std::string& path)
{
    const std::wstring full = FullPath(path);
    if (full.empty()) {
        return NoFullPath();
    }
    // Another program may hold the clipboard for a moment.
    bool open = false;
    for (int attempt = 0; attempt < 10 && !open; ++attempt) {
        open = ::OpenClipboard(ui::win32::DialogHandle(owner)) != 0;
        if (!open) {
            ::Sleep(20);
        }
    }
    if (!open) {
        return ErrorOfSystem(::GetLastError(), ErrorCode::Busy);
    }
    platform::Result<> copied;
    HGLOBAL files = DropFiles(full);
    HGLOBAL effect = CopyEffect();
    if (files == nullptr || effect == nullptr || !::EmptyClipboard()) {
        copied = ErrorOfSystem(::GetLastError(), ErrorCode::WriteFailed);
    } else if (::SetClipboardData(CF_HDROP, files) == nullptr) {
        copied = ErrorOfSystem(::GetLastError(), ErrorCode::WriteFailed);
    } else {
        files = nullptr; // the clipboard's now
        if (::SetClipboardData(PreferredDropEffect(), effect) != nullptr) {
            effect = nullptr;
        }
    }
    ::CloseClipboard();
    for (const HGLOBAL left : {files, effect}) {
        if (left != nullptr) {
            ::GlobalFree(left);
        }
    }
    return copied;
}

void Win32FileShell::ShowInFolder(ui::Dialog&, const std::string& path, Done done)
{
    const std::wstring full = FullPath(path);
    wchar_t windows[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
    platform::Result<> shown;
    if (full.empty()) {
        shown = NoFullPath();
    } else if (length == 0 || length >= MAX_PATH) {
        shown = ErrorOfSystem(::GetLastError(), ErrorCode::NotFound);
    } else if (full.find(L'"') != std::wstring::npos) {
        // No name of a file holds one; a path that did could end the quoted argument early.
        shown = ErrorOfSystem(ERROR_INVALID_NAME, ErrorCode::NotFound);
    } else {
        // Explorer reads the quoted path whole, blanks and commas included; no shell reads
        // the line, so nothing in the name is taken as a command.
        const std::wstring explorer = std::wstring(windows, length) + L"\\explorer.exe";
        shown = start_(explorer, L"\"" + explorer + L"\" /select,\"" + full + L"\"");
    }
    if (done) {
        done(std::move(shown));
    }
}

void Win32FileShell::DragLinesOut(ui::Dialog& window, int listId, FileOfLine fileOf)
{
    const HWND list = ui::win32::ControlHandle(window, listId);
    if (list == nullptr) {
        return;
    }
    if (!oleStarted_) {
        const HRESULT started = ::OleInitialize(nullptr);
        if (FAILED(started)) {
            return; // COM runs in another mode on this thread: no drags
        }
        oleStarted_ = true;
    }
    if (auto* state = static_cast<DragState*>(::GetPropW(list, kDragProperty))) {
        state->fileOf = std::move(fileOf);
        return;
    }
    auto* state = new DragState{std::move(fileOf)};
    if (!::SetWindowSubclass(list, ListProcedure, kDragSubclass,
                             reinterpret_cast<DWORD_PTR>(state))) {
        delete state;
        return;
    }
    ::SetPropW(list, kDragProperty, state);
}

} // namespace corvane::library
