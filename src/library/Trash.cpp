#include "library/Trash.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::library {
namespace {

using platform::ErrorCode;
using platform::MakeError;

constexpr std::string_view kInfoSuffix = ".trashinfo";

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> RealPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return std::nullopt;
    }
    std::string result(real);
    std::free(real);
    return result;
}

// The device a folder is on, or would be on once made: that of its nearest existing ancestor.
std::optional<dev_t> DeviceOf(std::string folder)
{
    for (int depth = 0; depth < 256 && !folder.empty(); ++depth) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0) {
            return info.st_dev;
        }
        if (folder == "/") {
            break;
        }
        folder = FolderOf(folder);
    }
    return std::nullopt;
}

// The top folder of the file system that holds `folder` (an absolute, resolved path).
std::string MountTop(std::string folder, dev_t device)
{
    while (folder != "/") {
        const std::string parent = FolderOf(folder);
        struct stat info {};
        if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) {
            break;
        }
        folder = parent;
    }
    return folder;
}

// A folder of the trash that is ours to write in: made (0700) when missing, never a symbolic
// link.
bool EnsureFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The home trash with any missing folders above it ($XDG_DATA_HOME itself may not exist yet).
bool EnsureFolders(const std::string& folder)
{
    if (folder.empty() || folder == "/" || EnsureFolder(folder)) {
        return true;
    }
    return errno == ENOENT && EnsureFolders(FolderOf(folder)) && EnsureFolder(folder);
}

std::string DeletionDate(const platform::SystemTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", unsigned{t.wYear},
                  unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute},
                  unsigned{t.wSecond});
    return text;
}

// The n-th name tried in the trash for `name`: the name itself, then "stem.2.ext" and on, cut so
// that the description's name stays within the longest name a folder takes.
std::string TrashName(const std::string& name, int n)
{
    std::string candidate = name;
    if (n > 1) {
        const std::size_t dot = name.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot > 0;
        const std::string stem = hasExtension ? name.substr(0, dot) : name;
        const std::string extension = hasExtension ? name.substr(dot) : std::string();
        candidate = stem + "." + std::to_string(n) + extension;
    }
    const std::size_t room = NAME_MAX - kInfoSuffix.size();
    if (candidate.size() > room) {
        candidate.erase(0, candidate.size() - room); // the end keeps the number and extension
    }
    return candidate;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Moves the file into trash folder `trash`, its description naming `originalPath`. The
// description is made first, exclusively, so that no other program takes the same name.
bool MoveInto(const std::string& trash, const std::string& path, const std::string& originalPath,
              const platform::SystemTime& deletionTime)
{
    const std::string files = trash + "/files";
    const std::string infos = trash + "/info";
    if (!EnsureFolder(trash) || !EnsureFolder(files) || !EnsureFolder(infos)) {
        return false;
    }
    const std::string description = "[Trash Info]\nPath=" + UrlEncodePath(originalPath) +
                                    "\nDeletionDate=" + DeletionDate(deletionTime) + "\n";
    const std::string name = NameOf(path);
    for (int n = 1; n <= 1000; ++n) {
        const std::string candidate = TrashName(name, n);
        const std::string info = infos + "/" + candidate + std::string(kInfoSuffix);
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        const bool written = WriteAll(fd, description);
        const bool closed = ::close(fd) == 0;
        const std::string target = files + "/" + candidate;
        struct stat existing {};
        if (written && closed && ::lstat(target.c_str(), &existing) != 0 && errno == ENOENT) {
            if (::rename(path.c_str(), target.c_str()) == 0) {
                return true;
            }
            ::unlink(info.c_str());
            return false;
        }
        ::unlink(info.c_str());
        if (!written || !closed) {
            return false;
        }
    }
    return false;
}

// The trash of another file system: "$topdir/.Trash/$uid" when "$topdir/.Trash" is a real folder
// with the sticky bit, else "$topdir/.Trash-$uid". The original path is kept relative to $topdir.
bool MoveIntoVolumeTrash(const std::string& top, const std::string& path,
                         const std::string& absolutePath, const platform::SystemTime& deletionTime)
{
    const std::string prefix = top == "/" ? top : top + "/";
    const std::string relative = absolutePath.substr(prefix.size());
    const std::string uid = std::to_string(::getuid());
    const std::string shared = prefix + ".Trash";
    struct stat info {};
    if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) &&
        MoveInto(shared + "/" + uid, path, relative, deletionTime)) {
        return true;
    }
    const std::string own = prefix + ".Trash-" + uid;
    if (!EnsureFolder(own) || ::lstat(own.c_str(), &info) != 0 || info.st_uid != ::getuid()) {
        return false;
    }
    return MoveInto(own, path, relative, deletionTime);
}

} // namespace

platform::Result<Removal> Discard(const std::string& path, const platform::Clock& clock)
{
    return MoveToTrash(path, HomeTrashFolder(), clock.LocalTime());
}

std::string HomeTrashFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return std::string(dataHome) + "/Trash";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/share/Trash";
    }
    return {};
}

platform::Result<Removal> MoveToTrash(const std::string& path, const std::string& homeTrash,
                                      const platform::SystemTime& deletionTime)
{
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0) {
        const int error = errno;
        return MakeError(error == ENOENT ? ErrorCode::NotFound : ErrorCode::AccessDenied,
                         std::strerror(error));
    }
    if (S_ISDIR(file.st_mode)) {
        return MakeError(ErrorCode::NotRegularFile, std::strerror(EISDIR));
    }
    // The file's own name stays as it is (a link is trashed, not what it points to); its folder
    // is resolved, so the description holds the path a file manager restores it to.
    const std::optional<std::string> folder = RealPath(FolderOf(path));
    const std::optional<dev_t> trashDevice = homeTrash.empty() ? std::nullopt : DeviceOf(homeTrash);
    // Without a home there is no telling which file system is the home's: no trash then.
    if (folder && trashDevice) {
        const std::string absolutePath = (*folder == "/" ? "" : *folder) + "/" + NameOf(path);
        if (*trashDevice == file.st_dev) {
            if (EnsureFolders(homeTrash) && MoveInto(homeTrash, path, absolutePath, deletionTime)) {
                return Removal::Trashed;
            }
        } else if (MoveIntoVolumeTrash(MountTop(*folder, file.st_dev), path, absolutePath,
                                       deletionTime)) {
            return Removal::Trashed;
        }
    }
    if (::unlink(path.c_str()) != 0) {
        const int error = errno;
        return MakeError(error == ENOENT ? ErrorCode::NotFound : ErrorCode::AccessDenied,
                         std::strerror(error));
    }
    return Removal::Deleted;
}

std::string UrlEncodePath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace corvane::library
