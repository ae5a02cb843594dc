#pragma once

#include "sound/CaptureDevice.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane::recording {

// The input level as the window shows it.
struct InputLevel {
    // The peak of the last tenth of a second in dBFS (0 is full scale, a -6 dBFS sine reads -6);
    // minus infinity for digital silence and before any sound has arrived.
    double peakDbfs = 0;
    // No sound is arriving: only digital silence (all samples zero) for 2 s, or a peak below
    // -60 dBFS for 3 s. Cleared by the first period whose peak reaches -60 dBFS, so within a
    // period (a tenth of a second) of sound arriving.
    bool noSoundArriving = false;
    // Nothing at or above -60 dBFS has arrived since the recording started (true before any
    // sound has arrived at all).
    bool silentThroughout = true;
    // Some sound has been measured since the recording started (a device that has no period
    // tap measures none, so silentThroughout then says nothing about the recording).
    bool measured = false;
};

// A tap on the capture device that measures the level of the sound as each period is read, and
// tells when no sound is arriving. It counts time in samples, so it needs no clock.
//
// Threads: OnPeriod runs on the capture device's thread (see CapturePeriodTap): it takes no lock
// and allocates nothing. Read and Hold may be called from any thread at any time (the window
// thread reads it ten times a second); each field is published whole. Reset runs on the owner's
// thread while no period is delivered (before the device opens).
class LevelMeter final : public platform::CapturePeriodTap {
public:
    static constexpr double kQuietDbfs = -60.0;

    explicit LevelMeter(std::uint32_t sampleRate = 44100);

    // Some sample of `samples` (16-bit, in the machine's byte order) reaches kQuietDbfs: they
    // hold sound, not silence.
    static bool HasSound(std::span<const std::byte> samples);

    // Forgets everything, and measures again after Hold: a new recording begins.
    void Reset();
    void OnPeriod(std::span<const std::int16_t> samples) override;
    InputLevel Read() const;

    // The scrolling waveform of the input: the peaks of the last `slices` slices of 10 ms
    // (at most kHistorySlices), oldest first, as shares of full scale; slices not yet measured
    // since Reset read 0. Any thread; a slice being filled is not in it yet.
    static constexpr std::size_t kHistorySlices = 1000; // 10 s
    std::vector<float> RecentPeaks(std::size_t slices) const;

    // The samples measured since Reset (none once held): how far the recording has got, to the
    // period. Any thread.
    std::int64_t SamplesMeasured() const { return samples_.load(std::memory_order_relaxed); }
    // Stops measuring until Reset: the periods that follow are ignored, and Read gives digital
    // silence with no warning (silentThroughout and measured as they were). For a recording that
    // takes no more sound.
    void Hold();

private:
    static constexpr std::size_t kSlices = 10; // a tenth of a second in slices of 10 ms

    void EndSlice();

    const std::int64_t sliceSamples_;
    const std::int64_t zeroLimit_;  // 2 s of digital silence
    const std::int64_t quietLimit_; // 3 s below -60 dBFS

    // Capture thread only.
    std::array<std::int32_t, kSlices> slicePeaks_{};
    std::size_t nextSlice_ = 0;
    std::int32_t slicePeak_ = 0;
    std::int64_t sliceFill_ = 0;
    std::int64_t zeroRun_ = 0;
    std::int64_t quietRun_ = 0;

    // Published for Read.
    std::atomic<std::int32_t> peak_{0}; // |sample| 0..32768 of the last tenth of a second
    std::atomic<bool> noSound_{false};
    std::atomic<bool> silentThroughout_{true};
    std::atomic<bool> measured_{false};
    std::atomic<bool> held_{false};
    std::atomic<std::int64_t> samples_{0};
    std::array<std::atomic<std::int32_t>, kHistorySlices> history_{};
    std::atomic<std::uint64_t> slicesEnded_{0};
};

} // namespace corvane::recording
