#include "recording/TakeStage.h"

#include <algorithm>
#include <cstring>

namespace corvane::recording {

TakeStage::TakeStage(TakeFilter& filter, SoundSink& next)
    : filter_(filter), next_(next), second_(kSecondSamples * sizeof(std::int16_t))
{
    captured_.reserve(kSecondSamples);
    filter_.Begin();
}

bool TakeStage::Write(std::span<const std::byte> captured)
{
    captured_.resize(captured.size() / sizeof(std::int16_t));
    std::memcpy(captured_.data(), captured.data(), captured_.size() * sizeof(std::int16_t));
    filter_.Process(captured_, *this);
    return true;
}

void TakeStage::Take(std::span<const std::int16_t> samples)
{
    while (!samples.empty()) {
        const std::size_t count = std::min(samples.size(), kSecondSamples - filled_);
        std::memcpy(second_.data() + filled_ * sizeof(std::int16_t), samples.data(),
                    count * sizeof(std::int16_t));
        filled_ += count;
        samples = samples.subspan(count);
        if (filled_ == kSecondSamples) {
            (void)next_.Write(second_);
            filled_ = 0;
        }
    }
}

void TakeStage::Finish()
{
    filter_.Finish(*this);
    if (filled_ > 0) {
        std::fill(second_.begin() + static_cast<std::ptrdiff_t>(filled_ * sizeof(std::int16_t)),
                  second_.end(), std::byte{0});
        (void)next_.Write(second_);
        filled_ = 0;
    }
}

} // namespace corvane::recording
