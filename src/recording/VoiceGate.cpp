#include "recording/VoiceGate.h"

#include <algorithm>

namespace corvane::recording {

using Phase = TakeFilter::Phase;

void VoiceGate::Begin(bool waitForSpeech, std::int32_t preRollMs, std::int32_t pauseAfterSeconds)
{
    preRollFrames_ = static_cast<std::size_t>(std::max(preRollMs, 0) + 9) / 10;
    pauseFrames_ = waitForSpeech ? std::int64_t{std::max(pauseAfterSeconds, 0)} * 100 : 0;
    // The pre-roll goes back from the first frame of the hold, which is in the ring too.
    ringFrames_ = preRollFrames_ + kHoldFrames;
    ring_.assign(ringFrames_ * kFrameSamples, 0);
    ringHead_ = ringCount_ = 0;
    voicedRun_ = 0;
    silentFrames_ = 0;
    phase_ = waitForSpeech ? Phase::Waiting : Phase::Taking;
}

void VoiceGate::Frame(std::span<const std::int16_t> frame, bool voiced, TakeOutput& take)
{
    frame = frame.first(std::min(frame.size(), kFrameSamples));
    voicedRun_ = voiced ? voicedRun_ + 1 : 0;
    if (phase_ == Phase::Taking) {
        Keep(frame, take);
    } else {
        Wait(frame, take);
    }
}

void VoiceGate::Keep(std::span<const std::int16_t> frame, TakeOutput& take)
{
    take.Take(frame);
    if (pauseFrames_ == 0) {
        return;
    }
    // Speech that has not yet lasted the hold neither ends the silence nor lengthens it: a pause
    // that is only just shorter than the limit is kept whole.
    if (voicedRun_ >= kHoldFrames) {
        silentFrames_ = 0;
    } else if (voicedRun_ == 0) {
        ++silentFrames_;
    }
    if (silentFrames_ >= pauseFrames_) {
        // What was kept must not come back as the next pre-roll.
        ringHead_ = ringCount_ = 0;
        voicedRun_ = 0;
        phase_ = Phase::Paused;
    }
}

void VoiceGate::Wait(std::span<const std::int16_t> frame, TakeOutput& take)
{
    const std::size_t slot = (ringHead_ + ringCount_) % ringFrames_;
    std::copy(frame.begin(), frame.end(), ring_.begin() + slot * kFrameSamples);
    std::fill(ring_.begin() + slot * kFrameSamples + frame.size(),
              ring_.begin() + (slot + 1) * kFrameSamples, std::int16_t{0});
    if (ringCount_ < ringFrames_) {
        ++ringCount_;
    } else {
        ringHead_ = (ringHead_ + 1) % ringFrames_;
    }
    if (voicedRun_ < kHoldFrames) {
        return;
    }
    EmitNewest(std::min(ringCount_, preRollFrames_ + static_cast<std::size_t>(voicedRun_)), take);
    ringHead_ = ringCount_ = 0;
    silentFrames_ = 0;
    phase_ = Phase::Taking;
}

void VoiceGate::EmitNewest(std::size_t frames, TakeOutput& take)
{
    std::size_t first = (ringHead_ + ringCount_ - frames) % ringFrames_;
    while (frames > 0) {
        const std::size_t run = std::min(frames, ringFrames_ - first);
        take.Take(std::span<const std::int16_t>(ring_).subspan(first * kFrameSamples,
                                                               run * kFrameSamples));
        frames -= run;
        first = (first + run) % ringFrames_;
    }
}

void VoiceGate::End(std::span<const std::int16_t> rest, TakeOutput& take)
{
    if (phase_ == Phase::Taking && !rest.empty()) {
        take.Take(rest);
    }
}

} // namespace corvane::recording
