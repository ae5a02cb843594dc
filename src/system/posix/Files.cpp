#include "system/Files.h"

#include "system/FileFailures.h"
#include "system/UserFolders.h"
#include "system/posix/PrivateFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace corvane::platform {

using files::FailureOfMode;
using files::FileEndsEarly;

namespace {

FileFacts FactsOf(const struct stat& info)
{
    FileFacts facts;
    facts.kind = S_ISREG(info.st_mode)   ? FileFacts::Kind::Regular
                 : S_ISDIR(info.st_mode) ? FileFacts::Kind::Folder
                                         : FileFacts::Kind::Other;
    facts.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    facts.modifiedSeconds = info.st_mtim.tv_sec;
    facts.modifiedNanoseconds = info.st_mtim.tv_nsec;
    facts.volume = info.st_dev;
    facts.fileId = info.st_ino;
    return facts;
}

// Done, or the Error of the system call that just failed.
Result<> Done(bool succeeded, ErrorCode otherwise)
{
    if (succeeded) {
        return {};
    }
    return ErrnoError(errno, otherwise);
}

} // namespace

bool IsPathSeparator(char c)
{
    return c == '/';
}

char PathSeparator()
{
    return '/';
}

std::string ProgramSettingsFolder()
{
    std::string home = platform::HomeFolder();
    while (!home.empty() && home.back() == '/') {
        home.pop_back();
    }
    return home + "/Corvane/";
}

std::vector<std::string> CommandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

Result<FileStream> OpenFile(const std::string& path, const char* mode)
{
    std::FILE* stream = std::fopen(path.c_str(), (std::string(mode) + "e").c_str());
    if (stream == nullptr) {
        return ErrnoError(errno, FailureOfMode(mode));
    }
    return FileStream(stream);
}

Result<int> OpenReadDescriptor(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return ErrnoError(errno, ErrorCode::ReadFailed);
    }
    // Only the open must not wait; reads are plain (a regular file never blocks one anyway).
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

Result<> RemoveFile(const std::string& path)
{
    return Done(::unlink(path.c_str()) == 0, ErrorCode::WriteFailed);
}

Result<> CreateFolder(const std::string& path)
{
    if (path.empty()) {
        return ErrnoError(ENOENT, ErrorCode::WriteFailed);
    }
    return Done(::mkdir(path.c_str(), 0777) == 0, ErrorCode::WriteFailed);
}

Result<std::uint64_t> FreeSpace(const std::string& path)
{
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return ErrnoError(errno, ErrorCode::ReadFailed);
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

Result<> SyncFile(std::FILE* stream)
{
    return Done(std::fflush(stream) == 0 && ::fsync(fileno(stream)) == 0, ErrorCode::WriteFailed);
}

Result<std::uint64_t> RegularFileSize(std::FILE* stream)
{
    struct stat info {};
    if (::fstat(fileno(stream), &info) != 0) {
        return ErrnoError(errno, ErrorCode::ReadFailed);
    }
    if (!S_ISREG(info.st_mode) || info.st_size < 0) {
        return MakeError(ErrorCode::NotRegularFile, "not a regular file");
    }
    return static_cast<std::uint64_t>(info.st_size);
}

Result<> ReadAt(std::FILE* stream, std::span<std::byte> into, std::uint64_t offset)
{
    const int fd = fileno(stream);
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got =
            ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ErrnoError(errno, ErrorCode::ReadFailed);
        }
        if (got == 0) {
            return FileEndsEarly();
        }
        done += static_cast<std::size_t>(got);
    }
    return {};
}

Result<std::size_t> ReadFileStart(const std::string& path, std::span<std::byte> into)
{
    // O_NONBLOCK: a FIFO of that name must not hang the caller; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return ErrnoError(errno, ErrorCode::ReadFailed);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return MakeError(ErrorCode::NotRegularFile, "not a regular file");
    }
    std::size_t filled = 0;
    while (filled < into.size()) {
        const ssize_t got = ::read(fd, into.data() + filled, into.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return ErrnoError(error, ErrorCode::ReadFailed);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return filled;
}

Result<FileFacts> InspectPath(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return ErrnoError(errno, ErrorCode::ReadFailed);
    }
    return FactsOf(info);
}

Result<FileFacts> InspectTarget(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return ErrnoError(errno, ErrorCode::ReadFailed);
    }
    return FactsOf(info);
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

Result<> RenameFile(const std::string& from, const std::string& to)
{
    return Done(std::rename(from.c_str(), to.c_str()) == 0, ErrorCode::WriteFailed);
}

Result<bool> RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // A file system that cannot tell (EINVAL) gets a plain rename: the name was free a moment
    // ago, as the caller found.
    if (errno == EINVAL && std::rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    return ErrnoError(errno, ErrorCode::WriteFailed);
}

Result<> SyncFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return ErrnoError(errno, ErrorCode::WriteFailed);
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    return ok ? Result<>() : ErrnoError(error, ErrorCode::WriteFailed);
}

Result<int> OpenDescriptor(const std::string& path, OpenFor purpose)
{
    int fd = -1;
    switch (purpose) {
    case OpenFor::CreateOrWrite:
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        break;
    case OpenFor::Read:
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        break;
    case OpenFor::Update:
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        break;
    }
    if (fd < 0) {
        return ErrnoError(errno, purpose == OpenFor::CreateOrWrite ? ErrorCode::WriteFailed
                                                                   : ErrorCode::ReadFailed);
    }
    return fd;
}

Result<> CloseDescriptor(int fd)
{
    return Done(::close(fd) == 0, ErrorCode::WriteFailed);
}

Result<> TryLockExclusive(int fd)
{
    return Done(::flock(fd, LOCK_EX | LOCK_NB) == 0, ErrorCode::Busy);
}

Result<> WriteAll(int fd, std::span<const std::byte> bytes)
{
    return WriteAll(bytes, [fd](const std::byte* data, std::size_t size) -> std::int64_t {
        return ::write(fd, data, size);
    });
}

Result<> WriteAt(int fd, std::span<const std::byte> bytes, std::uint64_t offset)
{
    return WriteAll(
        bytes,
        [fd, at = bytes.data(), offset](const std::byte* data, std::size_t size) -> std::int64_t {
            return ::pwrite(fd, data, size, static_cast<off_t>(offset + (data - at)));
        });
}

Result<> Truncate(int fd, std::uint64_t size)
{
    return Done(::ftruncate(fd, static_cast<off_t>(size)) == 0, ErrorCode::WriteFailed);
}

Result<> SeekTo(int fd, std::uint64_t offset)
{
    return Done(::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0, ErrorCode::WriteFailed);
}

Result<> SyncData(int fd)
{
    return Done(::fdatasync(fd) == 0 || errno != EIO, ErrorCode::WriteFailed);
}

Result<> SyncDescriptor(int fd)
{
    return Done(::fsync(fd) == 0, ErrorCode::WriteFailed);
}

Result<FileFacts> InspectDescriptor(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return ErrnoError(errno, ErrorCode::ReadFailed);
    }
    return FactsOf(info);
}

} // namespace corvane::platform
