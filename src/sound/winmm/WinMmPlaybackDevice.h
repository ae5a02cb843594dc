#pragma once

#include "sound/PlaybackDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace corvane::platform {

// Plays through the Windows multimedia wave-out API on the wave mapper (the user's default
// output). Threads as for PlaybackDevice. A few buffers of a twentieth of a second each are
// queued at most (about a fifth of a second), so Close and Discard silence the output at once
// and the position the player shows stays close to what is heard.
class WinMmPlaybackDevice final : public PlaybackDevice {
public:
    WinMmPlaybackDevice();
    ~WinMmPlaybackDevice() override;
    WinMmPlaybackDevice(const WinMmPlaybackDevice&) = delete;
    WinMmPlaybackDevice& operator=(const WinMmPlaybackDevice&) = delete;

    Result<> Open(const PcmFormat& format) override;
    Result<> Write(std::span<const std::int16_t> samples) override;
    std::int64_t PendingFrames() override;
    void Discard() override;
    void Close() override;
    void Interrupt() override;

private:
    struct Buffers; // the wave-out handle, its event and its headers (Windows types)

    std::unique_ptr<Buffers> buffers_;
    int channels_ = 1;
    std::atomic<bool> interrupted_{false};
};

} // namespace corvane::platform
