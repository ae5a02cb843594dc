#pragma once

#include "sound/PlaybackDevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// A playback device that keeps the samples it is given instead of playing them: the tests' output
// for running the player without sound hardware. It plays "instantly" (nothing is ever pending)
// unless told to hold: after HoldAfter(n), a Write that starts with n or more samples kept waits
// until Release or Interrupt, which lets a test stop or pause a playback in the middle.
//
// Threads: the PlaybackDevice operations as that interface says; the controls and readers below
// may be called from any thread.
class MemoryPlaybackDevice final : public platform::PlaybackDevice {
public:
    platform::Result<> Open(const platform::PcmFormat& format) override;
    platform::Result<> Write(std::span<const std::int16_t> samples) override;
    std::int64_t PendingFrames() override { return 0; }
    void Discard() override;
    void Close() override;
    void Interrupt() override;

    // Makes every later Open fail with `message` (as when no output device exists); empty: Open
    // works again.
    void FailOpen(std::string message);
    void HoldAfter(std::size_t samples);
    void Release();

    std::vector<std::int16_t> Samples() const;
    std::size_t SampleCount() const;
    std::optional<platform::PcmFormat> Format() const; // the format of the last Open
    bool IsOpen() const;
    int OpenCount() const;
    int DiscardCount() const;
    void ClearSamples();

    // Waits until at least `count` samples are kept or `timeout` has passed; true when they are.
    bool WaitForSamples(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until a Write is held at the hold point; true when one is.
    bool WaitUntilHeld(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::int16_t> samples_;
    std::optional<platform::PcmFormat> format_;
    std::string failOpen_;
    std::optional<std::size_t> holdAfter_;
    bool open_ = false;
    bool held_ = false;
    bool interrupted_ = false;
    int openCount_ = 0;
    int discardCount_ = 0;
};

} // namespace corvane::test
