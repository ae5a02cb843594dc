#pragma once

#include "system/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace webrtc {
class AudioProcessing;
}

namespace corvane::recording {

// One instance of WebRTC's audio processing for one mono stream at one of its rates, with only
// the parts its owner enables; our headers keep the library's own out. One thread at a time.
class AudioProcessing {
public:
    enum class Part { NoiseSuppression, VoiceDetection };

    static platform::Result<AudioProcessing> Create(Part part, int sampleRate);
    AudioProcessing(AudioProcessing&&) noexcept;
    AudioProcessing& operator=(AudioProcessing&&) noexcept;
    ~AudioProcessing();

    std::size_t FrameSamples() const { return static_cast<std::size_t>(rate_ / 100); }
    // Processes one 10-ms frame (FrameSamples() floats in [-1, 1]) in place. False when the
    // library refused it (the frame is left as it was).
    bool Process(std::span<float> frame);
    // After Process, with VoiceDetection: whether the frame holds speech.
    bool HeardVoice() const;
    // A new stream: forgets what was heard.
    void Restart();

private:
    AudioProcessing(webrtc::AudioProcessing* processing, Part part, int sampleRate);

    std::unique_ptr<webrtc::AudioProcessing> processing_;
    Part part_;
    int rate_;
};

// 16-bit samples as the floats the resampler and the library take, appended to `out`.
void AppendAsFloat(std::span<const std::int16_t> samples, std::vector<float>& out);
// Floats in [-1, 1] back to 16-bit samples (rounded, clipped at full scale), appended to `out`.
void AppendAsInt16(std::span<const float> samples, std::vector<std::int16_t>& out);

} // namespace corvane::recording
