#include "system/win32/WideText.h"

#include "system/Text.h"

#include <cerrno>
#include <system_error>
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

namespace corvane::platform::win32 {

std::wstring Wide(std::string_view utf8)
{
    const std::u16string units = Utf8ToUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string Utf8(std::wstring_view wide)
{
    return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

Error MultimediaError(unsigned result, bool waveIn)
{
    ErrorCode code = ErrorCode::DeviceFailed;
    if (result == MMSYSERR_BADDEVICEID || result == MMSYSERR_NODRIVER) {
        code = ErrorCode::NotFound;
    } else if (result == MMSYSERR_ALLOCATED) {
        code = ErrorCode::Busy;
    } else if (result == WAVERR_BADFORMAT) {
        code = ErrorCode::Unsupported;
    }
    wchar_t text[MAXERRORLENGTH] = {};
    const MMRESULT described = waveIn ? ::waveInGetErrorTextW(result, text, MAXERRORLENGTH)
                                      : ::waveOutGetErrorTextW(result, text, MAXERRORLENGTH);
    return MakeError(code, described == MMSYSERR_NOERROR ? Utf8(text)
                                                         : "error " + std::to_string(result));
}

int ErrnoOfSystem(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_FUNCTION: // a file system that cannot do it (a sync, say)
    case ERROR_NOT_SUPPORTED:
        return EINVAL;
    default:
        return EIO;
    }
}

Error ErrorOfSystem(unsigned long error, ErrorCode otherwise)
{
    return ErrnoError(ErrnoOfSystem(error), otherwise);
}

} // namespace corvane::platform::win32
