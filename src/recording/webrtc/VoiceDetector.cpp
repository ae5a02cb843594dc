#include "recording/webrtc/VoiceDetector.h"

namespace corvane::recording {

platform::Result<VoiceDetector> VoiceDetector::Create()
{
    auto down = Resampler::Create(44100, kRate);
    if (!down) {
        return down.error();
    }
    auto processing = AudioProcessing::Create(AudioProcessing::Part::VoiceDetection, kRate);
    if (!processing) {
        return processing.error();
    }
    return VoiceDetector(std::move(down.value()), std::move(processing.value()));
}

VoiceDetector::VoiceDetector(Resampler down, AudioProcessing processing)
    : down_(std::move(down)), processing_(std::move(processing))
{
}

void VoiceDetector::Begin()
{
    down_.Clear();
    processing_.Restart();
    pending_.clear();
}

void VoiceDetector::Process(std::span<const std::int16_t> in, std::vector<bool>& decisions)
{
    input_.clear();
    AppendAsFloat(in, input_);
    down_.Push(input_, pending_);
    Detect(decisions);
}

void VoiceDetector::Detect(std::vector<bool>& decisions)
{
    const std::size_t frame = processing_.FrameSamples();
    std::size_t at = 0;
    for (; at + frame <= pending_.size(); at += frame) {
        // A frame the library refuses counts as no speech.
        decisions.push_back(processing_.Process(std::span(pending_.data() + at, frame)) &&
                            processing_.HeardVoice());
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

void VoiceDetector::Finish(std::vector<bool>& decisions)
{
    down_.Flush(pending_);
    Detect(decisions);
}

} // namespace corvane::recording
