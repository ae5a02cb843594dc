#include "recording/webrtc/VoiceTakeFilter.h"

#include <algorithm>

namespace corvane::recording {

platform::Result<std::unique_ptr<VoiceTakeFilter>>
VoiceTakeFilter::Create(const TakeOptions& options)
{
    auto suppressor = NoiseSuppressor::Create();
    if (!suppressor) {
        return suppressor.error();
    }
    auto detector = VoiceDetector::Create();
    if (!detector) {
        return detector.error();
    }
    return std::unique_ptr<VoiceTakeFilter>(
        new VoiceTakeFilter(options, std::move(suppressor.value()), std::move(detector.value())));
}

VoiceTakeFilter::VoiceTakeFilter(const TakeOptions& options, NoiseSuppressor suppressor,
                                 VoiceDetector detector)
    : nextOptions_(options), suppressor_(std::move(suppressor)), detector_(std::move(detector))
{
    Begin();
}

void VoiceTakeFilter::Begin()
{
    options_ = nextOptions_;
    suppressor_.Begin();
    detector_.Begin();
    gate_.Begin(options_.startOnSpeech, options_.preRollMs, options_.pauseAfterSeconds);
    sound_.clear();
    decisions_.clear();
}

void VoiceTakeFilter::Process(std::span<const std::int16_t> captured, TakeOutput& take)
{
    if (options_.startOnSpeech) {
        detector_.Process(captured, decisions_);
    }
    if (options_.reduceNoise) {
        suppressor_.Process(captured, sound_);
    } else {
        sound_.insert(sound_.end(), captured.begin(), captured.end());
    }
    Gate(take);
}

void VoiceTakeFilter::Gate(TakeOutput& take)
{
    constexpr std::size_t kFrame = VoiceGate::kFrameSamples;
    std::size_t frames = sound_.size() / kFrame;
    if (options_.startOnSpeech) {
        frames = std::min(frames, decisions_.size());
    }
    for (std::size_t i = 0; i < frames; ++i) {
        gate_.Frame(std::span(sound_).subspan(i * kFrame, kFrame),
                    options_.startOnSpeech && decisions_[i], take);
    }
    sound_.erase(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(frames * kFrame));
    if (options_.startOnSpeech) {
        decisions_.erase(decisions_.begin(),
                         decisions_.begin() + static_cast<std::ptrdiff_t>(frames));
    }
}

void VoiceTakeFilter::Finish(TakeOutput& take)
{
    if (options_.reduceNoise) {
        suppressor_.Finish(sound_);
    }
    if (options_.startOnSpeech) {
        detector_.Finish(decisions_);
        // The last frames may have no decision of their own: they hold no speech.
        decisions_.resize(std::max(decisions_.size(), sound_.size() / VoiceGate::kFrameSamples),
                          false);
    }
    Gate(take);
    gate_.End(sound_, take);
    sound_.clear();
    decisions_.clear();
}

} // namespace corvane::recording
