// The conversion front end against a bare loop that feeds libshine from memory, on the longest
// recording (300 seconds at 44,100 Hz). On one thread the front end should cost at most a few
// percent more; on 8 threads at most 0.2 x the bare loop, on 2 threads at most 0.6 x.
// BM_FrontEnd/KBPS/THREADS: THREADS 0 is one per core of the machine.
#include "WavFixture.h"
#include "conversion/ShineApi.h"
#include "conversion/WavToMp3.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 300;

struct Fixture {
    corvane::test::TempFolder folder;
    std::string wav = folder.File("wav.wav");
    std::string mp3 = folder.File("out.mp3");
    std::vector<std::int16_t> samples;

    Fixture()
    {
        // Speech-like enough: two tones and some noise, so the encoder has real work.
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 800.0);
        samples.resize(static_cast<std::size_t>(kRate) * kSeconds);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double v = 8000 * std::sin(2 * std::numbers::pi * 220 * t) +
                             4000 * std::sin(2 * std::numbers::pi * 1870 * t) + noise(random);
            samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
        }
        corvane::test::WriteWavFile(wav, {}, samples);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_FrontEnd(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const auto kbps = static_cast<std::int32_t>(state.range(0));
    const corvane::conversion::ConversionOptions options{
        .diagnostics = nullptr, .threads = static_cast<int>(state.range(1))};
    for (auto _ : state) {
        const corvane::conversion::ConversionResult result =
            corvane::conversion::ConvertWavToMp3(f.mp3, f.wav, kbps, options);
        if (result.code != corvane::conversion::kConversionDone) {
            state.SkipWithError("conversion failed");
            break;
        }
    }
    state.counters["mp3_bytes"] = static_cast<double>(std::filesystem::file_size(f.mp3));
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareLibrary(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const auto kbps = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        shine_config_t config{};
        config.wave.channels = PCM_MONO;
        config.wave.samplerate = kRate;
        shine_set_config_mpeg_defaults(&config.mpeg);
        config.mpeg.mode = MONO;
        config.mpeg.bitr = kbps;
        shine_t encoder = shine_initialise(&config);
        std::int16_t frame[2][1152] = {};
        std::int16_t* channels[2] = {frame[0], frame[1]};
        bytes = 0;
        for (std::size_t at = 0; at < f.samples.size(); at += 1152) {
            const std::size_t n = std::min<std::size_t>(1152, f.samples.size() - at);
            std::copy_n(f.samples.data() + at, n, frame[0]);
            std::fill(frame[0] + n, frame[0] + 1152, std::int16_t{0});
            int written = 0;
            unsigned char* data = shine_encode_buffer(encoder, channels, &written);
            benchmark::DoNotOptimize(data);
            bytes += static_cast<std::size_t>(written);
        }
        int written = 0;
        benchmark::DoNotOptimize(shine_flush(encoder, &written));
        bytes += static_cast<std::size_t>(written);
        shine_close(encoder);
    }
    state.counters["mp3_bytes"] = static_cast<double>(bytes);
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FrontEnd)
    ->ArgsProduct({{32, 128}, {1, 2, 4, 8, 0}})
    ->ArgNames({"kbps", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BareLibrary)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
