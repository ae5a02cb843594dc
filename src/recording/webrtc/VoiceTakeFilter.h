#pragma once

#include "recording/TakeFilter.h"
#include "recording/TakeOptions.h"
#include "recording/VoiceGate.h"
#include "recording/webrtc/NoiseSuppressor.h"
#include "recording/webrtc/VoiceDetector.h"
#include "system/Result.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane::recording {

// The take's sound through WebRTC's audio processing: with reduceNoise the noise suppression
// cleans every sample (also while waiting, so that it has learnt the noise when the take
// begins); with startOnSpeech the voice-activity detector hears the captured sound as it is and
// a VoiceGate keeps what the take holds. Both parts are made at once, so that Options can turn
// either on for the next recording without making them anew. The detector's decision for each 10-ms
// frame is paired with the same frame of the cleaned sound.
//
// Threads: those of TakeFilter; SetOptions on the owner's thread, like Begin.
class VoiceTakeFilter final : public TakeFilter {
public:
    // Fails (Unsupported) when the library or the resampler cannot start.
    static platform::Result<std::unique_ptr<VoiceTakeFilter>> Create(const TakeOptions& options);

    // The options of the recordings that Begin from now on; one running keeps its own.
    void SetOptions(const TakeOptions& options) { nextOptions_ = options; }

    void Begin() override;
    void Process(std::span<const std::int16_t> captured, TakeOutput& take) override;
    void Finish(TakeOutput& take) override;
    Phase CurrentPhase() const override { return gate_.CurrentPhase(); }

private:
    VoiceTakeFilter(const TakeOptions& options, NoiseSuppressor suppressor, VoiceDetector detector);
    // Hands the frames that have both their sound and their decision to the gate.
    void Gate(TakeOutput& take);

    TakeOptions nextOptions_;
    TakeOptions options_; // of the recording begun last
    NoiseSuppressor suppressor_;
    VoiceDetector detector_;
    VoiceGate gate_;
    std::vector<std::int16_t> sound_; // waiting for its frame's decision
    std::vector<bool> decisions_;     // waiting for their frame's sound
};

} // namespace corvane::recording
