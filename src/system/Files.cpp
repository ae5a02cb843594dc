#include "system/Files.h"

#include <cerrno>

namespace corvane::platform {

void StreamCloser::operator()(std::FILE* stream) const
{
    std::fclose(stream);
}

Result<> CloseStream(FileStream stream)
{
    if (std::fclose(stream.release()) != 0) {
        return ErrnoError(errno, ErrorCode::WriteFailed);
    }
    return {};
}

Result<> WriteAll(std::span<const std::byte> bytes, const WriteSomeCall& writeSome)
{
    const std::byte* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const std::int64_t written = writeSome(data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ErrnoError(errno, ErrorCode::WriteFailed);
        }
        if (written == 0) {
            return ErrnoError(EIO, ErrorCode::WriteFailed);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

} // namespace corvane::platform
