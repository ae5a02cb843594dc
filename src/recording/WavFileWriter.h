#pragma once

#include "recording/SoundSink.h"
#include "system/Result.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace corvane::recording {

// The file calls the WAV writer makes, open for tests (a disk that stalls, a count of syncs).
// `fd` is a descriptor of platform::OpenDescriptor. `write` is write(2)-like (some of the bytes,
// their count, or -1 with errno set); unset, the writer uses platform::WriteAll on the descriptor.
// `datasync` is platform::SyncData when unset.
struct WavFileCalls {
    std::function<std::int64_t(int fd, const void* data, std::size_t size)> write;
    std::function<platform::Result<>(int fd)> datasync;
};

// The sink that appends the recording's seconds to the temporary WAV file (opened, given its
// placeholder header and positioned after it by the Recorder), and makes each second reach the
// disk (platform::SyncData) once it is written, so that a power cut loses at most the last second
// or two of a recording (the header is fixed at Stop, or by the recovery at the next start). When a
// write fails (disk full), the second is not counted, the file is cut back to the whole seconds
// before it and nothing more is appended; Failure() tells why.
//
// Threads: Begin on the owner's thread before the worker starts; Write on the worker's thread;
// SecondsWritten, Failed and Failure from any thread.
class WavFileWriter final : public SoundSink {
public:
    explicit WavFileWriter(WavFileCalls calls = {});

    // `fd` is positioned after the header; `headerBytes` is where the sound begins.
    void Begin(int fd, std::uint64_t headerBytes);
    bool Write(std::span<const std::byte> second) override;

    std::int32_t SecondsWritten() const { return seconds_.load(); }
    // Whether a write or sync has failed since Begin, and why (nothing while every one succeeded).
    bool Failed() const { return failed_.load(); }
    std::optional<platform::Error> Failure() const;

private:
    void Fail(platform::Error error);

    WavFileCalls calls_;
    int fd_ = -1;
    std::uint64_t headerBytes_ = 0;
    std::atomic<std::int32_t> seconds_ = 0;
    std::atomic<bool> failed_ = false;
    mutable std::mutex failureMutex_;
    std::optional<platform::Error> failure_; // guarded by failureMutex_
};

} // namespace corvane::recording
