#include "recording/webrtc/AudioProcessing.h"

#include <algorithm>
#include <cmath>
#include <webrtc/modules/audio_processing/include/audio_processing.h>

namespace corvane::recording {

platform::Result<AudioProcessing> AudioProcessing::Create(Part part, int sampleRate)
{
    webrtc::AudioProcessing* processing = webrtc::AudioProcessing::Create();
    if (processing == nullptr) {
        return platform::MakeError(platform::ErrorCode::Unsupported,
                                   "the audio processing library could not start");
    }
    AudioProcessing result(processing, part, sampleRate);
    result.Restart();
    return result;
}

AudioProcessing::AudioProcessing(webrtc::AudioProcessing* processing, Part part, int sampleRate)
    : processing_(processing), part_(part), rate_(sampleRate)
{
}

AudioProcessing::AudioProcessing(AudioProcessing&&) noexcept = default;
AudioProcessing& AudioProcessing::operator=(AudioProcessing&&) noexcept = default;
AudioProcessing::~AudioProcessing() = default;

void AudioProcessing::Restart()
{
    processing_->Initialize();
    if (part_ == Part::NoiseSuppression) {
        // The strongest level is what takes steady noise down by 12 dB and more in the pauses.
        processing_->noise_suppression()->set_level(webrtc::NoiseSuppression::kVeryHigh);
        processing_->noise_suppression()->Enable(true);
    } else {
        // The least likely to take noise for speech: a fan or a hiss at -45 dBFS is not.
        processing_->voice_detection()->set_likelihood(webrtc::VoiceDetection::kVeryLowLikelihood);
        processing_->voice_detection()->set_frame_size_ms(10);
        processing_->voice_detection()->Enable(true);
    }
}

bool AudioProcessing::Process(std::span<float> frame)
{
    if (frame.size() != FrameSamples()) {
        return false;
    }
    const webrtc::StreamConfig config(rate_, 1);
    float* channels[] = {frame.data()};
    return processing_->ProcessStream(channels, config, config, channels) ==
           webrtc::AudioProcessing::kNoError;
}

bool AudioProcessing::HeardVoice() const
{
    return part_ == Part::VoiceDetection && processing_->voice_detection()->stream_has_voice();
}

void AppendAsFloat(std::span<const std::int16_t> samples, std::vector<float>& out)
{
    for (const std::int16_t sample : samples) {
        out.push_back(static_cast<float>(sample) / 32768.0F);
    }
}

void AppendAsInt16(std::span<const float> samples, std::vector<std::int16_t>& out)
{
    for (const float sample : samples) {
        const float scaled = std::clamp(sample * 32768.0F, -32768.0F, 32767.0F);
        out.push_back(static_cast<std::int16_t>(std::lround(scaled)));
    }
}

} // namespace corvane::recording
