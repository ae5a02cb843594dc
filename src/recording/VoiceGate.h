#pragma once

#include "recording/TakeFilter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane::recording {

// Decides, 10 ms at a time, which of the captured sound a voice-started take keeps, from a
// voice-activity decision for each frame. While waiting it keeps the last pre-roll in a ring;
// once speech has been heard for kHoldFrames frames in a row the take begins with the pre-roll
// before the first of them, and from then on every frame is kept. With a pause, the take pauses
// after that much non-speech (the non-speech itself is kept), waits as at the start with an
// emptied ring, and resumes the same way: nothing from the pause but the pre-roll is kept, and
// nothing is kept twice. Non-speech is counted in frames without speech since speech was last
// heard for the hold.
//
// Threads: Begin on the owner's thread while no frame is given; Frame and End on one thread at a
// time (the recording's stage worker); CurrentPhase from any thread.
class VoiceGate {
public:
    static constexpr std::size_t kFrameSamples = 441; // 10 ms at 44,100 Hz
    // Speech is heard when the detector says so for this many frames in a row. Its own
    // hangover lengthens every sound by about 70 ms: a click makes 7 frames, a knock of 80 ms
    // 18; words make hundreds.
    static constexpr std::int32_t kHoldFrames = 20;

    // `waitForSpeech` false: the take keeps everything from the start and never pauses.
    // `pauseAfterSeconds` 0: never pauses.
    void Begin(bool waitForSpeech, std::int32_t preRollMs, std::int32_t pauseAfterSeconds);
    // One frame of kFrameSamples samples and the detector's decision for it.
    void Frame(std::span<const std::int16_t> frame, bool voiced, TakeOutput& take);
    // The samples after the last whole frame, at the end: kept while the take runs.
    void End(std::span<const std::int16_t> rest, TakeOutput& take);
    TakeFilter::Phase CurrentPhase() const { return phase_.load(std::memory_order_relaxed); }

private:
    void Wait(std::span<const std::int16_t> frame, TakeOutput& take);
    void Keep(std::span<const std::int16_t> frame, TakeOutput& take);
    void EmitNewest(std::size_t frames, TakeOutput& take);

    std::vector<std::int16_t> ring_; // ringFrames_ frames; the oldest at ringHead_
    std::size_t ringFrames_ = 0;
    std::size_t ringHead_ = 0;
    std::size_t ringCount_ = 0;
    std::size_t preRollFrames_ = 0;
    std::int64_t pauseFrames_ = 0;  // 0: never
    std::int32_t voicedRun_ = 0;    // frames in a row the detector heard speech in
    std::int64_t silentFrames_ = 0; // since speech was last heard, while taking
    std::atomic<TakeFilter::Phase> phase_ = TakeFilter::Phase::Taking;
};

} // namespace corvane::recording
