#pragma once

#include "platform/CaptureBlockQueue.h"
#include "platform/CaptureDevice.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;

namespace corvane::platform {

// The capture device over ALSA: PCM "default" (which the desktop routes to its sound server),
// 16-bit little-endian mono at the rate of the format. The contract is that of CaptureDevice.
// ALSA's configuration is read afresh at each Open, so a sound server started after a failed
// open is found; ALSA's own error printing goes into the Error's reason instead of stderr.
class AlsaCaptureDevice final : public CaptureDevice {
public:
    explicit AlsaCaptureDevice(std::string pcmName = "default");
    ~AlsaCaptureDevice() override;
    AlsaCaptureDevice(const AlsaCaptureDevice&) = delete;
    AlsaCaptureDevice& operator=(const AlsaCaptureDevice&) = delete;

    Result<> Open(const CaptureFormat& format, CaptureCallback callback,
                  std::uintptr_t instance) override;
    Result<> Prepare(CaptureBlock& block) override;
    Result<> AddBuffer(CaptureBlock& block) override;
    Result<> Start() override;
    Result<> Stop() override;
    Result<> Unprepare(CaptureBlock& block) override;
    Result<> Close() override;
    std::optional<Error> Failure() const override;
    void SetPeriodTap(CapturePeriodTap* tap) override;

private:
    void Run();
    void HandBack(std::unique_lock<std::mutex>& lock);
    void ReadAvailable(std::unique_lock<std::mutex>& lock);

    const std::string pcmName_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    snd_pcm_t* pcm_ = nullptr;
    CaptureCallback callback_ = nullptr;
    std::uintptr_t instance_ = 0;
    CapturePeriodTap* tap_ = nullptr;
    std::uint32_t bytesPerFrame_ = 2;
    unsigned long chunkFrames_ = 0;
    std::vector<std::byte> scratch_; // takes sound while no block is queued
    CaptureBlockQueue queue_;
    bool running_ = false;    // started and not stopped
    bool pcmRunning_ = false; // the capture thread reads from the PCM
    bool stopRequested_ = false;
    bool failed_ = false;
    bool quit_ = false;
    std::optional<Error> failure_; // why capture ended by itself
};

} // namespace corvane::platform
