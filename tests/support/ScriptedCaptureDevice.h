#pragma once

#include "sound/CaptureDevice.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

// A capture device for tests: on a thread of its own it fills the queued block with a known
// pattern and hands it back at once, far faster than real time, following a script. It keeps
// the contract of CaptureDevice unless the script says otherwise (lateHandBack).
//
// Sound pattern: every sample of the n-th full block (n from 1) is n, unless the script gives
// its own `fill`; the part that Stop fills in a partly filled block is kPartialSample (or
// `fill` again), and the rest of that block is left as it was. The period tap sees each block
// in periods of `tapPeriodSamples`, just before the block is handed back.
class ScriptedCaptureDevice final : public platform::CaptureDevice {
public:
    static constexpr std::int16_t kPartialSample = 0x1234;

    struct Script {
        int blocks = 0;                  // full blocks to deliver, one per AddBuffer
        std::uint32_t partialAtStop = 0; // bytes Stop puts into the queued block (0: none)
        bool failOpen = false;
        bool failAddBuffer = false;
        bool failStart = false;
        int failAfterBlocks = -1; // after so many blocks, send Error and deliver nothing more
        // Messages sent (with the queued block and a full count) before each full block.
        std::vector<std::uint32_t> messagesBeforeEachBlock;
        std::chrono::microseconds interval{0}; // pause after each block
        // Stop returns at once and the partly filled block comes afterwards, from the device's
        // thread (as a careless driver might); Close still waits for it.
        bool lateHandBack = false;
        // Runs on the device's thread after each Data callback has returned.
        std::function<void()> afterEachBlock;
        // Fills the samples of a block: `first` is the number of samples delivered before them
        // since Open, so a tone continues across blocks and into a partly filled block.
        std::function<void(std::int64_t first, std::span<std::int16_t> samples)> fill;
        std::size_t tapPeriodSamples = 4410;
        // Runs at the start of each Stop, on the thread that calls Stop.
        std::function<void()> beforeStop;
    };

    // A `fill` by the second: `silentSeconds` of digital silence from the start, then a 1000 Hz
    // tone at -6 dBFS.
    static decltype(Script::fill) SilenceThenTone(int silentSeconds);

    explicit ScriptedCaptureDevice(Script script);
    ~ScriptedCaptureDevice() override;

    platform::Result<> Open(const platform::CaptureFormat& format,
                            platform::CaptureCallback callback, std::uintptr_t instance) override;
    platform::Result<> Prepare(platform::CaptureBlock& block) override;
    platform::Result<> AddBuffer(platform::CaptureBlock& block) override;
    platform::Result<> Start() override;
    platform::Result<> Stop() override;
    platform::Result<> Unprepare(platform::CaptureBlock& block) override;
    platform::Result<> Close() override;
    std::optional<platform::Error> Failure() const override;
    void SetPeriodTap(platform::CapturePeriodTap* tap) override;

    // Waits (at most `timeout`) until the device has nothing left to do: the script is played
    // out, no block is queued, or it has failed. False on timeout.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);
    // Raises the script's count of full blocks to deliver (for a recording that goes on after
    // a pause).
    void AllowBlocks(int blocks);
    int BlocksDelivered() const; // since the last Open
    bool IsOpen() const;
    bool BlockQueued() const;
    platform::CaptureFormat OpenedFormat() const;

private:
    void Run();
    void Fill(std::span<std::int16_t> samples, std::int16_t pattern);
    bool IdleLocked() const;
    void Deliver(std::unique_lock<std::mutex>& lock, platform::CaptureMessage message,
                 platform::CaptureBlock* block, std::uint32_t bytes);

    Script script_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    platform::CaptureCallback callback_ = nullptr;
    std::uintptr_t instance_ = 0;
    platform::CapturePeriodTap* tap_ = nullptr;
    std::int64_t samplesDelivered_ = 0;
    platform::CaptureFormat format_{};
    platform::CaptureBlock* queued_ = nullptr;
    bool open_ = false;
    bool running_ = false;
    bool stopRequested_ = false;
    bool failed_ = false;
    bool quit_ = false;
    bool busy_ = false; // inside a callback
    int delivered_ = 0;
    std::optional<platform::Error> failure_;
};

} // namespace corvane::test
