#pragma once

#include <cstdint>
#include <span>

namespace corvane::recording {

// Where a take's sound goes once a TakeFilter has shaped it: 16-bit mono samples at 44,100 Hz,
// in order. `samples` are owned by the filter and valid only during the call.
class TakeOutput {
public:
    virtual ~TakeOutput() = default;
    virtual void Take(std::span<const std::int16_t> samples) = 0;
};

// What the captured sound goes through before the sinks write it: which of it the take keeps
// (voice start: waiting for speech, the pre-roll before it, a pause after silence) and how it
// sounds (noise suppression). 16-bit mono at 44,100 Hz in and out. What it keeps is handed on
// in order, possibly later than it came in (a filter may hold back a few milliseconds); every
// sample kept comes out by the end of Finish.
//
// Threads: Begin and Finish on the owner's thread while Process is not running (before a
// recording's stage worker starts and after it has ended); Process on that worker, one call at
// a time. CurrentPhase may be read from any thread.
class TakeFilter {
public:
    enum class Phase {
        Waiting, // armed: nothing is kept until speech begins
        Taking,  // the take runs: what comes in is kept
        Paused,  // the take paused itself after silence and waits for speech again
    };

    virtual ~TakeFilter() = default;

    // A new recording: forgets everything about the last one.
    virtual void Begin() = 0;
    // Takes captured samples (any count) and hands on to `take` what the take keeps so far.
    virtual void Process(std::span<const std::int16_t> captured, TakeOutput& take) = 0;
    // The sound has ended: hands on what is still held back.
    virtual void Finish(TakeOutput& take) = 0;
    virtual Phase CurrentPhase() const = 0;
};

} // namespace corvane::recording
