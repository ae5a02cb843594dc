#include "recording/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace corvane::recording {
namespace {

constexpr double kFullScale = 32768.0;
// The largest magnitude that is still below -60 dBFS (32768 / 1000 = 32.8).
const std::int32_t kQuietMagnitude =
    static_cast<std::int32_t>(std::ceil(kFullScale * std::pow(10.0, LevelMeter::kQuietDbfs / 20))) -
    1;

} // namespace

LevelMeter::LevelMeter(std::uint32_t sampleRate)
    : sliceSamples_(std::max<std::int64_t>(sampleRate / 100, 1)), zeroLimit_(2 * sampleRate),
      quietLimit_(3 * sampleRate)
{
}

bool LevelMeter::HasSound(std::span<const std::byte> samples)
{
    for (std::size_t at = 0; at + 1 < samples.size(); at += 2) {
        std::int16_t sample = 0;
        std::memcpy(&sample, samples.data() + at, sizeof sample);
        if (std::abs(static_cast<std::int32_t>(sample)) > kQuietMagnitude) {
            return true;
        }
    }
    return false;
}

void LevelMeter::Reset()
{
    slicePeaks_.fill(0);
    nextSlice_ = 0;
    slicePeak_ = 0;
    sliceFill_ = 0;
    zeroRun_ = quietRun_ = 0;
    peak_ = 0;
    noSound_ = false;
    silentThroughout_ = true;
    measured_ = false;
    held_ = false;
    samples_ = 0;
    for (std::atomic<std::int32_t>& slice : history_) {
        slice.store(0, std::memory_order_relaxed);
    }
    slicesEnded_.store(0, std::memory_order_release);
}

void LevelMeter::Hold()
{
    held_.store(true, std::memory_order_relaxed);
}

void LevelMeter::EndSlice()
{
    const std::uint64_t ended = slicesEnded_.load(std::memory_order_relaxed);
    history_[ended % kHistorySlices].store(slicePeak_, std::memory_order_relaxed);
    slicesEnded_.store(ended + 1, std::memory_order_release);
    slicePeaks_[nextSlice_] = slicePeak_;
    nextSlice_ = (nextSlice_ + 1) % kSlices;
    slicePeak_ = 0;
    sliceFill_ = 0;
}

void LevelMeter::OnPeriod(std::span<const std::int16_t> samples)
{
    if (samples.empty() || held_.load(std::memory_order_relaxed)) {
        return;
    }
    samples_.fetch_add(static_cast<std::int64_t>(samples.size()), std::memory_order_relaxed);
    std::int32_t periodPeak = 0;
    for (const std::int16_t sample : samples) {
        const std::int32_t magnitude = std::abs(static_cast<std::int32_t>(sample));
        periodPeak = std::max(periodPeak, magnitude);
        slicePeak_ = std::max(slicePeak_, magnitude);
        if (++sliceFill_ == sliceSamples_) {
            EndSlice();
        }
    }
    measured_.store(true, std::memory_order_relaxed);
    const auto count = static_cast<std::int64_t>(samples.size());
    zeroRun_ = periodPeak == 0 ? zeroRun_ + count : 0;
    quietRun_ = periodPeak <= kQuietMagnitude ? quietRun_ + count : 0;
    // The peak of the slice being filled and of the ten before it.
    peak_.store(std::max(slicePeak_, *std::max_element(slicePeaks_.begin(), slicePeaks_.end())),
                std::memory_order_relaxed);
    if (quietRun_ == 0) {
        // Only sound clears the warning: quiet noise after digital silence keeps it up.
        noSound_.store(false, std::memory_order_relaxed);
        silentThroughout_.store(false, std::memory_order_relaxed);
    } else if (zeroRun_ >= zeroLimit_ || quietRun_ >= quietLimit_) {
        noSound_.store(true, std::memory_order_relaxed);
    }
}

std::vector<float> LevelMeter::RecentPeaks(std::size_t slices) const
{
    slices = std::min(slices, kHistorySlices);
    std::vector<float> peaks(slices, 0.0F);
    const std::uint64_t ended = slicesEnded_.load(std::memory_order_acquire);
    const std::uint64_t available = std::min<std::uint64_t>(ended, slices);
    for (std::uint64_t i = 0; i < available; ++i) {
        const std::uint64_t slice = ended - available + i;
        peaks[slices - available + i] =
            static_cast<float>(history_[slice % kHistorySlices].load(std::memory_order_relaxed)) /
            static_cast<float>(kFullScale);
    }
    return peaks;
}

InputLevel LevelMeter::Read() const
{
    InputLevel level;
    const bool held = held_.load(std::memory_order_relaxed);
    const std::int32_t peak = held ? 0 : peak_.load(std::memory_order_relaxed);
    level.peakDbfs = peak == 0 ? -std::numeric_limits<double>::infinity()
                               : 20 * std::log10(static_cast<double>(peak) / kFullScale);
    level.noSoundArriving = !held && noSound_.load(std::memory_order_relaxed);
    level.silentThroughout = silentThroughout_.load(std::memory_order_relaxed);
    level.measured = measured_.load(std::memory_order_relaxed);
    return level;
}

} // namespace corvane::recording
