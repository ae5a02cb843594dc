#include "ui/FolderChooser.h"

#include "system/win32/ComPointer.h"
#include "ui/win32/WideString.h"
#include "ui/win32/Win32Dialog.h"

#include <windows.h>
// Need windows.h before them.
#include <objbase.h>
#include <shobjidl.h>

// The Windows folder picker: the common item dialog (IFileOpenDialog) in its folder mode.

namespace corvane::ui {
namespace {

using platform::win32::ComPointer;

// COM for the window thread, apartment-threaded as the shell's dialogs need; undone at the end
// only by the one who did it.
class ComApartment {
public:
    ComApartment()
        : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))
    {
    }
    ~ComApartment()
    {
        if (SUCCEEDED(result_)) {
            ::CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    // False when the thread is in another kind of apartment already.
    bool Usable() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

class Win32FolderChooser final : public FolderChooser {
public:
    std::optional<std::u16string> ChooseFolder(Dialog* owner, std::u16string_view start,
                                               std::u16string_view caption) override
    {
        const ComApartment com;
        if (!com.Usable()) {
            return std::nullopt;
        }
        ComPointer<IFileOpenDialog> picker;
        if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IFileOpenDialog, picker.OutVoid()))) {
            return std::nullopt;
        }
        FILEOPENDIALOGOPTIONS options = 0;
        if (SUCCEEDED(picker->GetOptions(&options))) {
            picker->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM |
                               FOS_PATHMUSTEXIST);
        }
        const std::wstring title = win32::ToWide(caption);
        picker->SetTitle(title.c_str());
        if (!start.empty()) {
            const std::wstring folder = win32::ToWide(start);
            ComPointer<IShellItem> item;
            if (SUCCEEDED(::SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem,
                                                        item.OutVoid()))) {
                picker->SetFolder(item.Raw());
            }
        }
        const HWND window = owner != nullptr ? win32::DialogHandle(*owner) : nullptr;
        if (FAILED(picker->Show(window))) {
            return std::nullopt; // cancelled, or not shown
        }
        ComPointer<IShellItem> chosen;
        if (FAILED(picker->GetResult(chosen.Out()))) {
            return std::nullopt;
        }
        PWSTR path = nullptr;
        if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) {
            return std::nullopt;
        }
        std::u16string folder = win32::FromWide(path);
        ::CoTaskMemFree(path);
        return folder;
    }
};

} // namespace

FolderChooser& SystemFolderChooser()
{
    static Win32FolderChooser chooser;
    return chooser;
}

} // namespace corvane::ui
