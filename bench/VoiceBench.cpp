// The CPU time that voice start and noise suppression cost per recorded second, on the thread
// that runs them (the recording's stage worker): the noise suppression alone (resampling to
// 48 kHz and back included; the target is at most 5 ms per second), the voice-activity detector
// alone (resampling to 16 kHz included), and the whole filter with both and its gate. The sound
// is speech-like with steady noise under it, handed on a second at a time as capture does.
#include "WavFixture.h"
#include "recording/webrtc/NoiseSuppressor.h"
#include "recording/webrtc/VoiceDetector.h"
#include "recording/webrtc/VoiceTakeFilter.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <vector>

namespace {

using namespace corvane;
constexpr std::size_t kSecond = 44100;
constexpr std::size_t kSeconds = 20;

const std::vector<std::int16_t>& Sound()
{
    static const std::vector<std::int16_t> sound = test::MakeSpeechLike(44100, kSeconds * kSecond);
    return sound;
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Discard final : recording::TakeOutput {
    void Take(std::span<const std::int16_t> samples) override
    {
        benchmark::DoNotOptimize(samples.data());
    }
};

// Runs `process(second)` over the sound a second at a time; reports CPU ms per recorded second.
template <typename Process, typename Begin>
void PerSecond(benchmark::State& state, Begin begin, Process process)
{
    const auto& sound = Sound();
    double cpuMs = 0;
    std::size_t seconds = 0;
    for (auto _ : state) {
        begin();
        const double start = ThreadCpuMs();
        for (std::size_t at = 0; at < sound.size(); at += kSecond) {
            process(std::span(sound).subspan(at, kSecond));
        }
        cpuMs += ThreadCpuMs() - start;
        seconds += kSeconds;
    }
    state.counters["cpu_ms_per_recorded_s"] = cpuMs / static_cast<double>(seconds);
}

void BM_NoiseSuppression(benchmark::State& state)
{
    auto suppressor = recording::NoiseSuppressor::Create();
    std::vector<std::int16_t> out;
    PerSecond(
        state, [&] { suppressor.value().Begin(); },
        [&](std::span<const std::int16_t> second) {
            out.clear();
            suppressor.value().Process(second, out);
            benchmark::DoNotOptimize(out.data());
        });
}
BENCHMARK(BM_NoiseSuppression)->Unit(benchmark::kMillisecond);

void BM_VoiceDetection(benchmark::State& state)
{
    auto detector = recording::VoiceDetector::Create();
    std::vector<bool> decisions;
    PerSecond(
        state, [&] { detector.value().Begin(); },
        [&](std::span<const std::int16_t> second) {
            decisions.clear();
            detector.value().Process(second, decisions);
        });
}
BENCHMARK(BM_VoiceDetection)->Unit(benchmark::kMillisecond);

void BM_VoiceStartWithLessNoise(benchmark::State& state)
{
    recording::TakeOptions options;
    options.startOnSpeech = true;
    options.reduceNoise = true;
    options.pauseAfterSeconds = recording::TakeOptions::kDefaultPauseSeconds;
    auto filter = recording::VoiceTakeFilter::Create(options);
    Discard take;
    PerSecond(
        state, [&] { filter.value()->Begin(); },
        [&](std::span<const std::int16_t> second) { filter.value()->Process(second, take); });
}
BENCHMARK(BM_VoiceStartWithLessNoise)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
