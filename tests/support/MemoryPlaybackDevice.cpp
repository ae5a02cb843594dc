#include "MemoryPlaybackDevice.h"

namespace corvane::test {

platform::Result<> MemoryPlaybackDevice::Open(const platform::PcmFormat& format)
{
    std::lock_guard lock(mutex_);
    interrupted_ = false;
    if (!failOpen_.empty())
        return platform::MakeError(platform::ErrorCode::DeviceFailed, failOpen_);
    format_ = format;
    open_ = true;
    ++openCount_;
    changed_.notify_all();
    return {};
}

platform::Result<> MemoryPlaybackDevice::Write(std::span<const std::int16_t> samples)
{
    std::unique_lock lock(mutex_);
    if (!open_)
        return platform::MakeError(platform::ErrorCode::DeviceFailed, "the sound output device is not open");
    // Bounded, so that a test that forgets to release cannot hang forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (holdAfter_ && samples_.size() >= *holdAfter_ && !interrupted_) {
        held_ = true;
        changed_.notify_all();
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout)
            break;
    }
    held_ = false;
    if (interrupted_)
        return platform::MakeError(platform::ErrorCode::Cancelled, "interrupted");
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    changed_.notify_all();
    return {};
}

void MemoryPlaybackDevice::Discard()
{
    std::lock_guard lock(mutex_);
    ++discardCount_;
}

void MemoryPlaybackDevice::Close()
{
    std::lock_guard lock(mutex_);
    open_ = false;
    changed_.notify_all();
}

void MemoryPlaybackDevice::Interrupt()
{
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
}

void MemoryPlaybackDevice::FailOpen(std::string message)
{
    std::lock_guard lock(mutex_);
    failOpen_ = std::move(message);
}

void MemoryPlaybackDevice::HoldAfter(std::size_t samples)
{
    std::lock_guard lock(mutex_);
    holdAfter_ = samples;
    changed_.notify_all();
}

void MemoryPlaybackDevice::Release()
{
    std::lock_guard lock(mutex_);
    holdAfter_.reset();
    changed_.notify_all();
}

std::vector<std::int16_t> MemoryPlaybackDevice::Samples() const
{
    std::lock_guard lock(mutex_);
    return samples_;
}

std::size_t MemoryPlaybackDevice::SampleCount() const
{
    std::lock_guard lock(mutex_);
    return samples_.size();
}

std::optional<platform::PcmFormat> MemoryPlaybackDevice::Format() const
{
    std::lock_guard lock(mutex_);
    return format_;
}

bool MemoryPlaybackDevice::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

int MemoryPlaybackDevice::OpenCount() const
{
    std::lock_guard lock(mutex_);
    return openCount_;
}

int MemoryPlaybackDevice::DiscardCount() const
{
    std::lock_guard lock(mutex_);
    return discardCount_;
}

void MemoryPlaybackDevice::ClearSamples()
{
    std::lock_guard lock(mutex_);
    samples_.clear();
}

bool MemoryPlaybackDevice::WaitForSamples(std::size_t count,
                                          std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return samples_.size() >= count; });
}

bool MemoryPlaybackDevice::WaitUntilHeld(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return held_; });
}

} // namespace corvane::test
