#pragma once

#include "recording/webrtc/AudioProcessing.h"
#include "recording/webrtc/Resampler.h"
#include "system/Result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvane::recording {

// Takes steady background noise (a fan, hiss, hum) out of 44,100 Hz sound with WebRTC's noise
// suppression, which runs at 48 kHz: the sound is resampled there and back. What comes out lines
// up sample for sample with what went in (the processing's own delay is taken off), and is as
// long as the input once Finish has run; until then it lags by some 20 ms.
//
// Threads: one thread at a time.
class NoiseSuppressor {
public:
    static constexpr int kRate = 48000;

    static platform::Result<NoiseSuppressor> Create();

    // A new stream: forgets the noise it learnt.
    void Begin();
    // Appends the cleaned sound that `in` completes to `out`.
    void Process(std::span<const std::int16_t> in, std::vector<std::int16_t>& out);
    // The input has ended: appends the rest.
    void Finish(std::vector<std::int16_t>& out);

private:
    NoiseSuppressor(Resampler up, Resampler down, AudioProcessing processing);
    void Suppress(std::vector<std::int16_t>& out);

    Resampler up_;
    Resampler down_;
    AudioProcessing processing_;
    std::vector<float> input_;   // the input as floats, for the resampler
    std::vector<float> pending_; // at 48 kHz, waiting for a whole frame
    std::vector<float> cleaned_; // at 48 kHz, processed
    std::vector<float> output_;  // back at 44,100 Hz
    std::int64_t samplesIn_ = 0;
    std::int64_t samplesOut_ = 0;
    std::int64_t delayLeft_ = 0; // processed samples at 48 kHz still to drop
};

} // namespace corvane::recording
