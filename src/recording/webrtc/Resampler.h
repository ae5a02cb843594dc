#pragma once

#include "system/Result.h"

#include <memory>
#include <span>
#include <vector>

struct soxr;

namespace corvane::recording {

// A streaming resampler of mono float samples (libsoxr, 16-bit quality). What comes out lines up
// with what went in, with no leading delay: output sample n stands for the time n / `to`. It lags
// behind the input by the filter's length until Flush hands on the rest.
//
// Threads: one thread at a time.
class Resampler {
public:
    static platform::Result<Resampler> Create(double from, double to);

    // Appends what `in` completes to `out`.
    void Push(std::span<const float> in, std::vector<float>& out);
    // The input has ended: appends the rest. Clear before the next input.
    void Flush(std::vector<float>& out);
    // Forgets all input: a new stream begins.
    void Clear();

private:
    struct Delete {
        void operator()(soxr* resampler) const;
    };

    explicit Resampler(soxr* resampler) : soxr_(resampler) {}
    void Run(const float* in, std::size_t count, std::vector<float>& out);

    std::unique_ptr<soxr, Delete> soxr_;
};

} // namespace corvane::recording
