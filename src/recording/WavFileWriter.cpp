#include "recording/WavFileWriter.h"

#include "system/Files.h"

#include <utility>

namespace corvane::recording {

WavFileWriter::WavFileWriter(WavFileCalls calls) : calls_(std::move(calls))
{
    if (!calls_.datasync) {
        calls_.datasync = platform::SyncData;
    }
}

void WavFileWriter::Begin(int fd, std::uint64_t headerBytes)
{
    fd_ = fd;
    headerBytes_ = headerBytes;
    seconds_ = 0;
    std::lock_guard lock(failureMutex_);
    failure_.reset();
    failed_ = false;
}

bool WavFileWriter::Write(std::span<const std::byte> second)
{
    const platform::Result<> written =
        calls_.write ? platform::WriteAll(second,
                                          [this](const std::byte* data, std::size_t size) {
                                              return calls_.write(fd_, data, size);
                                          })
                     : platform::WriteAll(fd_, second);
    if (!written) {
        // Disk full or the like: this second is not counted, and the file is cut back so that
        // the header will match it.
        const std::uint64_t kept =
            headerBytes_ + static_cast<std::uint64_t>(seconds_.load()) * second.size();
        if (platform::Truncate(fd_, kept)) {
            (void)platform::SeekTo(fd_, kept);
        }
        Fail(written.error());
        return false;
    }
    ++seconds_;
    // Only the data: the header is fixed at the end.
    if (const platform::Result<> synced = calls_.datasync(fd_); !synced) {
        Fail(synced.error());
        return false;
    }
    return true;
}

std::optional<platform::Error> WavFileWriter::Failure() const
{
    std::lock_guard lock(failureMutex_);
    return failure_;
}

void WavFileWriter::Fail(platform::Error error)
{
    std::lock_guard lock(failureMutex_);
    failure_ = std::move(error);
    failed_ = true;
}

} // namespace corvane::recording
