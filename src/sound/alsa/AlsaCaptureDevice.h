#pragma once

#include "sound/CaptureDeviceBase.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;

namespace corvane::platform {

// The capture device over ALSA: PCM "default" (which the desktop routes to its sound server),
// 16-bit little-endian mono at the rate of the format. The contract is that of CaptureDevice.
// ALSA's configuration is read afresh at each Open, so a sound server started after a failed
// open is found; ALSA's own error printing goes into the Error's reason instead of stderr.
class AlsaCaptureDevice final : public CaptureDeviceBase {
public:
    explicit AlsaCaptureDevice(std::string pcmName = "default");
    ~AlsaCaptureDevice() override;

    Result<> Open(const CaptureFormat& format, CaptureCallback callback,
                  std::uintptr_t instance) override;
    Result<> Start() override;
    Result<> Stop() override;
    Result<> Close() override;

private:
    bool IsOpenLocked() const override { return pcm_ != nullptr; }
    void OnBlockQueuedLocked() override { wake_.notify_all(); }
    void Run();
    void ReadAvailable(std::unique_lock<std::mutex>& lock);

    const std::string pcmName_;
    std::condition_variable wake_;
    std::thread thread_;
    snd_pcm_t* pcm_ = nullptr;
    unsigned long chunkFrames_ = 0;
    std::vector<std::byte> scratch_; // takes sound while no block is queued
    bool running_ = false;           // started and not stopped
    bool pcmRunning_ = false;        // the capture thread reads from the PCM
    bool stopRequested_ = false;
    bool failed_ = false;
    bool quit_ = false;
};

} // namespace corvane::platform
