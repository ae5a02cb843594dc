#include "DirectorySearch.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform {

namespace {

unsigned char FoldCase(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

// Index just past the character that starts at i: a lead byte and its continuation bytes.
std::size_t NextCharacter(std::string_view text, std::size_t i)
{
    ++i;
    for (int k = 0; k < 3 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
         ++k) {
        ++i;
    }
    return i;
}

// Opens the folder of a search; the descriptor belongs to the caller.
int OpenFolder(const std::string& folder)
{
    const char* path = folder.empty() ? "." : folder.c_str();
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

DirectorySearchStatus StatusOfOpenError(int error)
{
    return (error == ENOENT || error == ENOTDIR) ? DirectorySearchStatus::FolderMissing
                                                 : DirectorySearchStatus::FolderUnreadable;
}

// Size and kind of one matching entry; false when the entry has gone since it was read.
bool DescribeEntry(int folderFd, const dirent& entry, DirectoryEntry& out)
{
    if (entry.d_type == DT_DIR) {
        out.isFolder = true;
        return true;
    }
    struct stat info {};
    // A link is listed with what it points to; a dangling link is still listed, as an empty entry.
    if (::fstatat(folderFd, entry.d_name, &info, 0) != 0 &&
        ::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    out.isFolder = S_ISDIR(info.st_mode);
    out.size = S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size)
                                                         : 0;
    return true;
}

} // namespace

bool MatchesNamePattern(std::string_view name, std::string_view pattern)
{
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n = NextCharacter(name, n);
        } else if (p < pattern.size() && FoldCase(pattern[p]) == FoldCase(name[n])) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            // Let the last "*" take one more character and try the rest again.
            p = starPattern + 1;
            starName = NextCharacter(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool NameLess(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = FoldCase(a[i]);
        const unsigned char y = FoldCase(b[i]);
        if (x != y) {
            return x < y;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

DirectorySearchResult SearchDirectory(std::string_view pattern)
{
    DirectorySearchResult result;
    const std::size_t slash = pattern.rfind('/');
    const std::string_view namePattern =
        slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    result.folder = slash == std::string_view::npos ? std::string() : std::string(pattern.substr(0, slash + 1));

    if (result.folder.find('\0') != std::string::npos) {
        result.status = DirectorySearchStatus::FolderMissing;
        result.error = EINVAL;
        return result;
    }
    const int folderFd = OpenFolder(result.folder);
    if (folderFd < 0) {
        result.error = errno;
        result.status = StatusOfOpenError(result.error);
        return result;
    }
    DIR* folder = ::fdopendir(folderFd);
    if (folder == nullptr) {
        result.error = errno;
        result.status = DirectorySearchStatus::FolderUnreadable;
        ::close(folderFd);
        return result;
    }

    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            if (errno != 0) {
                result.error = errno;
                result.status = DirectorySearchStatus::FolderUnreadable;
                result.entries.clear();
            }
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == ".." || !MatchesNamePattern(name, namePattern)) {
            continue;
        }
        DirectoryEntry found;
        if (DescribeEntry(folderFd, *entry, found)) {
            found.name.assign(name);
            result.entries.push_back(std::move(found));
        }
    }
    ::closedir(folder);

    std::sort(result.entries.begin(), result.entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return NameLess(a.name, b.name); });
    return result;
}

} // namespace corvane::platform
