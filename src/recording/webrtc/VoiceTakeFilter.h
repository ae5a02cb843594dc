#pragma once

#include "system/Result.h"
#include "recording/TakeFilter.h"
#include "recording/TakeOptions.h"
#include "recording/VoiceGate.h"
#include "recording/webrtc/NoiseSuppressor.h"
#include "recording/webrtc/VoiceDetector.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::recording {

// The take's sound through WebRTC's audio processing: with reduceNoise the noise suppression
// cleans every sample (also while waiting, so that it has learnt the noise when the take
// begins); with startOnSpeech the voice-activity detector hears the captured sound as it is and
// a VoiceGate keeps what the take holds. The detector's decision for each 10-ms frame is paired
// with the same frame of the cleaned sound.
//
// Threads: those of TakeFilter.
class VoiceTakeFilter final : public TakeFilter {
public:
    // Fails (Unsupported) when the library or the resampler cannot start.
    static platform::Result<std::unique_ptr<VoiceTakeFilter>> Create(const TakeOptions& options);

    void Begin() override;
    void Process(std::span<const std::int16_t> captured, TakeOutput& take) override;
    void Finish(TakeOutput& take) override;
    Phase CurrentPhase() const override { return gate_.CurrentPhase(); }

private:
    VoiceTakeFilter(const TakeOptions& options, std::optional<NoiseSuppressor> suppressor,
                    std::optional<VoiceDetector> detector);
    // Hands the frames that have both their sound and their decision to the gate.
    void Gate(TakeOutput& take);

    TakeOptions options_;
    std::optional<NoiseSuppressor> suppressor_;
    std::optional<VoiceDetector> detector_;
    VoiceGate gate_;
    std::vector<std::int16_t> sound_; // waiting for its frame's decision
    std::vector<bool> decisions_;     // waiting for their frame's sound
};

} // namespace corvane::recording
