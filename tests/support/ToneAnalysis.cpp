#include "ToneAnalysis.h"

#include <cmath>
#include <numbers>

namespace corvane::test {

double GoertzelPower(std::span<const std::int16_t> samples, double sampleRate, double frequencyHz)
{
    if (samples.empty()) {
        return 0.0;
    }
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequencyHz / sampleRate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (const std::int16_t sample : samples) {
        const double current = sample / 32768.0 + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious -
                         coefficient * previous * beforePrevious;
    const double n = static_cast<double>(samples.size());
    return power / (n * n);
}

ToneMeasure MeasureTone(std::span<const std::int16_t> samples, double sampleRate, double targetHz)
{
    ToneMeasure measure;
    if (samples.empty()) {
        return measure;
    }
    double sumSquares = 0.0;
    for (const std::int16_t sample : samples) {
        sumSquares += static_cast<double>(sample) * sample;
    }
    measure.rms = std::sqrt(sumSquares / static_cast<double>(samples.size()));
    double best = -1.0;
    for (int hz = 50; hz <= 5000; hz += 10) {
        const double power = GoertzelPower(samples, sampleRate, hz);
        if (power > best) {
            best = power;
            measure.dominantHz = hz;
        }
    }
    measure.powerAtTarget = GoertzelPower(samples, sampleRate, targetHz);
    return measure;
}

} // namespace corvane::test
