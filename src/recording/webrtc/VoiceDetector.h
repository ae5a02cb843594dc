#pragma once

#include "recording/webrtc/AudioProcessing.h"
#include "recording/webrtc/Resampler.h"
#include "system/Result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvane::recording {

// Hears speech in 44,100 Hz sound: WebRTC's voice-activity detector at 16 kHz (resampled with
// soxr), set to be the least likely to take noise for speech. One decision per 10-ms frame of
// the input (441 samples at 44,100 Hz are 160 at 16 kHz), in order; decisions lag the input by
// the resampler's length until Finish.
//
// Threads: one thread at a time.
class VoiceDetector {
public:
    static constexpr int kRate = 16000;

    static platform::Result<VoiceDetector> Create();

    // A new stream.
    void Begin();
    // Appends a decision (true: speech) for each frame that `in` completes.
    void Process(std::span<const std::int16_t> in, std::vector<bool>& decisions);
    // The input has ended: appends the decisions for the whole frames left.
    void Finish(std::vector<bool>& decisions);

private:
    VoiceDetector(Resampler down, AudioProcessing processing);
    void Detect(std::vector<bool>& decisions);

    Resampler down_;
    AudioProcessing processing_;
    std::vector<float> input_;
    std::vector<float> pending_; // at 16 kHz, waiting for a whole frame
};

} // namespace corvane::recording
