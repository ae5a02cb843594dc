#include "SpeechFixture.h"

#include "ChildProcess.h"
#include "TestFiles.h"
#include "WavFixture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace corvane::test {
namespace {

void Run(const std::vector<std::string>& argv, const TempFolder& folder)
{
    const auto status = RunProgram(argv, folder.File("log.txt"), std::chrono::seconds(60),
                                   DesktopSessionVariables());
    if (!status || *status != 0) {
        throw std::runtime_error("could not make the sound fixture: " + argv[0] + " failed");
    }
}

std::vector<std::int16_t> ReadSamples(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    // sox writes a plain 44-byte header for 16-bit PCM.
    if (bytes.size() < 44 || std::string(bytes.begin() + 36, bytes.begin() + 40) != "data") {
        throw std::runtime_error("unexpected WAV layout in " + path);
    }
    return SamplesOf(bytes);
}

SpeechFixture Make()
{
    TempFolder folder;
    const std::string spoken = folder.File("spoken.wav");
    const std::string speech = folder.File("speech.wav");
    const std::string pink = folder.File("pink.wav");
    Run({CORVANE_ESPEAK_PATH, "-v", "en", "-s", "150", "-w", spoken,
         "The quick brown fox jumps over the lazy dog. Recording starts when someone speaks."},
        folder);
    Run({CORVANE_SOX_PATH, spoken, "-r", "44100", "-c", "1", "-b", "16", speech}, folder);
    // -R: the same noise on every run.
    Run({CORVANE_SOX_PATH, "-R", "-n", "-r", "44100", "-c", "1", "-b", "16", pink, "synth", "30",
         "pinknoise"},
        folder);
    SpeechFixture fixture;
    fixture.speech = ReadSamples(speech);
    fixture.pink = ReadSamples(pink);
    const auto loud = [](std::int16_t s) { return std::abs(static_cast<int>(s)) >= 328; };
    fixture.speechStart = static_cast<std::size_t>(
        std::find_if(fixture.speech.begin(), fixture.speech.end(), loud) - fixture.speech.begin());
    fixture.speechEnd =
        fixture.speech.size() - static_cast<std::size_t>(std::find_if(fixture.speech.rbegin(),
                                                                      fixture.speech.rend(), loud) -
                                                         fixture.speech.rbegin());
    return fixture;
}

// The mean of each `factor` samples.
std::vector<double> Decimate(std::span<const std::int16_t> samples, std::size_t factor)
{
    std::vector<double> out(samples.size() / factor);
    for (std::size_t i = 0; i < out.size(); ++i) {
        double sum = 0;
        for (std::size_t k = 0; k < factor; ++k) {
            sum += samples[i * factor + k];
        }
        out[i] = sum / static_cast<double>(factor);
    }
    return out;
}

// The dot product of `needle` with `haystack` from `lag` on, and the same normalised by both
// energies.
template <typename T>
Match Correlate(std::span<const T> haystack, std::span<const T> needle, std::ptrdiff_t lag)
{
    double dot = 0, energyH = 0, energyN = 0;
    for (std::size_t i = 0; i < needle.size(); ++i) {
        const std::ptrdiff_t at = lag + static_cast<std::ptrdiff_t>(i);
        const double h =
            at >= 0 && at < static_cast<std::ptrdiff_t>(haystack.size()) ? haystack[at] : 0.0;
        const double n = needle[i];
        dot += h * n;
        energyH += h * h;
        energyN += n * n;
    }
    return {lag, energyH > 0 && energyN > 0 ? dot / std::sqrt(energyH * energyN) : 0.0, dot};
}

// The lag in [first, last] with the largest dot product: the normalised correlation alone
// would favour near-silent stretches, where any shape matches as well as another.
template <typename T>
Match Best(std::span<const T> haystack, std::span<const T> needle, std::ptrdiff_t first,
           std::ptrdiff_t last)
{
    Match best{first, 0, -1e300};
    for (std::ptrdiff_t lag = first; lag <= last; ++lag) {
        const Match m = Correlate<T>(haystack, needle, lag);
        if (m.dot > best.dot) {
            best = m;
        }
    }
    return best;
}

} // namespace

const SpeechFixture& Fixture()
{
    static const SpeechFixture fixture = Make();
    return fixture;
}

std::vector<std::int16_t> PinkNoise(double rmsDbfs, std::size_t count)
{
    const auto& pink = Fixture().pink;
    const double gain = std::pow(10.0, (rmsDbfs - RmsDbfs(pink, 0, pink.size())) / 20);
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::int16_t>(std::lround(pink[i % pink.size()] * gain));
    }
    return out;
}

double RmsDbfs(std::span<const std::int16_t> samples, std::size_t from, std::size_t to)
{
    double energy = 0;
    for (std::size_t i = from; i < to; ++i) {
        energy += static_cast<double>(samples[i]) * samples[i];
    }
    return 10 * std::log10(energy / static_cast<double>(std::max<std::size_t>(to - from, 1)) /
                               (32768.0 * 32768.0) +
                           1e-30);
}

void MixInto(std::vector<std::int16_t>& into, std::span<const std::int16_t> part, std::size_t at)
{
    for (std::size_t i = 0; i < part.size() && at + i < into.size(); ++i) {
        into[at + i] = static_cast<std::int16_t>(
            std::clamp(into[at + i] + static_cast<int>(part[i]), -32768, 32767));
    }
}

Match FindByCorrelation(std::span<const std::int16_t> haystack,
                        std::span<const std::int16_t> needle)
{
    constexpr std::size_t kFactor = 32;
    constexpr auto kReach = static_cast<std::ptrdiff_t>(2 * kFactor);
    const std::vector<double> h = Decimate(haystack, kFactor);
    const std::vector<double> n = Decimate(needle, kFactor);
    const Match coarse = Best<double>(h, n, -static_cast<std::ptrdiff_t>(n.size()),
                                      static_cast<std::ptrdiff_t>(h.size()));
    const std::ptrdiff_t centre = coarse.lag * static_cast<std::ptrdiff_t>(kFactor);
    return Best<std::int16_t>(haystack, needle, centre - kReach, centre + kReach);
}

} // namespace corvane::test
