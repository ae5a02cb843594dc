#pragma once

#include "recording/SoundSink.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::recording {

// Runs one SoundSink on a thread of its own for one recording and feeds it the seconds that the
// capture thread pushes, in order. Push never waits for the sink: it copies the second into a
// buffer of the worker and returns, so a sink that falls behind (a disk stalled for seconds)
// catches up afterwards and nothing is dropped. Buffers are reused; a new one is allocated only
// when more seconds wait than the worker holds (a few at the start), and at most `capacity`
// seconds can wait at once.
//
// A worker given a backlog limit gives up instead when that many seconds wait: for a sink whose
// sound is kept elsewhere too (the live encoder, whose sound the WAV file also has), holding
// more would only delay the end of the recording.
//
// Threads: the constructor, Start, Finish, Abandon and the destructor on the owner's thread; Push
// on the capture thread (one caller at a time); the readers from any thread.
// Locks: Push takes mutex_ while the Recorder holds its own lock (Recorder before worker);
// mutex_ is never held while the sink runs, and nothing else is locked inside it.
class SinkWorker {
public:
    enum class State {
        Running,  // every second pushed so far has been or will be written
        Failed,   // the sink's Write returned false
        GaveUp,   // the backlog limit was reached; what waited was dropped
        Finished, // Finish returned after every pushed second was written
    };

    // `backlogLimit` 0: no limit.
    SinkWorker(SoundSink& sink, std::size_t secondBytes, std::size_t capacity,
               std::size_t backlogLimit = 0);
    ~SinkWorker(); // abandons what still waits
    SinkWorker(const SinkWorker&) = delete;
    SinkWorker& operator=(const SinkWorker&) = delete;

    void Start();
    // Hands one second (secondBytes long) to the sink; a shorter span is handed on as it is (a
    // stage that takes sound in any lengths), a longer one is cut to secondBytes. False when the
    // sink has failed or the worker gave up (the second is not taken then).
    bool Push(std::span<const std::byte> second);
    // Waits until the sink has written every pushed second, or failed, then ends the thread.
    // True when every second was written.
    bool Finish();
    // Drops what waits and ends the thread once the sink's current Write has returned.
    void Abandon();

    State CurrentState() const;
    std::size_t Backlog() const;         // seconds pushed and not yet written
    std::int64_t SecondsWritten() const; // by the sink, so far
    std::size_t LargestBacklog() const;  // the most that waited at once

private:
    using Buffer = std::unique_ptr<std::byte[]>;

    void Run();
    void Stop(bool dropWaiting);

    SoundSink& sink_;
    const std::size_t secondBytes_;
    const std::size_t backlogLimit_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Buffer> ring_;       // `capacity` slots; waiting seconds from head_, count_ of them
    std::vector<std::size_t> sizes_; // the bytes each slot of ring_ holds
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::vector<Buffer>
        spare_;            // capacity reserved for every buffer, so returning one never allocates
    bool writing_ = false; // the sink is inside Write
    bool finishing_ = false;
    bool quit_ = false;
    State state_ = State::Running;
    std::int64_t written_ = 0;
    std::size_t largestBacklog_ = 0;
    std::thread thread_;
};

} // namespace corvane::recording
