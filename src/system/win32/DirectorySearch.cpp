#include "system/DirectorySearch.h"

#include "system/win32/WideText.h"

#include <algorithm>
#include <cerrno>
#include <windows.h>

namespace corvane::platform {

Result<DirectoryListing> SearchDirectory(std::string_view pattern)
{
    DirectoryListing listing;
    const std::size_t separator = pattern.find_last_of("\\/");
    const std::string_view namePattern =
        separator == std::string_view::npos ? pattern : pattern.substr(separator + 1);
    listing.folder = separator == std::string_view::npos
                         ? std::string()
                         : std::string(pattern.substr(0, separator + 1));
    if (listing.folder.find('\0') != std::string::npos) {
        return ErrnoError(EINVAL, ErrorCode::NotFound);
    }

    // The system lists every name and the matching is our own, so that the pattern rules and the
    // order are those of every other build (no short names, no system quirks).
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(win32::Wide(listing.folder + "*").c_str(), FindExInfoBasic, &found,
                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return listing; // an empty folder (a drive's root has no "." to find)
        }
        return win32::ErrorOfSystem(error, ErrorCode::ReadFailed);
    }
    do {
        const std::string name = win32::Utf8(found.cFileName);
        if (name == "." || name == ".." || !MatchesNamePattern(name, namePattern)) {
            continue;
        }
        DirectoryEntry& entry = listing.entries.emplace_back();
        entry.name = name;
        entry.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.size = entry.isFolder ? 0
                                    : (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) |
                                          found.nFileSizeLow;
    } while (::FindNextFileW(search, &found) != 0);
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        return win32::ErrorOfSystem(error, ErrorCode::ReadFailed);
    }
    std::sort(
        listing.entries.begin(), listing.entries.end(),
        [](const DirectoryEntry& a, const DirectoryEntry& b) { return NameLess(a.name, b.name); });
    return listing;
}

} // namespace corvane::platform
