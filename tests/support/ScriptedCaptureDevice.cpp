#include "ScriptedCaptureDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace corvane::test {

using platform::CaptureBlock;
using platform::CaptureMessage;
using platform::ErrorCode;
using platform::MakeError;
using platform::Result;

decltype(ScriptedCaptureDevice::Script::fill)
ScriptedCaptureDevice::SilenceThenTone(int silentSeconds)
{
    constexpr double kAmplitude = 16422; // a sine at -6.0 dBFS
    return [silentSeconds](std::int64_t first, std::span<std::int16_t> samples) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::int64_t n = first + static_cast<std::int64_t>(i);
            samples[i] = n < std::int64_t{silentSeconds} * 44100
                             ? 0
                             : static_cast<std::int16_t>(std::lround(
                                   kAmplitude * std::sin(2 * std::numbers::pi * 1000 *
                                                         static_cast<double>(n) / 44100)));
        }
    };
}

ScriptedCaptureDevice::ScriptedCaptureDevice(Script script) : script_(std::move(script)) {}

ScriptedCaptureDevice::~ScriptedCaptureDevice()
{
    (void)Close();
}

Result<> ScriptedCaptureDevice::Open(const platform::CaptureFormat& format,
                                     platform::CaptureCallback callback, std::uintptr_t instance)
{
    {
        std::lock_guard lock(mutex_);
        if (script_.failOpen) {
            return MakeError(ErrorCode::NotFound, "scripted: no such device");
        }
        if (open_) {
            return MakeError(ErrorCode::Busy, "scripted: already open");
        }
        open_ = true;
        format_ = format;
        callback_ = callback;
        instance_ = instance;
        queued_ = nullptr;
        running_ = stopRequested_ = failed_ = quit_ = false;
        delivered_ = 0;
        samplesDelivered_ = 0;
        failure_.reset();
    }
    thread_ = std::thread([this] { Run(); });
    callback(*this, CaptureMessage::Open, instance, nullptr, 0);
    return {};
}

Result<> ScriptedCaptureDevice::Prepare(CaptureBlock& block)
{
    std::lock_guard lock(mutex_);
    block.flags |= CaptureBlock::kPrepared;
    return {};
}

Result<> ScriptedCaptureDevice::AddBuffer(CaptureBlock& block)
{
    std::lock_guard lock(mutex_);
    if (script_.failAddBuffer || !open_ || queued_ != nullptr ||
        (block.flags & CaptureBlock::kPrepared) == 0) {
        return MakeError(ErrorCode::DeviceFailed, "scripted: cannot queue the block");
    }
    block.bytesRecorded = 0;
    block.flags |= CaptureBlock::kQueued;
    queued_ = &block;
    changed_.notify_all();
    return {};
}

Result<> ScriptedCaptureDevice::Start()
{
    std::lock_guard lock(mutex_);
    if (script_.failStart || !open_) {
        return MakeError(ErrorCode::DeviceFailed, "scripted: cannot start");
    }
    running_ = true;
    changed_.notify_all();
    return {};
}

Result<> ScriptedCaptureDevice::Stop()
{
    if (script_.beforeStop) {
        script_.beforeStop();
    }
    std::unique_lock lock(mutex_);
    if (!open_) {
        return MakeError(ErrorCode::DeviceFailed, "scripted: not open");
    }
    running_ = false;
    stopRequested_ = true;
    changed_.notify_all();
    if (!script_.lateHandBack) {
        changed_.wait(lock, [this] { return !stopRequested_; });
    }
    return {};
}

Result<> ScriptedCaptureDevice::Unprepare(CaptureBlock& block)
{
    std::lock_guard lock(mutex_);
    if (queued_ == &block) {
        return MakeError(ErrorCode::Busy, "scripted: block still queued");
    }
    block.flags &= ~CaptureBlock::kPrepared;
    return {};
}

Result<> ScriptedCaptureDevice::Close()
{
    {
        std::unique_lock lock(mutex_);
        if (!open_) {
            return MakeError(ErrorCode::DeviceFailed, "scripted: not open");
        }
        // A late hand-back still comes before the device closes.
        changed_.wait(lock, [this] { return !stopRequested_; });
        quit_ = true;
        running_ = false;
        changed_.notify_all();
    }
    thread_.join();
    platform::CaptureCallback callback = nullptr;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        if (queued_ != nullptr) {
            queued_->flags &= ~CaptureBlock::kQueued;
            queued_ = nullptr;
        }
        callback = std::exchange(callback_, nullptr);
    }
    callback(*this, CaptureMessage::Close, instance_, nullptr, 0);
    return {};
}

void ScriptedCaptureDevice::SetPeriodTap(platform::CapturePeriodTap* tap)
{
    std::lock_guard lock(mutex_);
    tap_ = tap;
}

// Fills the samples and shows them to the tap period by period; called without the lock.
void ScriptedCaptureDevice::Fill(std::span<std::int16_t> samples, std::int16_t pattern)
{
    if (script_.fill) {
        script_.fill(samplesDelivered_, samples);
    } else {
        std::fill(samples.begin(), samples.end(), pattern);
    }
    samplesDelivered_ += static_cast<std::int64_t>(samples.size());
    if (tap_ != nullptr) {
        const std::size_t period = std::max<std::size_t>(script_.tapPeriodSamples, 1);
        for (std::size_t at = 0; at < samples.size(); at += period) {
            tap_->OnPeriod(samples.subspan(at, std::min(period, samples.size() - at)));
        }
    }
}

std::optional<platform::Error> ScriptedCaptureDevice::Failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

bool ScriptedCaptureDevice::IdleLocked() const
{
    if (busy_ || stopRequested_) {
        return false;
    }
    return !running_ || queued_ == nullptr || failed_ || delivered_ >= script_.blocks;
}

bool ScriptedCaptureDevice::WaitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return IdleLocked(); });
}

void ScriptedCaptureDevice::AllowBlocks(int blocks)
{
    std::lock_guard lock(mutex_);
    script_.blocks = blocks;
    changed_.notify_all();
}

int ScriptedCaptureDevice::BlocksDelivered() const
{
    std::lock_guard lock(mutex_);
    return delivered_;
}

bool ScriptedCaptureDevice::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

bool ScriptedCaptureDevice::BlockQueued() const
{
    std::lock_guard lock(mutex_);
    return queued_ != nullptr;
}

platform::CaptureFormat ScriptedCaptureDevice::OpenedFormat() const
{
    std::lock_guard lock(mutex_);
    return format_;
}

void ScriptedCaptureDevice::Deliver(std::unique_lock<std::mutex>& lock, CaptureMessage message,
                                    CaptureBlock* block, std::uint32_t bytes)
{
    platform::CaptureCallback callback = callback_;
    const std::uintptr_t instance = instance_;
    busy_ = true;
    lock.unlock();
    callback(*this, message, instance, block, bytes);
    if (message == CaptureMessage::Data && script_.afterEachBlock) {
        script_.afterEachBlock();
    }
    lock.lock();
    busy_ = false;
}

void ScriptedCaptureDevice::Run()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (stopRequested_) {
            if (queued_ != nullptr && script_.partialAtStop > 0) {
                CaptureBlock* block = std::exchange(queued_, nullptr);
                const std::uint32_t bytes = std::min(script_.partialAtStop, block->bufferLength);
                auto* samples = reinterpret_cast<std::int16_t*>(block->data);
                lock.unlock();
                Fill(std::span(samples, bytes / 2), kPartialSample);
                lock.lock();
                block->bytesRecorded = bytes;
                block->flags = (block->flags & ~CaptureBlock::kQueued) | CaptureBlock::kDone;
                Deliver(lock, CaptureMessage::Data, block, bytes);
            }
            stopRequested_ = false;
            changed_.notify_all();
            continue;
        }
        if (running_ && queued_ != nullptr && !failed_ && delivered_ < script_.blocks) {
            if (delivered_ == script_.failAfterBlocks) {
                failed_ = true;
                failure_ = MakeError(ErrorCode::DeviceFailed, "scripted: the device has gone");
                Deliver(lock, CaptureMessage::Error, nullptr, 0);
                changed_.notify_all();
                continue;
            }
            for (const std::uint32_t message : script_.messagesBeforeEachBlock) {
                if (queued_ == nullptr) {
                    break;
                }
                Deliver(lock, static_cast<CaptureMessage>(message), queued_, queued_->bufferLength);
            }
            if (queued_ == nullptr || !running_) {
                continue;
            }
            CaptureBlock* block = std::exchange(queued_, nullptr);
            ++delivered_;
            auto* samples = reinterpret_cast<std::int16_t*>(block->data);
            busy_ = true;
            lock.unlock();
            Fill(std::span(samples, block->bufferLength / 2),
                 static_cast<std::int16_t>(delivered_));
            lock.lock();
            busy_ = false;
            block->bytesRecorded = block->bufferLength;
            block->flags = (block->flags & ~CaptureBlock::kQueued) | CaptureBlock::kDone;
            Deliver(lock, CaptureMessage::Data, block, block->bufferLength);
            changed_.notify_all();
            if (script_.interval.count() > 0) {
                changed_.wait_for(lock, script_.interval,
                                  [this] { return stopRequested_ || quit_; });
            }
            continue;
        }
        changed_.notify_all();
        changed_.wait(lock);
    }
}

} // namespace corvane::test
