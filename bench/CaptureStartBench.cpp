// How soon capture begins after the Start command, and what a source waking from suspend
// delivers in its first second, for the ALSA and the libpulse backends, on a private sound
// server (never the user's own).
//
//   corvane_capture_bench [--benchmark_repetitions=N]
//
// StartToFirstSample: Open, Prepare, AddBuffer and Start with a block of 10 ms, timed to the
// hand-back of that block; `first_sample_ms` is that time less the 10 ms of sound the block
// holds: when the first captured sample was taken, after the command.
// WakingSource: a sine source that the server has suspended for idleness; one second captured
// from it; `silent_ms` is how long it delivers silence before the tone, `level_first_100ms` and
// `level_rest` the RMS of the start and of the rest, in sample units.
#include "CaptureListener.h"
#include "TestSoundServer.h"
#include "sound/alsa/AlsaCaptureDevice.h"
#include "sound/pulse/PulseCaptureDevice.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace corvane;
using namespace std::chrono_literals;

template <typename Device> void StartToFirstSample(benchmark::State& state)
{
    test::TestSoundServer server;
    if (!server.IsRunning()) {
        state.SkipWithError(server.Error().c_str());
        return;
    }
    constexpr std::uint32_t kBlockBytes = 882; // 10 ms
    double total = 0;
    for (auto _ : state) {
        Device device;
        test::CaptureListener listener(kBlockBytes);
        {
            std::lock_guard lock(listener.mutex);
            listener.requeue = false;
        }
        const auto start = std::chrono::steady_clock::now();
        if (const platform::Result<> begun = listener.Begin(device); !begun) {
            state.SkipWithError(begun.message().c_str());
            return;
        }
        if (!listener.WaitForData(1, 5s)) {
            state.SkipWithError("no sound arrived");
            return;
        }
        std::chrono::steady_clock::time_point arrival;
        {
            std::lock_guard lock(listener.mutex);
            for (const auto& message : listener.Log()) {
                if (message.message == platform::CaptureMessage::Data) {
                    arrival = message.arrival;
                    break;
                }
            }
        }
        const double seconds = std::chrono::duration<double>(arrival - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        (void)device.Stop();
        (void)device.Close();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["first_block_ms"] = 1000.0 * total / iterations;
    state.counters["first_sample_ms"] = 1000.0 * total / iterations - 10.0;
}

template <typename Device> void WakingSource(benchmark::State& state)
{
    test::TestSoundServer server;
    if (!server.IsRunning() ||
        !server.LoadModule("module-sine-source",
                           {"source_name=waking_mic", "frequency=440", "rate=44100"}) ||
        !server.LoadModule("module-suspend-on-idle", {"timeout=1"}) ||
        !server.Pactl({"set-default-source", "waking_mic"})) {
        state.SkipWithError("cannot set up the waking source");
        return;
    }
    double silentMs = 0, first = 0, rest = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(2500ms); // idle past the timeout: suspended
        const std::optional<std::string> sources = server.PactlOutput({"list", "short", "sources"});
        if (!sources || sources->find("waking_mic") == std::string::npos ||
            sources->find("SUSPENDED") == std::string::npos) {
            state.SkipWithError("the source was not suspended");
            return;
        }
        Device device;
        test::CaptureListener listener;
        if (const platform::Result<> begun = listener.Begin(device); !begun) {
            state.SkipWithError(begun.message().c_str());
            return;
        }
        if (!listener.WaitForData(1, 5s)) {
            state.SkipWithError("no sound arrived");
            return;
        }
        (void)device.Stop();
        (void)device.Close();
        std::lock_guard lock(listener.mutex);
        const std::vector<std::int16_t>& sound = listener.Sound();
        std::size_t silent = 0;
        while (silent < sound.size() && std::abs(sound[silent]) < 100) {
            ++silent;
        }
        auto rms = [&](std::size_t from, std::size_t to) {
            double sum = 0;
            for (std::size_t i = from; i < to && i < sound.size(); ++i) {
                sum += static_cast<double>(sound[i]) * sound[i];
            }
            return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
        };
        silentMs += 1000.0 * static_cast<double>(silent) / 44100.0;
        first += rms(0, 4410);
        rest += rms(4410, sound.size());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["silent_ms"] = silentMs / iterations;
    state.counters["level_first_100ms"] = first / iterations;
    state.counters["level_rest"] = rest / iterations;
}

BENCHMARK(StartToFirstSample<platform::AlsaCaptureDevice>)
    ->Name("StartToFirstSample/Alsa")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(StartToFirstSample<platform::PulseCaptureDevice>)
    ->Name("StartToFirstSample/Pulse")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(WakingSource<platform::AlsaCaptureDevice>)
    ->Name("WakingSource/Alsa")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(WakingSource<platform::PulseCaptureDevice>)
    ->Name("WakingSource/Pulse")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
