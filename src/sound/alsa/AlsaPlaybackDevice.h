#pragma once

#include "sound/PlaybackDevice.h"

#include <atomic>

typedef struct _snd_pcm snd_pcm_t;

namespace corvane::platform {

// Plays through ALSA's "default" device, which desktops route to PipeWire or PulseAudio.
// Threads as for PlaybackDevice. About a fifth of a second of sound is queued at most, so
// Close and Discard silence the output at once and the position the player shows stays close to
// what is heard.
class AlsaPlaybackDevice final : public PlaybackDevice {
public:
    AlsaPlaybackDevice() = default;
    ~AlsaPlaybackDevice() override;
    AlsaPlaybackDevice(const AlsaPlaybackDevice&) = delete;
    AlsaPlaybackDevice& operator=(const AlsaPlaybackDevice&) = delete;

    Result<> Open(const PcmFormat& format) override;
    Result<> Write(std::span<const std::int16_t> samples) override;
    std::int64_t PendingFrames() override;
    void Discard() override;
    void Close() override;
    void Interrupt() override;

private:
    Error Failure(const char* what, int err);

    snd_pcm_t* pcm_ = nullptr;
    int channels_ = 1;
    std::atomic<bool> interrupted_{false};
};

} // namespace corvane::platform
