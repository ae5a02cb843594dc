#include "recording/webrtc/Resampler.h"

#include <array>
#include <soxr.h>

namespace corvane::recording {

void Resampler::Delete::operator()(soxr* resampler) const
{
    soxr_delete(resampler);
}

platform::Result<Resampler> Resampler::Create(double from, double to)
{
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_LQ, 0);
    soxr_error_t error = nullptr;
    soxr* resampler = soxr_create(from, to, 1, &error, nullptr, &quality, nullptr);
    if (resampler == nullptr || error != nullptr) {
        soxr_delete(resampler);
        return platform::MakeError(platform::ErrorCode::Unsupported,
                                   error != nullptr ? error : "the resampler could not start");
    }
    return Resampler(resampler);
}

void Resampler::Run(const float* in, std::size_t count, std::vector<float>& out)
{
    std::array<float, 1024> chunk;
    while (true) {
        std::size_t used = 0;
        std::size_t made = 0;
        if (soxr_process(soxr_.get(), in, count, &used, chunk.data(), chunk.size(), &made) !=
            nullptr) {
            return;
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(made));
        if (in != nullptr) {
            in += used;
            count -= used;
            if (count == 0 && made < chunk.size()) {
                return;
            }
        } else if (made == 0) {
            return; // flushed
        }
    }
}

void Resampler::Push(std::span<const float> in, std::vector<float>& out)
{
    if (!in.empty()) {
        Run(in.data(), in.size(), out);
    }
}

void Resampler::Flush(std::vector<float>& out)
{
    Run(nullptr, 0, out);
}

void Resampler::Clear()
{
    soxr_clear(soxr_.get());
}

} // namespace corvane::recording
