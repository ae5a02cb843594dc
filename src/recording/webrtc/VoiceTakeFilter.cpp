#include "recording/webrtc/VoiceTakeFilter.h"

#include <algorithm>

namespace corvane::recording {

platform::Result<std::unique_ptr<VoiceTakeFilter>>
VoiceTakeFilter::Create(const TakeOptions& options)
{
    std::optional<NoiseSuppressor> suppressor;
    if (options.reduceNoise) {
        auto made = NoiseSuppressor::Create();
        if (!made) {
            return made.error();
        }
        suppressor.emplace(std::move(made.value()));
    }
    std::optional<VoiceDetector> detector;
    if (options.startOnSpeech) {
        auto made = VoiceDetector::Create();
        if (!made) {
            return made.error();
        }
        detector.emplace(std::move(made.value()));
    }
    return std::unique_ptr<VoiceTakeFilter>(
        new VoiceTakeFilter(options, std::move(suppressor), std::move(detector)));
}

VoiceTakeFilter::VoiceTakeFilter(const TakeOptions& options,
                                 std::optional<NoiseSuppressor> suppressor,
                                 std::optional<VoiceDetector> detector)
    : options_(options), suppressor_(std::move(suppressor)), detector_(std::move(detector))
{
    Begin();
}

void VoiceTakeFilter::Begin()
{
    if (suppressor_) {
        suppressor_->Begin();
    }
    if (detector_) {
        detector_->Begin();
    }
    gate_.Begin(detector_.has_value(), options_.preRollMs, options_.pauseAfterSeconds);
    sound_.clear();
    decisions_.clear();
}

void VoiceTakeFilter::Process(std::span<const std::int16_t> captured, TakeOutput& take)
{
    if (detector_) {
        detector_->Process(captured, decisions_);
    }
    if (suppressor_) {
        suppressor_->Process(captured, sound_);
    } else {
        sound_.insert(sound_.end(), captured.begin(), captured.end());
    }
    Gate(take);
}

void VoiceTakeFilter::Gate(TakeOutput& take)
{
    constexpr std::size_t kFrame = VoiceGate::kFrameSamples;
    std::size_t frames = sound_.size() / kFrame;
    if (detector_) {
        frames = std::min(frames, decisions_.size());
    }
    for (std::size_t i = 0; i < frames; ++i) {
        gate_.Frame(std::span(sound_).subspan(i * kFrame, kFrame), detector_ && decisions_[i],
                    take);
    }
    sound_.erase(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(frames * kFrame));
    if (detector_) {
        decisions_.erase(decisions_.begin(),
                         decisions_.begin() + static_cast<std::ptrdiff_t>(frames));
    }
}

void VoiceTakeFilter::Finish(TakeOutput& take)
{
    if (suppressor_) {
        suppressor_->Finish(sound_);
    }
    if (detector_) {
        detector_->Finish(decisions_);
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
