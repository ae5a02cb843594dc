#include "ScriptedRecording.h"

#include "ScriptedCaptureDevice.h"
#include "markers/MarkerJournal.h"
#include "recording/LiveMp3Writer.h"
#include "recording/Recorder.h"
#include "recording/RecordingPaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::test {
namespace {

// A voice-like sound for the encoder to work on: a low tone with two overtones that swells twice
// a second, and a high one that comes and goes. The phase of each sine is reduced in whole
// numbers first, so both systems' sine functions see small arguments and give the same samples.
double Wave(std::int64_t index, std::int64_t tenthsOfHertz)
{
    constexpr std::int64_t kPeriod = 441000; // samples in ten seconds
    return std::sin(2 * std::numbers::pi * static_cast<double>(index * tenthsOfHertz % kPeriod) /
                    static_cast<double>(kPeriod));
}

std::int16_t SampleAt(std::int64_t index)
{
    const double voice = 0.6 + 0.4 * Wave(index, 20);
    const double hiss = std::max(0.0, Wave(index, 7));
    const double value =
        voice * (7000 * Wave(index, 1800) + 2500 * Wave(index, 5400) + 900 * Wave(index, 12600)) +
        hiss * 1500 * Wave(index, 33000);
    return static_cast<std::int16_t>(std::lround(value));
}

} // namespace

ScriptedResult RecordScripted(const std::string& storageFolder, const ScriptedTake& take,
                              const recording::SaveHook& hook)
{
    ScriptedCaptureDevice::Script script;
    script.blocks = static_cast<int>(take.seconds);
    script.partialAtStop =
        2 * static_cast<std::uint32_t>(std::lround((take.seconds - script.blocks) * 44100));
    script.fill = [](std::int64_t first, std::span<std::int16_t> samples) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = SampleAt(first + static_cast<std::int64_t>(i));
        }
    };
    ScriptedCaptureDevice device(script);
    recording::StatusText status;
    recording::Recorder recorder(device, status, [] {});
    recorder.SetLiveBacklogLimit(0); // the device is far faster than the encoder
    std::unique_ptr<recording::LiveMp3Writer> live;
    if (take.live) {
        auto opened =
            recording::LiveMp3Writer::Open(recording::TemporaryMp3Path(storageFolder), take.kbps);
        if (!opened) {
            return {};
        }
        live = std::move(opened.value());
    }
    const std::string wav = recording::TemporaryWavPath(storageFolder);
    markers::MarkerJournal journal(recording::MarkerJournalPath(storageFolder));
    if (!journal.Begin() || (take.marked && (!journal.Append(1900) || !journal.Append(800)))) {
        return {};
    }
    ScriptedResult result;
    result.ok =
        recorder.BeginRecording(wav, live.get()) && device.WaitUntilIdle(std::chrono::seconds(60));
    recorder.FinishRecording();
    result.outcome = recording::SaveRecording(wav, live.get(), recorder.LiveSinkComplete(),
                                              kScriptedStop, storageFolder, take.kbps, hook);
    return result;
}

} // namespace corvane::test
