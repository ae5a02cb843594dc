#include "sound/CaptureDeviceBase.h"

#include <utility>

namespace corvane::platform {

Result<> CaptureDeviceBase::Prepare(CaptureBlock& block)
{
    std::lock_guard lock(mutex_);
    return CaptureBlockQueue::Prepare(block, bytesPerFrame_);
}

Result<> CaptureDeviceBase::AddBuffer(CaptureBlock& block)
{
    std::lock_guard lock(mutex_);
    if (!IsOpenLocked()) {
        return NotOpen();
    }
    const Result<> added = queue_.Add(block);
    if (added) {
        OnBlockQueuedLocked();
    }
    return added;
}

Result<> CaptureDeviceBase::Unprepare(CaptureBlock& block)
{
    std::lock_guard lock(mutex_);
    return queue_.Unprepare(block);
}

std::optional<Error> CaptureDeviceBase::Failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

void CaptureDeviceBase::SetPeriodTap(CapturePeriodTap* tap)
{
    std::lock_guard lock(mutex_);
    tap_ = tap;
}

Error CaptureDeviceBase::NotOpen()
{
    return MakeError(ErrorCode::DeviceFailed, "the sound input is not open");
}

void CaptureDeviceBase::ResetLocked(CaptureCallback callback, std::uintptr_t instance,
                                    std::uint32_t bytesPerFrame)
{
    callback_ = callback;
    instance_ = instance;
    bytesPerFrame_ = bytesPerFrame;
    queue_ = {};
    failure_.reset();
}

CaptureDeviceBase::Owner CaptureDeviceBase::ReleaseOwnerLocked()
{
    queue_.Drop();
    return {std::exchange(callback_, nullptr), instance_};
}

void CaptureDeviceBase::Send(const Owner& owner, CaptureMessage message)
{
    if (owner.callback != nullptr) {
        owner.callback(*this, message, owner.instance, nullptr, 0);
    }
}

void CaptureDeviceBase::HandBack(std::unique_lock<std::mutex>& lock)
{
    SendLocked(lock, CaptureMessage::Data, queue_.TakeForHandBack());
}

void CaptureDeviceBase::SendFailure(std::unique_lock<std::mutex>& lock, Error reason)
{
    failure_ = std::move(reason);
    SendLocked(lock, CaptureMessage::Error, nullptr);
}

// The callback runs without the lock, so that it may queue the next block.
void CaptureDeviceBase::SendLocked(std::unique_lock<std::mutex>& lock, CaptureMessage message,
                                   CaptureBlock* block)
{
    const std::uint32_t filled = block != nullptr ? block->bytesRecorded : 0;
    const Owner owner{callback_, instance_};
    lock.unlock();
    if (owner.callback != nullptr) {
        owner.callback(*this, message, owner.instance, block, filled);
    }
    lock.lock();
}

} // namespace corvane::platform
