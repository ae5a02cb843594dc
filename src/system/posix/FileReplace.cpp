#include "system/FileReplace.h"

#include "system/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform {
namespace {

Error Failure(int error)
{
    return ErrnoError(error, ErrorCode::WriteFailed);
}

} // namespace

Result<> ReplaceFile(const std::string& path, std::span<const std::byte> contents,
                     const std::function<void()>& beforeReplace)
{
    // Replacing by rename would pass over a file the user made read-only; honour it instead.
    struct stat old {};
    const bool haveOld = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (haveOld && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return Failure(errno);
    }

    // The form of IsReplacementName: the six characters that mkostemps picks, then ".tmp".
    std::string temporary = path + ".corvane-XXXXXX.tmp";
    const int fd = ::mkostemps(temporary.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        return Failure(errno);
    }
    ::fchmod(fd, haveOld ? (old.st_mode & 07777) : 0644);

    Result<> written = WriteAll(fd, contents);
    if (written && ::fsync(fd) != 0) {
        written = Failure(errno);
    }
    if (::close(fd) != 0 && written) {
        written = Failure(errno);
    }
    if (written && beforeReplace) {
        beforeReplace();
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = Failure(errno);
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return written.error();
    }

    // Make the rename itself durable. The new file is in place already, so a failure here is
    // not reported: there is nothing the user could do about it.
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {};
}

} // namespace corvane::platform
