#pragma once

#include <cstdint>
#include <span>

namespace corvane::test {

// Measures of a block of 16-bit mono samples, for checking that recorded or decoded sound
// holds the tone that a test played.
struct ToneMeasure {
    double rms = 0.0;           // root mean square, in sample units
    double dominantHz = 0.0;    // the strongest of the probed frequencies
    double powerAtTarget = 0.0; // Goertzel power at the target frequency, normalised by length
};

// Goertzel power of `frequencyHz` in the samples, normalised so that a full-scale sine gives
// about 0.25 regardless of the number of samples.
double GoertzelPower(std::span<const std::int16_t> samples, double sampleRate, double frequencyHz);

// Probes 50 Hz to 5000 Hz in steps of 10 Hz and reports the strongest, plus the level.
ToneMeasure MeasureTone(std::span<const std::int16_t> samples, double sampleRate, double targetHz);

} // namespace corvane::test
