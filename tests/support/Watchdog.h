#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane::test {

// Guards a call that must not block its thread. Unless Disarm is called within `bound`, the
// watchdog runs `rescue` on a thread of its own (to set the blocked thread free again, for
// example by opening the other end of a FIFO) and Fired() turns true, so a test of "never
// blocks" fails instead of hanging. The bound is a ceiling for a thread that is stuck, not a
// measure of speed: choose it far above any honest running time.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds bound, std::function<void()> rescue);
    ~Watchdog(); // disarms and waits for the watchdog's thread
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Disarm();
    bool Fired() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable disarmed_;
    bool armed_ = true;
    bool fired_ = false;
    std::thread thread_; // last: starts after everything above exists
};

} // namespace corvane::test
