#include "system/UserFolders.h"

#include "system/win32/WideText.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

namespace corvane::platform {

namespace {

// A folder the shell knows, or "" when it does not.
std::string KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::string folder;
    if (::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) {
        folder = win32::Utf8(path);
    }
    ::CoTaskMemFree(path);
    return folder;
}

} // namespace

std::string HomeFolder()
{
    return KnownFolder(FOLDERID_Profile);
}

// The roaming application data folder ("%APPDATA%"), where Windows programs keep preferences.
std::string ConfigFolder()
{
    return KnownFolder(FOLDERID_RoamingAppData);
}

} // namespace corvane::platform
