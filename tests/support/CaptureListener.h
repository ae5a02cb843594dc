#pragma once

#include "sound/CaptureDevice.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::test {

// Stands in for the owner of a capture device: one block of its own (one second of the default
// format unless told), which the callback queues again while `requeue` holds, and a log of every
// message. Lock `mutex` to read the log while the device runs.
class CaptureListener {
public:
    struct Message {
        platform::CaptureMessage message;
        std::uint32_t bytesFilled = 0;
        std::chrono::steady_clock::time_point arrival;
        bool onOwnerThread = false; // the thread that called Begin
    };

    explicit CaptureListener(std::uint32_t blockBytes = 88200);
    CaptureListener(const CaptureListener&) = delete;
    CaptureListener& operator=(const CaptureListener&) = delete;

    // Opens the device with the default format, prepares and queues the block, starts capture;
    // the first failure, or done.
    platform::Result<> Begin(platform::CaptureDevice& device);
    std::chrono::steady_clock::time_point BeginTime() const { return begun_; }

    // Waits, at most `timeout`, until `done` holds (called under the lock).
    bool WaitUntil(std::chrono::milliseconds timeout,
                   const std::function<bool(const CaptureListener&)>& done);
    bool WaitForData(std::size_t count, std::chrono::milliseconds timeout);

    // Under the lock:
    std::size_t Count(platform::CaptureMessage message) const;
    std::vector<std::uint32_t> Filled() const; // bytesFilled of each Data message
    std::vector<Message> Log() const { return log_; }
    const std::vector<std::int16_t>& Sound() const { return sound_; }

    static void Callback(platform::CaptureDevice& device, platform::CaptureMessage message,
                         std::uintptr_t instance, platform::CaptureBlock* block,
                         std::uint32_t bytesFilled);

    mutable std::mutex mutex;
    bool requeue = true; // under the lock
    platform::CaptureBlock block;

private:
    std::condition_variable changed_;
    std::vector<std::byte> memory_;
    std::vector<Message> log_;
    std::vector<std::int16_t> sound_;
    std::thread::id owner_;
    std::chrono::steady_clock::time_point begun_;
};

} // namespace corvane::test
