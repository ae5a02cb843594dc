#include "system/posix/PrivateFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform {

std::uint32_t CurrentUserId()
{
    return ::getuid();
}

Result<std::string> ResolvedPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return ErrnoError(errno, ErrorCode::ReadFailed);
    }
    std::string resolved(real);
    std::free(real);
    return resolved;
}

Result<Ownership> InspectOwnership(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return ErrnoError(errno, ErrorCode::ReadFailed);
    }
    return Ownership{info.st_uid, (info.st_mode & S_ISVTX) != 0};
}

Result<bool> CreatePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    return ErrnoError(errno, ErrorCode::WriteFailed);
}

Result<bool> CreatePrivateFile(const std::string& path, std::span<const std::byte> contents)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {
            return false;
        }
        return ErrnoError(errno, ErrorCode::WriteFailed);
    }
    Result<> written = WriteAll(fd, contents);
    if (::close(fd) != 0 && written) {
        written = ErrnoError(errno, ErrorCode::WriteFailed);
    }
    if (!written) {
        ::unlink(path.c_str());
        return written.error();
    }
    return true;
}

} // namespace corvane::platform
