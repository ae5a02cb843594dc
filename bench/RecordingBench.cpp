// The end of a recording and the cost of recording, over the scripted capture device:
//  - Stop of a 300-second recording, from the command to the MP3 file named and synced, with the
//    live encoder (the sinks caught up, as they are in real time) and with the conversion of the
//    WAV file that it replaces;
//  - a half-hour and a three-hour take: recorded faster than real time with memory flat, and its
//  Stop;
//  - the CPU time that recording costs per recorded second with the WAV writer, the live encoder
//    and the level meter (the scripted device copies a prepared tone, so its own cost is small).
//  - the same over real capture: ten seconds of a tone from a private PulseAudio server with a
//    null sink (started by the benchmark itself), through the libpulse device and through ALSA,
//    so the device's own thread and the sound server's client library are counted too.
// The storage folder is a temporary folder of the test support (under $TMPDIR, default /tmp).
#include "ScriptedCaptureDevice.h"
#include "TestFiles.h"
#include "TestSoundServer.h"
#include "WavFixture.h"
#include "recording/LiveMp3Writer.h"
#include "recording/Recorder.h"
#include "recording/RecordingConversion.h"
#include "recording/RecordingPaths.h"
#include "sound/alsa/AlsaCaptureDevice.h"
#include "sound/pulse/PulseCaptureDevice.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace corvane;
using test::ScriptedCaptureDevice;
constexpr int kSeconds = 300;
constexpr platform::SystemTime kStop{2016, 5, 2, 17, 14, 5, 9, 0};

// Speech-like enough for the encoder: two tones, a slow swell, one minute long, repeated.
const std::vector<std::int16_t>& Tone()
{
    static const std::vector<std::int16_t> tone = [] {
        std::vector<std::int16_t> samples(60 * 44100);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / 44100;
            const double swell = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.3 * t);
            samples[i] = static_cast<std::int16_t>(
                std::lround(swell * (9000 * std::sin(2 * std::numbers::pi * 330 * t) +
                                     3000 * std::sin(2 * std::numbers::pi * 2150 * t))));
        }
        return samples;
    }();
    return tone;
}

void FillTone(std::int64_t first, std::span<std::int16_t> samples)
{
    const auto& tone = Tone();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] =
            tone[static_cast<std::size_t>(first + static_cast<std::int64_t>(i)) % tone.size()];
    }
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One recording of `seconds` and a half; returns when every second is captured and the sinks
// have caught up, as they have in real time when the user clicks Stop.
struct Session {
    ScriptedCaptureDevice device;
    recording::StatusText status;
    recording::Recorder recorder{device, status, [] {}};
    std::unique_ptr<recording::LiveMp3Writer> live;
    test::TempFolder temp;
    std::string folder = temp.Prefix();

    // `limit`: the recording's time limit (the default's 300 seconds unless given).
    Session(int seconds, bool withLive, std::chrono::microseconds pace = {},
            std::int32_t limit = recording::Recorder::kDefaultLimitSeconds)
        : device([&] {
              ScriptedCaptureDevice::Script script;
              script.blocks = seconds;
              script.partialAtStop = 44100;
              script.fill = FillTone;
              script.interval = pace;
              return script;
          }())
    {
        recorder.SetLiveBacklogLimit(0);
        recorder.SetTimeLimit(limit);
        if (withLive) {
            live = std::move(
                recording::LiveMp3Writer::Open(recording::TemporaryMp3Path(folder), 128).value());
        }
        recorder.BeginRecording(recording::TemporaryWavPath(folder), live.get());
        device.WaitUntilIdle(std::chrono::minutes(15));
        for (int i = 0; i < 30000 && recorder.SinkBacklog() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // What Stop does after the window's own steps: finish, then name (or convert).
    recording::ConversionOutcome Stop(const recording::SaveHook& hook = {})
    {
        recorder.FinishRecording();
        return recording::SaveRecording(recording::TemporaryWavPath(folder), live.get(),
                                        recorder.LiveSinkComplete(), kStop, folder, 128, hook);
    }
};

// The time is the whole Stop (the WAV file deleted too); to_renamed_ms is the part from the
// command to the MP3 file named and its folder synced.
void BM_StopOf300Seconds(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const bool withLive = state.range(0) != 0;
    double toRenamed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session session(kSeconds, withLive);
        state.ResumeTiming();
        const auto start = Clock::now();
        const recording::ConversionOutcome outcome = session.Stop([&](recording::SaveStep step) {
            if (step == recording::SaveStep::Mp3Renamed) {
                toRenamed +=
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        });
        state.PauseTiming();
        if (!outcome.converted || outcome.live != withLive) {
            state.SkipWithError("the recording was not saved the expected way");
        }
        state.ResumeTiming();
    }
    state.counters["to_renamed_ms"] = toRenamed / static_cast<double>(state.iterations());
    state.SetLabel(withLive ? "live MP3 named" : "WAV converted");
}
BENCHMARK(BM_StopOf300Seconds)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// A long take costs nothing extra: half an hour and three hours of the scripted device with the
// live encoder.
// Counters: how many times faster than real time it was recorded, how much the process's peak
// memory grew over the whole take (the buffers are the same as for a short one), and how long its
// Stop took to the MP3 file named, beside BM_StopOf300Seconds' for a short one.
void BM_LongTake(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = static_cast<int>(state.range(0));
    Tone();
    for (auto _ : state) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = Clock::now();
        // Paced (10 ms a second, 100 times real time) so that the sinks keep up as they do in
        // real time; a device faster than the encoder piles the take up in its queue (whose
        // buffers the worker keeps until the end), which real time never does.
        Session session(seconds, true, std::chrono::microseconds(10000), seconds);
        const double recorded = std::chrono::duration<double>(Clock::now() - start).count();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const auto backlog = static_cast<double>(session.recorder.SinkBacklog());
        const auto stopStart = Clock::now();
        double toRenamed = 0;
        const recording::ConversionOutcome outcome = session.Stop([&](recording::SaveStep step) {
            if (step == recording::SaveStep::Mp3Renamed) {
                toRenamed =
                    std::chrono::duration<double, std::milli>(Clock::now() - stopStart).count();
            }
        });
        const double stopMs =
            std::chrono::duration<double, std::milli>(Clock::now() - stopStart).count();
        state.counters["to_renamed_ms"] = toRenamed;
        state.counters["backlog_at_stop_s"] = backlog;
        if (!outcome.converted || !outcome.live) {
            state.SkipWithError("the recording was not saved from the live MP3 file");
        }
        state.counters["times_real_time"] = seconds / recorded;
        state.counters["peak_memory_growth_mb"] =
            static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024;
        state.counters["stop_ms"] = stopMs;
    }
}
// Half an hour beside the three hours, each best run alone (--benchmark_filter=BM_LongTake/1800),
// since the memory counter is the growth of the process's peak.
BENCHMARK(BM_LongTake)
    ->Arg(30 * 60)
    ->Arg(3 * 60 * 60)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// CPU time per recorded second: the capture thread's hand-on, the WAV writer with its syncs,
// the live encoder and the meter. The device is paced (2 ms a second, 500 times real time) so
// that the sinks keep up as in real time.
void BM_CpuPerRecordedSecond(benchmark::State& state)
{
    Tone();
    double perSecond = 0;
    for (auto _ : state) {
        const double before = CpuSeconds();
        Session session(kSeconds, true, std::chrono::microseconds(2000));
        session.Stop();
        perSecond = (CpuSeconds() - before) / (kSeconds + 1);
    }
    state.counters["cpu_ms_per_recorded_s"] = perSecond * 1000;
}
BENCHMARK(BM_CpuPerRecordedSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CpuPerRecordedSecondOnSoundServer(benchmark::State& state)
{
    test::TestSoundServer server;
    if (!server.IsRunning()) {
        state.SkipWithError(("no private sound server: " + server.Error()).c_str());
        return;
    }
    const test::TempFolder temp;
    const std::string folder = temp.Prefix();
    test::WriteToneWav(folder + "tone.wav", 440.0, 30.0, 0.5);
    test::ChildProcess player = server.StartPlaying(folder + "tone.wav");
    const bool withLive = state.range(0) != 0;
    const bool pulse = state.range(1) != 0;
    double steady = 0; // per second, from the first second to the eleventh
    double whole = 0;  // per second, from Start to the MP3 file named
    for (auto _ : state) {
        std::unique_ptr<platform::CaptureDevice> device;
        if (pulse) {
            device = std::make_unique<platform::PulseCaptureDevice>();
        } else {
            device = std::make_unique<platform::AlsaCaptureDevice>();
        }
        recording::StatusText status;
        recording::Recorder recorder(*device, status, [] {});
        std::unique_ptr<recording::LiveMp3Writer> live;
        if (withLive) {
            live = std::move(
                recording::LiveMp3Writer::Open(recording::TemporaryMp3Path(folder), 128).value());
        }
        const double before = CpuSeconds();
        recorder.BeginRecording(recording::TemporaryWavPath(folder), live.get());
        double first = 0;
        for (int i = 0; i < 2000 && recorder.SecondsRecorded() < 11; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            benchmark::DoNotOptimize(recorder.Level()); // the window reads it ten times a second
            if (first == 0 && recorder.SecondsRecorded() >= 1) {
                first = CpuSeconds();
            }
        }
        const double last = CpuSeconds();
        const std::int32_t seconds = recorder.FinishRecording();
        if (withLive) {
            recording::SaveRecording(recording::TemporaryWavPath(folder), live.get(),
                                     recorder.LiveSinkComplete(), kStop, folder, 128);
        }
        steady = (last - first) / 10;
        whole = (CpuSeconds() - before) / std::max(seconds, 1);
    }
    state.counters["cpu_ms_per_recorded_s"] = steady * 1000;
    state.counters["with_start_and_stop_ms_per_s"] = whole * 1000;
    state.SetLabel(std::string(pulse ? "libpulse: " : "ALSA: ") +
                   (withLive ? "WAV, live encoder, meter" : "WAV and meter only"));
}
BENCHMARK(BM_CpuPerRecordedSecondOnSoundServer)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
