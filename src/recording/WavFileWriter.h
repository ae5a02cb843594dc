#pragma once

#include "recording/SoundSink.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace corvane::recording {

// The file calls the WAV writer makes, open for tests (a disk that stalls, a count of syncs).
// `fd` is a descriptor of platform::OpenDescriptor. By default they are platform::WriteSome and
// platform::SyncData (write(2) and fdatasync(2) on Linux).
struct WavFileCalls {
    std::function<std::int64_t(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> datasync; // 0, or -1 with errno set
};

// Writes all `size` bytes through `write(data, size)` (a write(2)-like call), piece by piece;
// false when it fails, with errno telling why.
template <typename Write> bool WriteInPieces(Write&& write, const std::byte* data, std::size_t size)
{
    while (size > 0) {
        const std::int64_t written = write(data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The sink that appends the recording's seconds to the temporary WAV file (opened, given its
// placeholder header and positioned after it by the Recorder), and makes each second reach the
// disk (platform::SyncData) once it is written, so that a power cut loses at most the last second
// or two of a recording (the header is fixed at Stop, or by the recovery at the next start). When a
// write fails (disk full), the second is not counted, the file is cut back to the whole seconds
// before it and nothing more is appended; Errno() tells why.
//
// Threads: Begin on the owner's thread before the worker starts; Write on the worker's thread;
// SecondsWritten and Errno from any thread.
class WavFileWriter final : public SoundSink {
public:
    explicit WavFileWriter(WavFileCalls calls = {});

    // `fd` is positioned after the header; `headerBytes` is where the sound begins.
    void Begin(int fd, std::uint64_t headerBytes);
    bool Write(std::span<const std::byte> second) override;

    std::int32_t SecondsWritten() const { return seconds_.load(); }
    int Errno() const { return errno_.load(); } // 0 while every write succeeded

private:
    WavFileCalls calls_;
    int fd_ = -1;
    std::uint64_t headerBytes_ = 0;
    std::atomic<std::int32_t> seconds_ = 0;
    std::atomic<int> errno_ = 0;
};

} // namespace corvane::recording
