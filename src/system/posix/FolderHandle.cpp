#include "system/FolderHandle.h"

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform {

struct FolderHandle::State {
    std::string path;
    int fd = -1;
    ~State() { ::close(fd); }
};

namespace {

Error Failure(int error, ErrorCode otherwise)
{
    return ErrnoError(error, otherwise);
}

// A single entry's name: no separator, not "", "." or "..".
bool IsEntryName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

Error NoSuchEntryName()
{
    return Failure(EINVAL, ErrorCode::NotFound);
}

// An entry that is no regular file, with the errno value that says so (for the advice).
Error NotAFile(const char* what, int error)
{
    return Error{ErrorCode::NotRegularFile, what, error};
}

} // namespace

Result<FolderHandle> FolderHandle::Open(const std::string& path)
{
    const int fd =
        ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Failure(errno, ErrorCode::NotFound);
    }
    auto state = std::make_shared<State>();
    state->path = path;
    state->fd = fd;
    FolderHandle folder;
    folder.state_ = std::move(state);
    return folder;
}

const std::string& FolderHandle::Path() const
{
    static const std::string none;
    return state_ ? state_->path : none;
}

std::optional<std::string> FolderHandle::CurrentPath() const
{
    struct stat info {};
    // A removed folder has no links left, and no name to give.
    if (!state_ || ::fstat(state_->fd, &info) != 0 || info.st_nlink == 0) {
        return std::nullopt;
    }
    const std::string link = "/proc/self/fd/" + std::to_string(state_->fd);
    std::array<char, PATH_MAX + 1> target{};
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0 || target[0] != '/') {
        return std::nullopt;
    }
    std::string path(target.data(), static_cast<std::size_t>(length));
    if (path.back() != '/') {
        path += '/';
    }
    return path;
}

bool FolderHandle::Moved() const
{
    struct stat held {};
    struct stat named {};
    if (!state_ || ::fstat(state_->fd, &held) != 0) {
        return false;
    }
    return ::stat(state_->path.empty() ? "." : state_->path.c_str(), &named) != 0 ||
           named.st_dev != held.st_dev || named.st_ino != held.st_ino;
}

Result<int> FolderHandle::CreateNew(std::string_view name) const
{
    if (!state_ || !IsEntryName(name)) {
        return NoSuchEntryName();
    }
    const int fd = ::openat(state_->fd, std::string(name).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        return Failure(errno, ErrorCode::WriteFailed);
    }
    return fd;
}

Result<int> FolderHandle::OpenExisting(std::string_view name, OpenFor purpose) const
{
    if (!state_ || !IsEntryName(name)) {
        return NoSuchEntryName();
    }
    // O_NONBLOCK: a FIFO or device of that name must not hold the caller in open(); it is
    // refused below. O_NOFOLLOW: a link is refused (ELOOP), never followed.
    const int access = purpose == OpenFor::Read ? O_RDONLY : O_RDWR;
    const int fd = ::openat(state_->fd, std::string(name).c_str(),
                            access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) {
            return NotAFile("it is a symbolic link, not a file", ELOOP);
        }
        if (error == ENXIO || error == ENODEV) {
            return NotAFile("it is not a regular file", ENXIO);
        }
        return Failure(error,
                       purpose == OpenFor::Read ? ErrorCode::ReadFailed : ErrorCode::WriteFailed);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return NotAFile("it is not a regular file", S_ISDIR(info.st_mode) ? EISDIR : ENXIO);
    }
    // Only the open must not wait; reads and writes of a regular file are plain.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

Result<FileFacts> FolderHandle::Inspect(std::string_view name) const
{
    if (!state_ || !IsEntryName(name)) {
        return NoSuchEntryName();
    }
    // O_PATH with O_NOFOLLOW opens the entry itself, whatever it is, without using it.
    const int fd = ::openat(state_->fd, std::string(name).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return Failure(errno, ErrorCode::NotFound);
    }
    Result<FileFacts> facts = InspectDescriptor(fd);
    ::close(fd);
    return facts;
}

Result<> FolderHandle::Remove(std::string_view name) const
{
    if (!state_ || !IsEntryName(name)) {
        return NoSuchEntryName();
    }
    // Without AT_REMOVEDIR a folder is refused (EISDIR).
    if (::unlinkat(state_->fd, std::string(name).c_str(), 0) != 0) {
        return Failure(errno, ErrorCode::WriteFailed);
    }
    return {};
}

Result<> FolderHandle::RenameNoReplace(std::string_view from, std::string_view to) const
{
    if (!state_ || !IsEntryName(from) || !IsEntryName(to)) {
        return NoSuchEntryName();
    }
    const std::string source(from);
    const std::string target(to);
    if (::renameat2(state_->fd, source.c_str(), state_->fd, target.c_str(), RENAME_NOREPLACE) ==
        0) {
        return {};
    }
    if (errno != EINVAL) {
        return Failure(errno, ErrorCode::WriteFailed);
    }
    // A file system that cannot rename without replacing: the name is checked first, which
    // leaves only a moment for another program to take it.
    if (Inspect(to)) {
        return Failure(EEXIST, ErrorCode::WriteFailed);
    }
    if (::renameat(state_->fd, source.c_str(), state_->fd, target.c_str()) != 0) {
        return Failure(errno, ErrorCode::WriteFailed);
    }
    return {};
}

Result<> FolderHandle::Sync() const
{
    if (!state_) {
        return NoSuchEntryName();
    }
    if (::fsync(state_->fd) != 0 && errno != EINVAL) {
        return Failure(errno, ErrorCode::WriteFailed);
    }
    return {};
}

Result<FileStream> StreamOfDescriptor(int fd, const char* mode)
{
    std::FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        return Failure(error, ErrorCode::WriteFailed);
    }
    return FileStream(stream);
}

} // namespace corvane::platform
