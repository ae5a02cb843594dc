#include "recording/WavFileWriter.h"

#include "system/Files.h"

#include <utility>

namespace corvane::recording {

WavFileWriter::WavFileWriter(WavFileCalls calls) : calls_(std::move(calls))
{
    if (!calls_.write) {
        calls_.write = platform::WriteSome;
    }
    if (!calls_.datasync) {
        calls_.datasync = [](int fd) { return platform::SyncData(fd) ? 0 : -1; };
    }
}

void WavFileWriter::Begin(int fd, std::uint64_t headerBytes)
{
    fd_ = fd;
    headerBytes_ = headerBytes;
    seconds_ = 0;
    errno_ = 0;
}

bool WavFileWriter::Write(std::span<const std::byte> second)
{
    const auto write = [this](const std::byte* data, std::size_t size) {
        return calls_.write(fd_, data, size);
    };
    if (!WriteInPieces(write, second.data(), second.size())) {
        // Disk full or the like: this second is not counted, and the file is cut back so that
        // the header will match it.
        const int error = errno;
        const std::uint64_t kept =
            headerBytes_ + static_cast<std::uint64_t>(seconds_.load()) * second.size();
        if (platform::Truncate(fd_, kept)) {
            platform::SeekTo(fd_, kept);
        }
        errno_ = error;
        return false;
    }
    ++seconds_;
    // Only the data: the header is fixed at the end. A file system that cannot sync this file
    // (EINVAL) still holds the sound; a device error does not.
    if (calls_.datasync(fd_) != 0 && errno == EIO) {
        errno_ = EIO;
        return false;
    }
    return true;
}

} // namespace corvane::recording
