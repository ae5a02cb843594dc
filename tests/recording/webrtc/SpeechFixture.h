#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane::test {

// Sound for the voice tests, made by the test itself once per run: a sentence spoken by
// espeak-ng and resampled to 16-bit mono 44,100 Hz with sox, and pink noise made with sox.
// Throws std::runtime_error when a program fails.
struct SpeechFixture {
    std::vector<std::int16_t> speech;
    std::size_t speechStart = 0;    // the first sample of speech (reaching -40 dBFS)
    std::size_t speechEnd = 0;      // after the last
    std::vector<std::int16_t> pink; // 30 s, at about -10 dBFS
};
const SpeechFixture& Fixture();

// `count` samples of the fixture's pink noise scaled to an RMS of `rmsDbfs`.
std::vector<std::int16_t> PinkNoise(double rmsDbfs, std::size_t count);
// RMS of samples[from, to) in dBFS.
double RmsDbfs(std::span<const std::int16_t> samples, std::size_t from, std::size_t to);
// Adds `part` into `into` from `at` on (clipping at full scale).
void MixInto(std::vector<std::int16_t>& into, std::span<const std::int16_t> part, std::size_t at);

// Where `needle` sits in `haystack`: the lag of the largest cross-correlation (found on a
// decimated copy and refined at the full rate), and the normalised correlation there (1: the
// same shape).
struct Match {
    std::ptrdiff_t lag = 0;
    double correlation = 0;
    double dot = 0;
};
Match FindByCorrelation(std::span<const std::int16_t> haystack,
                        std::span<const std::int16_t> needle);

} // namespace corvane::test
