#pragma once

#include "sound/CaptureBlockQueue.h"
#include "sound/CaptureDevice.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace corvane::platform {

// What the capture devices over a system's sound input share around the owner's blocks: the
// one queued block (CaptureBlockQueue), the owner's callback, the period tap and the reason
// capture ended, all guarded by mutex_. The device guards its own state with the same mutex_,
// and keeps its thread, its wake-ups and everything about the backend to itself; it says when
// it is open (IsOpenLocked) and whom to wake when a block is queued (OnBlockQueuedLocked).
//
// Threads: the contract of CaptureDevice. Prepare, AddBuffer, Unprepare, Failure and
// SetPeriodTap take mutex_ themselves; the ...Locked members are called with it held, and
// HandBack and SendFailure release it for the callback and hold it again when they return.
class CaptureDeviceBase : public CaptureDevice {
public:
    CaptureDeviceBase(const CaptureDeviceBase&) = delete;
    CaptureDeviceBase& operator=(const CaptureDeviceBase&) = delete;

    Result<> Prepare(CaptureBlock& block) final;
    // Refuses a block while the device is not open.
    Result<> AddBuffer(CaptureBlock& block) final;
    Result<> Unprepare(CaptureBlock& block) final;
    std::optional<Error> Failure() const final;
    void SetPeriodTap(CapturePeriodTap* tap) final;

protected:
    // The owner's callback and instance, for the messages sent while no lock is held.
    struct Owner {
        CaptureCallback callback = nullptr;
        std::uintptr_t instance = 0;
    };

    CaptureDeviceBase() = default;

    // What an operation returns when the device is not open.
    static Error NotOpen();

    // Whether Open has succeeded and Close not yet run.
    virtual bool IsOpenLocked() const = 0;
    // After AddBuffer has queued a block: a device whose thread waits for one wakes it here.
    virtual void OnBlockQueuedLocked() {}

    // In Open: the owner's callback and the frame length of the opened format, with no block
    // queued and no failure.
    void ResetLocked(CaptureCallback callback, std::uintptr_t instance,
                     std::uint32_t bytesPerFrame);
    // In Close: drops the queued block without handing it back and forgets the owner, who is
    // returned for the Close message.
    Owner ReleaseOwnerLocked();
    // Sends `message` without a block (Open, Close) on the calling thread; no lock held.
    void Send(const Owner& owner, CaptureMessage message);
    // On the device's thread: hands the queued block back as a Data message.
    void HandBack(std::unique_lock<std::mutex>& lock);
    // On the device's thread: records why capture ended (Failure) and sends the Error message.
    void SendFailure(std::unique_lock<std::mutex>& lock, Error reason);
    const std::optional<Error>& FailureLocked() const { return failure_; }

    mutable std::mutex mutex_;
    CaptureBlockQueue queue_;
    CaptureCallback callback_ = nullptr;
    std::uintptr_t instance_ = 0;
    std::uint32_t bytesPerFrame_ = 2;
    CapturePeriodTap* tap_ = nullptr;

private:
    void SendLocked(std::unique_lock<std::mutex>& lock, CaptureMessage message,
                    CaptureBlock* block);

    std::optional<Error> failure_; // why capture ended by itself
};

} // namespace corvane::platform
