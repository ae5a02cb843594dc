#include "library/Trash.h"
#include "system/win32/WideText.h"

#include <cerrno>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace corvane::library {
namespace {

using platform::ErrnoError;
using platform::ErrorCode;

// The Error of a file that is not (or no longer) there, or cannot be reached.
platform::Error Missing(DWORD error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return ErrnoError(ENOENT, ErrorCode::NotFound);
    }
    return platform::win32::ErrorOfSystem(error, ErrorCode::AccessDenied);
}

} // namespace

// The Recycle Bin keeps where its files went to itself, so `where` stays empty.
platform::Result<Removal> Discard(const std::string& path, const platform::Clock&, TrashedFile*)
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
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::vector<wchar_t> from(length + 2, L'\0');
    if (length == 0 || ::GetFullPathNameW(wide.c_str(), length, from.data(), nullptr) == 0) {
        return Missing(::GetLastError());
    }
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    const int result = ::SHFileOperationW(&operation);
    const bool gone = ::GetFileAttributesW(from.data()) == INVALID_FILE_ATTRIBUTES;
    if (result == 0 && !operation.fAnyOperationsAborted && gone) {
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

platform::Result<bool> Restore(const TrashedFile&)
{
    return platform::MakeError(ErrorCode::NotFound, "not in the Recycle Bin");
}

} // namespace corvane::library
