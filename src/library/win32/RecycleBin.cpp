#include "library/Trash.h"
#include "system/win32/ComPointer.h"
#include "system/win32/ComScope.h"
#include "system/win32/WideText.h"

#include <cerrno>
#include <set>
#include <vector>
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace corvane::library {
namespace {

using platform::ErrnoError;
using platform::ErrorCode;
using platform::win32::ComPointer;

// The Error of a file that is not (or no longer) there, or cannot be reached.
platform::Error Missing(DWORD error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return ErrnoError(ENOENT, ErrorCode::NotFound);
    }
    return platform::win32::ErrorOfSystem(error, ErrorCode::AccessDenied);
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The full path the shell wants, or nothing.
std::wstring FullPath(const std::wstring& path)
{
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(length + 1, L'\0');
    if (length == 0 || ::GetFullPathNameW(path.c_str(), length + 1, full.data(), nullptr) == 0) {
        return {};
    }
    full.resize(::wcslen(full.c_str()));
    return full;
}

// An entry of the Recycle Bin: what tells it from the others (RecycleBin::IdOf) and the shell's
// item ID of it.
struct BinItem {
    std::string id;
    PITEMID_CHILD item = nullptr;
};

class RecycleBin {
public:
    RecycleBin()
    {
        ComPointer<IShellFolder> desktop;
        PIDLIST_ABSOLUTE bin = nullptr;
        if (SUCCEEDED(::SHGetDesktopFolder(desktop.Out())) &&
            SUCCEEDED(::SHGetFolderLocation(nullptr, CSIDL_BITBUCKET, nullptr, 0, &bin))) {
            desktop->BindToObject(bin, nullptr, IID_IShellFolder2, folder_.OutVoid());
        }
        ::CoTaskMemFree(bin);
    }
    ~RecycleBin() { Clear(); }
    RecycleBin(const RecycleBin&) = delete;
    RecycleBin& operator=(const RecycleBin&) = delete;

    // Reads what the bin holds now; false when it cannot be read.
    bool Read()
    {
        Clear();
        ComPointer<IEnumIDList> items;
        if (folder_.Raw() == nullptr ||
            folder_->EnumObjects(nullptr,
                                 SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                                 items.Out()) != S_OK ||
            items.Raw() == nullptr) {
            return false;
        }
        PITEMID_CHILD item = nullptr;
        while (items->Next(1, &item, nullptr) == S_OK) {
            items_.push_back(BinItem{IdOf(item), item});
        }
        return true;
    }

    const std::vector<BinItem>& Items() const { return items_; }

    // Where the item was deleted from: its folder (the "Original Location") and its name.
    std::wstring OriginalPath(PCUITEMID_CHILD item) const
    {
        std::wstring folder;
        VARIANT value;
        ::VariantInit(&value);
        const SHCOLUMNID from{kDisplaced, PID_DISPLACED_FROM};
        if (SUCCEEDED(folder_->GetDetailsEx(item, &from, &value)) && value.vt == VT_BSTR &&
            value.bstrVal != nullptr) {
            folder = value.bstrVal;
        } else {
            SHELLDETAILS details{};
            if (SUCCEEDED(folder_->GetDetailsOf(item, 1, &details))) {
                folder = Text(details.str, item);
            }
        }
        ::VariantClear(&value);
        STRRET name{};
        if (folder.empty() || FAILED(folder_->GetDisplayNameOf(item, SHGDN_INFOLDER, &name))) {
            return {};
        }
        if (folder.back() != L'\\') {
            folder += L'\\';
        }
        return folder + Text(name, item);
    }

    // Puts the item back where it was deleted from, at `original`, by its own command: the
    // verb "undelete", or, on a system whose bin ignores named verbs and names none of its menu's
    // commands (Wine's), its menu's "Restore" item. True when the file is back there.
    bool PutBack(PCUITEMID_CHILD item, const std::wstring& original) const
    {
        ComPointer<IContextMenu> menu;
        if (FAILED(folder_->GetUIObjectOf(nullptr, 1, &item, IID_IContextMenu, nullptr,
                                          menu.OutVoid()))) {
            return false;
        }
        if (Invoke(menu.Raw(), nullptr, L"undelete") && Exists(original)) {
            return true;
        }
        const HMENU popup = ::CreatePopupMenu();
        constexpr UINT kFirst = 1;
        int command = -1;
        if (popup != nullptr &&
            SUCCEEDED(menu->QueryContextMenu(popup, 0, kFirst, 0x7FFF, CMF_NORMAL))) {
            command = Command(menu.Raw(), popup, kFirst);
        }
        if (popup != nullptr) {
            ::DestroyMenu(popup);
        }
        return command >= 0 &&
               Invoke(menu.Raw(), MAKEINTRESOURCEA(static_cast<WORD>(command)), nullptr) &&
               Exists(original);
    }

private:
    // The offset of the menu's command whose verb is "undelete", or else of the one whose text
    // is "Restore" (without its "&"), where the menu names no verbs; -1 for none.
    static int Command(IContextMenu* menu, HMENU popup, UINT first)
    {
        int byText = -1;
        for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
            const UINT id = ::GetMenuItemID(popup, i);
            if (id == static_cast<UINT>(-1) || id < first) {
                continue;
            }
            const UINT command = id - first;
            wchar_t verb[64] = {};
            if (SUCCEEDED(menu->GetCommandString(command, GCS_VERBW, nullptr,
                                                 reinterpret_cast<LPSTR>(verb), 64))) {
                if (::lstrcmpiW(verb, L"undelete") == 0) {
                    return static_cast<int>(command);
                }
                continue;
            }
            wchar_t label[64] = {};
            ::GetMenuStringW(popup, static_cast<UINT>(i), label, 64, MF_BYPOSITION);
            std::wstring plain;
            for (const wchar_t* c = label; *c != L'\0'; ++c) {
                if (*c != L'&') {
                    plain += *c;
                }
            }
            if (::lstrcmpiW(plain.c_str(), L"Restore") == 0) {
                byText = static_cast<int>(command);
            }
        }
        return byText;
    }

    // FMTID_Displaced: where an item of the bin came from and when.
    static constexpr GUID kDisplaced = {
        0x9b174b33, 0x40ff, 0x11d2, {0xa2, 0x7e, 0x00, 0xc0, 0x4f, 0xc3, 0x08, 0x71}};

    // What tells the entry from the others, the same at every reading of the bin: the name the
    // shell parses (on Windows the entry's own file in the bin), where it came from, when it was
    // deleted, its size and its time of change.
    std::string IdOf(PCUITEMID_CHILD item) const
    {
        std::wstring id;
        STRRET name{};
        if (SUCCEEDED(folder_->GetDisplayNameOf(item, SHGDN_FORPARSING, &name))) {
            id = Text(name, item);
        }
        for (const UINT column : {1U, 2U, 3U, 5U}) {
            SHELLDETAILS details{};
            id += L'\n';
            if (SUCCEEDED(folder_->GetDetailsOf(item, column, &details))) {
                id += Text(details.str, item);
            }
        }
        return platform::win32::Utf8(id);
    }

    static std::wstring Text(STRRET& text, PCUITEMID_CHILD item)
    {
        wchar_t* value = nullptr;
        if (FAILED(::StrRetToStrW(&text, item, &value)) || value == nullptr) {
            return {};
        }
        std::wstring result(value);
        ::CoTaskMemFree(value);
        return result;
    }

    // A command by its verb `wideVerb`, or, with none, by `offset` in the menu.
    static bool Invoke(IContextMenu* menu, LPCSTR offset, const wchar_t* wideVerb)
    {
        CMINVOKECOMMANDINFOEX info{};
        info.cbSize = sizeof info;
        info.fMask = CMIC_MASK_FLAG_NO_UI;
        std::string ansi;
        if (wideVerb != nullptr) {
            info.fMask |= CMIC_MASK_UNICODE;
            ansi = platform::win32::Utf8(wideVerb);
            info.lpVerb = ansi.c_str();
            info.lpVerbW = wideVerb;
        } else {
            info.lpVerb = offset;
            info.lpVerbW = reinterpret_cast<LPCWSTR>(offset);
        }
        info.nShow = SW_HIDE;
        return SUCCEEDED(menu->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&info)));
    }

    void Clear()
    {
        for (BinItem& entry : items_) {
            ::CoTaskMemFree(entry.item);
        }
        items_.clear();
    }

    ComPointer<IShellFolder2> folder_;
    std::vector<BinItem> items_;
};

// The bin's entry of the file at `full` that `before` did not hold, or nothing.
const BinItem* NewEntry(const RecycleBin& bin, const std::set<std::string>& before,
                        const std::wstring& full, bool& anyNew)
{
    const BinItem* found = nullptr;
    // A bin that hides extensions names the entry without its own.
    const std::size_t dot = full.rfind(L'.');
    const std::wstring stem =
        dot != std::wstring::npos && dot > full.rfind(L'\\') ? full.substr(0, dot) : full;
    for (const BinItem& entry : bin.Items()) {
        if (before.count(entry.id) != 0) {
            continue;
        }
        anyNew = true;
        const std::wstring original = bin.OriginalPath(entry.item);
        if (::lstrcmpiW(original.c_str(), full.c_str()) == 0 ||
            ::lstrcmpiW(original.c_str(), stem.c_str()) == 0) {
            found = &entry;
        }
    }
    return found;
}

} // namespace

// The bin is read before and after the deletion: its new entry for the file is what Restore
// brings back, and a bin that took nothing, or that cannot be read at all, means the file was
// deleted for good.
platform::Result<Removal> Discard(const std::string& path, const platform::Clock&,
                                  TrashedFile* where)
{
    const std::wstring wide = platform::win32::Wide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Missing(::GetLastError());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ErrnoError(EISDIR, ErrorCode::NotRegularFile);
    }
    // The shell wants the full path, in a list that ends with a second terminator; a relative
    // name would be read against its own idea of the current folder.
    const std::wstring full = FullPath(wide);
    if (full.empty()) {
        return Missing(::GetLastError());
    }
    const platform::win32::ComScope com;
    RecycleBin bin;
    std::set<std::string> before;
    const bool readBefore = bin.Read();
    const std::size_t countBefore = bin.Items().size();
    for (const BinItem& entry : bin.Items()) {
        before.insert(entry.id);
    }
    std::vector<wchar_t> from(full.begin(), full.end());
    from.resize(from.size() + 2, L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    const int result = ::SHFileOperationW(&operation);
    const bool gone = !Exists(full);
    if (result == 0 && !operation.fAnyOperationsAborted && gone) {
        const bool readBoth = readBefore && bin.Read();
        bool anyNew = false;
        const BinItem* entry = readBoth ? NewEntry(bin, before, full, anyNew) : nullptr;
        if (readBoth && !anyNew && bin.Items().size() <= countBefore) {
            return Removal::Deleted; // the bin took nothing: too large for it, or none there
        }
        if (!readBefore && !bin.Read()) {
            return Removal::Deleted; // a bin that cannot even be listed (Wine without a Trash)
        }
        if (entry != nullptr && where != nullptr) {
            *where = TrashedFile{path, entry->id, {}};
        }
        return Removal::Trashed;
    }
    if (gone) {
        return Missing(ERROR_FILE_NOT_FOUND); // someone else took it meanwhile
    }
    // Small results are the system's error codes; the shell's own (0x71 and up) all mean that
    // it may not touch the file.
    if (result > 0 && result < 0x71) {
        return platform::win32::ErrorOfSystem(static_cast<DWORD>(result), ErrorCode::AccessDenied);
    }
    return ErrnoError(EACCES, ErrorCode::AccessDenied);
}

platform::Result<bool> Restore(const TrashedFile& file)
{
    if (!file.CanRestore()) {
        return platform::MakeError(ErrorCode::NotFound, "not in the Recycle Bin");
    }
    const std::wstring original = FullPath(platform::win32::Wide(file.originalPath));
    const platform::win32::ComScope com;
    RecycleBin bin;
    if (!bin.Read()) {
        return platform::MakeError(ErrorCode::AccessDenied, "the Recycle Bin cannot be read");
    }
    const BinItem* entry = nullptr;
    for (const BinItem& item : bin.Items()) {
        if (item.id == file.trashedPath) {
            entry = &item;
        }
    }
    if (entry == nullptr) {
        return platform::MakeError(ErrorCode::NotFound, "no longer in the Recycle Bin");
    }
    // The bin would ask whether to replace what has the name now; it is never asked.
    if (original.empty() || Exists(original)) {
        return false;
    }
    if (!bin.PutBack(entry->item, original)) {
        if (Exists(original)) {
            return false; // taken meanwhile by another file
        }
        return platform::MakeError(ErrorCode::AccessDenied, "the Recycle Bin did not put it back");
    }
    return true;
}

} // namespace corvane::library
