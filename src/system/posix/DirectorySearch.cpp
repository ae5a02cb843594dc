#include "system/DirectorySearch.h"

#include "system/NameOrder.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace corvane::platform {

namespace {

// Opens the folder of a search; the descriptor belongs to the caller.
int OpenFolder(const std::string& folder)
{
    const char* path = folder.empty() ? "." : folder.c_str();
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Size and kind of one matching entry; false when the entry has gone since it was read.
bool DescribeEntry(int folderFd, const std::string& name, std::uint64_t& size, bool& isFolder)
{
    struct stat info {};
    // A link is listed with what it points to; a dangling link is still listed, as an empty entry.
    if (::fstatat(folderFd, name.c_str(), &info, 0) != 0 &&
        ::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    isFolder = S_ISDIR(info.st_mode);
    size = S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return true;
}

// Describes entries [from, to): writes only their sizes, kinds and `gone` marks, never their
// names, so that the names can be sorted meanwhile.
void DescribeRange(int folderFd, std::vector<DirectoryEntry>& entries, std::vector<char>& gone,
                   std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i) {
        DirectoryEntry& entry = entries[i];
        if (!entry.isFolder && !DescribeEntry(folderFd, entry.name, entry.size, entry.isFolder)) {
            gone[i] = 1;
        }
    }
}

// A helper thread works through a descriptor of its own: threads that share one descriptor
// contend for it in every call.
void DescribeRangeApart(int folderFd, std::vector<DirectoryEntry>& entries, std::vector<char>& gone,
                        std::size_t from, std::size_t to)
{
    const int ownFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DescribeRange(ownFd >= 0 ? ownFd : folderFd, entries, gone, from, to);
    if (ownFd >= 0) {
        ::close(ownFd);
    }
}

// Reads the size of every entry and returns the entries that are still there in ascending order.
// One system call per entry is most of the work of a large search; for a folder of thousands of
// recordings a few threads read the sizes while this one sorts the names, so the window does not
// wait long.
std::vector<DirectoryEntry> DescribeAndSort(int folderFd, std::vector<DirectoryEntry>& entries)
{
    constexpr std::size_t kEntriesPerThread = 2048;
    constexpr std::size_t kMostThreads = 8;
    const std::size_t count = entries.size();
    const std::size_t threads = std::min<std::size_t>(
        {count / kEntriesPerThread, std::thread::hardware_concurrency(), kMostThreads});
    const auto first = [&](std::size_t part) { return count * part / threads; };

    std::vector<char> gone(count, 0);
    std::vector<std::jthread> helpers; // joined also if this thread throws
    std::size_t started = 0;
    try {
        helpers.reserve(threads);
        for (; started < threads; ++started) {
            helpers.emplace_back(DescribeRangeApart, folderFd, std::ref(entries), std::ref(gone),
                                 first(started), first(started + 1));
        }
    } catch (const std::exception&) {
        // No thread to spare: this thread describes the parts that no helper took.
    }

    // Sort by keys folded once, compared as plain bytes: the same order as NameLess, without
    // folding each name again in every comparison.
    std::string folded;
    std::size_t total = 0;
    for (const DirectoryEntry& entry : entries) {
        total += entry.name.size();
    }
    folded.reserve(total);
    struct Key {
        std::string_view folded;
        std::size_t index;
    };
    std::vector<Key> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = folded.size();
        for (char c : entries[i].name) {
            folded.push_back(static_cast<char>(FoldNameCase(c)));
        }
        keys[i].index = i;
        keys[i].folded = std::string_view(folded).substr(start);
    }
    std::sort(keys.begin(), keys.end(), [&entries](const Key& x, const Key& y) {
        if (x.folded != y.folded) {
            return x.folded < y.folded;
        }
        return entries[x.index].name < entries[y.index].name;
    });

    DescribeRange(folderFd, entries, gone, threads == 0 ? 0 : first(started), count);
    for (std::jthread& helper : helpers) {
        helper.join();
    }
    std::vector<DirectoryEntry> sorted;
    sorted.reserve(count);
    for (const Key& key : keys) {
        if (gone[key.index] == 0) {
            sorted.push_back(std::move(entries[key.index]));
        }
    }
    return sorted;
}

} // namespace

Result<DirectoryListing> SearchDirectory(std::string_view pattern)
{
    DirectoryListing listing;
    const std::size_t slash = pattern.rfind('/');
    const std::string_view namePattern =
        slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    listing.folder =
        slash == std::string_view::npos ? std::string() : std::string(pattern.substr(0, slash + 1));

    if (listing.folder.find('\0') != std::string::npos) {
        return ErrnoError(EINVAL, ErrorCode::NotFound);
    }
    const int folderFd = OpenFolder(listing.folder);
    if (folderFd < 0) {
        return ErrnoError(errno, ErrorCode::ReadFailed);
    }
    DIR* folder = ::fdopendir(folderFd);
    if (folder == nullptr) {
        const int error = errno;
        ::close(folderFd);
        return ErrnoError(error, ErrorCode::ReadFailed);
    }

    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            if (errno != 0) {
                const int error = errno;
                ::closedir(folder);
                return ErrnoError(error, ErrorCode::ReadFailed);
            }
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == ".." || !MatchesNamePattern(name, namePattern)) {
            continue;
        }
        DirectoryEntry& found = listing.entries.emplace_back();
        found.name.assign(name);
        found.isFolder = entry->d_type == DT_DIR;
    }
    listing.entries = DescribeAndSort(folderFd, listing.entries);
    ::closedir(folder);
    return listing;
}

} // namespace corvane::platform
