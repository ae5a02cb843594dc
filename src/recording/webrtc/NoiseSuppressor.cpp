#include "recording/webrtc/NoiseSuppressor.h"

#include <algorithm>

namespace corvane::recording {
namespace {

// What the suppression delays the sound by at 48 kHz (its analysis window and band filters).
constexpr std::int64_t kProcessingDelay = 335;

} // namespace

platform::Result<NoiseSuppressor> NoiseSuppressor::Create()
{
    auto up = Resampler::Create(44100, kRate);
    if (!up) {
        return up.error();
    }
    auto down = Resampler::Create(kRate, 44100);
    if (!down) {
        return down.error();
    }
    auto processing = AudioProcessing::Create(AudioProcessing::Part::NoiseSuppression, kRate);
    if (!processing) {
        return processing.error();
    }
    NoiseSuppressor suppressor(std::move(up.value()), std::move(down.value()),
                               std::move(processing.value()));
    suppressor.Begin();
    return suppressor;
}

NoiseSuppressor::NoiseSuppressor(Resampler up, Resampler down, AudioProcessing processing)
    : up_(std::move(up)), down_(std::move(down)), processing_(std::move(processing))
{
}

void NoiseSuppressor::Begin()
{
    up_.Clear();
    down_.Clear();
    processing_.Restart();
    input_.clear();
    pending_.clear();
    cleaned_.clear();
    output_.clear();
    samplesIn_ = samplesOut_ = 0;
    delayLeft_ = kProcessingDelay;
}

void NoiseSuppressor::Process(std::span<const std::int16_t> in, std::vector<std::int16_t>& out)
{
    input_.clear();
    AppendAsFloat(in, input_);
    samplesIn_ += static_cast<std::int64_t>(in.size());
    up_.Push(input_, pending_);
    Suppress(out);
}

// Processes the whole frames waiting at 48 kHz and hands on what comes back at 44,100 Hz.
void NoiseSuppressor::Suppress(std::vector<std::int16_t>& out)
{
    const std::size_t frame = processing_.FrameSamples();
    std::size_t at = 0;
    cleaned_.clear();
    for (; at + frame <= pending_.size(); at += frame) {
        const std::span<float> samples(pending_.data() + at, frame);
        (void)processing_.Process(samples); // a refused frame goes on as it was
        const auto drop = static_cast<std::size_t>(std::min<std::int64_t>(delayLeft_, frame));
        delayLeft_ -= static_cast<std::int64_t>(drop);
        cleaned_.insert(cleaned_.end(), samples.begin() + static_cast<std::ptrdiff_t>(drop),
                        samples.end());
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    output_.clear();
    down_.Push(cleaned_, output_);
    // Never more than came in: the end is padded below to reach the delayed samples.
    const auto room = static_cast<std::size_t>(samplesIn_ - samplesOut_);
    const std::span<const float> ready(output_.data(), std::min(output_.size(), room));
    AppendAsInt16(ready, out);
    samplesOut_ += static_cast<std::int64_t>(ready.size());
}

void NoiseSuppressor::Finish(std::vector<std::int16_t>& out)
{
    up_.Flush(pending_);
    // Silence after the end pushes the delayed samples out of the suppression.
    const std::size_t frame = processing_.FrameSamples();
    pending_.resize((pending_.size() + static_cast<std::size_t>(kProcessingDelay)) / frame * frame +
                        2 * frame,
                    0.0F);
    Suppress(out);
    output_.clear();
    down_.Flush(output_);
    const auto room = static_cast<std::size_t>(samplesIn_ - samplesOut_);
    const std::span<const float> rest(output_.data(), std::min(output_.size(), room));
    AppendAsInt16(rest, out);
    samplesOut_ += static_cast<std::int64_t>(rest.size());
    // The resampler may end a sample or two short of the input: silence makes up the length.
    out.resize(out.size() + static_cast<std::size_t>(samplesIn_ - samplesOut_), 0);
    samplesOut_ = samplesIn_;
}

} // namespace corvane::recording
