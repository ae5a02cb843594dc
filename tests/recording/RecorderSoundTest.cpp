#include "TestSoundServer.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"
#include "sound/alsa/AlsaCaptureDevice.h"
#include "recording/Recorder.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace corvane::recording {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kSecond = Recorder::kBlockBytes;

// Polls (bounded) until `done` holds.
template <typename Done> bool WaitUntil(Done done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Polls the count (bounded) until it reaches `seconds`; notes when each second arrived.
bool WaitForSeconds(const Recorder& recorder, std::int32_t seconds,
                    std::vector<Clock::time_point>& arrivals)
{
    return WaitUntil([&] {
        const std::int32_t now = recorder.SecondsRecorded();
        while (static_cast<std::int32_t>(arrivals.size()) < now) {
            arrivals.push_back(Clock::now());
        }
        return now >= seconds;
    });
}

// About three seconds of a 1000 Hz tone, played into the private server, recorded through ALSA.
TEST(RecorderSoundTest, RecordsToneFromDefaultInputInRealTime)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    test::TempFolder folder;
    const std::string tone = folder.File("tone.wav");
    ASSERT_TRUE(test::WriteToneWav(tone, 1000.0, 10.0, 0.5));
    test::ChildProcess player = server.StartPlaying(tone);
    ASSERT_TRUE(player.IsStarted());

    platform::AlsaCaptureDevice device;
    StatusText status;
    Recorder recorder(device, status, [] {});
    const std::string wav = folder.File("wav.wav");
    const auto started = Clock::now();
    ASSERT_TRUE(recorder.BeginRecording(wav))
        << recorder.FileError().value_or(platform::Error{}).message;
    ASSERT_EQ(recorder.CaptureResult(), Recorder::kCaptureRunning)
        << recorder.CaptureError().value_or(platform::Error{}).message;
    std::vector<Clock::time_point> arrivals;
    ASSERT_TRUE(WaitForSeconds(recorder, 3, arrivals));
    EXPECT_EQ(status.Get(), u"3");
    // The tone is played at half of full scale: -6.02 dBFS.
    const InputLevel level = recorder.Level();
    std::printf("level %.2f dBFS\n", level.peakDbfs);
    EXPECT_NEAR(level.peakDbfs, -6.02, 0.5);
    EXPECT_FALSE(level.noSoundArriving);
    EXPECT_FALSE(level.silentThroughout);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::int32_t seconds = recorder.FinishRecording();

    auto previous = started;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        std::printf("second %zu after %.3f s\n", i + 1,
                    std::chrono::duration<double>(arrivals[i] - previous).count());
        previous = arrivals[i];
    }
    // Sanity bound on the pace: three seconds of sound do not arrive in much less.
    EXPECT_GE(arrivals[2] - started, std::chrono::seconds(2));
    // Three whole seconds plus the partly filled one that stopping handed back.
    EXPECT_GE(seconds, 4);
    EXPECT_LE(seconds, 5);
    const auto bytes = test::ReadBytes(wav);
    ASSERT_EQ(bytes.size(), 44u + static_cast<std::size_t>(seconds) * kSecond);
    EXPECT_EQ(test::U32At(bytes, 40), static_cast<std::uint32_t>(seconds) * kSecond);
    EXPECT_EQ(test::U32At(bytes, 4), static_cast<std::uint32_t>(seconds) * kSecond + 36);

    // The second second holds the tone (the first may begin before the player).
    const auto middle = test::SamplesOf(bytes, 44100, 44100);
    const test::ToneMeasure measure = test::MeasureTone(middle, 44100.0, 1000.0);
    std::printf("dominant %.1f Hz, rms %.0f\n", measure.dominantHz, measure.rms);
    EXPECT_NEAR(measure.dominantHz, 1000.0, 10.0);
    EXPECT_NEAR(measure.rms, 0.5 * 32767.0 / std::sqrt(2.0), 3000.0);
    // The last second ends in silence where the handed-back block was not filled.
    const auto tail =
        test::SamplesOf(bytes, static_cast<std::size_t>(seconds) * 44100 - 4410, 4410);
    EXPECT_EQ(test::MeasureTone(tail, 44100.0, 1000.0).rms, 0.0);
}

// Nothing playing into the null sink: the meter says no sound is arriving, and a tone started
// later clears it. Meanwhile the disk stalls for three seconds on the first write: capture
// goes on (the one-second device buffer would overrun if it waited), and the file gets every
// second.
TEST(RecorderSoundTest, DeadInputIsToldAndStalledDiskLosesNothing)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    test::TempFolder folder;
    const std::string tone = folder.File("tone.wav");
    ASSERT_TRUE(test::WriteToneWav(tone, 1000.0, 10.0, 0.5));

    std::atomic<int> writes = 0;
    std::atomic<std::int32_t> countedDuringStall = -1;
    platform::AlsaCaptureDevice device;
    StatusText status;
    Recorder* self = nullptr;
    WavFileCalls calls;
    calls.write = [&](int fd, const void* data, std::size_t size) {
        if (++writes == 1) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            countedDuringStall = self->SecondsRecorded();
        }
        return ::write(fd, data, size);
    };
    Recorder recorder(
        device, status, [] {}, calls);
    self = &recorder;
    const std::string wav = folder.File("wav.wav");
    ASSERT_TRUE(recorder.BeginRecording(wav));
    ASSERT_EQ(recorder.CaptureResult(), Recorder::kCaptureRunning)
        << recorder.CaptureError().value_or(platform::Error{}).message;
    EXPECT_TRUE(WaitUntil([&] { return recorder.Level().noSoundArriving; }));
    EXPECT_TRUE(recorder.Level().silentThroughout);
    test::ChildProcess player = server.StartPlaying(tone);
    ASSERT_TRUE(player.IsStarted());
    EXPECT_TRUE(WaitUntil([&] { return !recorder.Level().noSoundArriving; }));
    EXPECT_FALSE(recorder.Level().silentThroughout);
    std::vector<Clock::time_point> arrivals;
    ASSERT_TRUE(WaitForSeconds(recorder, 5, arrivals));
    const std::int32_t seconds = recorder.FinishRecording();

    EXPECT_FALSE(recorder.CaptureError());
    std::printf("seconds counted while the disk stalled: %d\n", countedDuringStall.load());
    EXPECT_GE(countedDuringStall.load(), 2);
    const auto bytes = test::ReadBytes(wav);
    ASSERT_EQ(bytes.size(), 44u + static_cast<std::size_t>(seconds) * kSecond);
    // The last whole second holds the tone.
    const auto last = test::SamplesOf(bytes, static_cast<std::size_t>(seconds - 2) * 44100, 44100);
    EXPECT_NEAR(test::MeasureTone(last, 44100.0, 1000.0).dominantHz, 1000.0, 10.0);
}

TEST(RecorderSoundTest, NoSoundServerGivesCodeOneMessageAndEmptyWav)
{
    test::TestSoundServer server(false);
    test::TempFolder folder;
    platform::AlsaCaptureDevice device;
    StatusText status;
    Recorder recorder(device, status, [] {});
    const std::string wav = folder.File("wav.wav");
    ASSERT_TRUE(recorder.BeginRecording(wav));
    EXPECT_EQ(recorder.CaptureResult(), Recorder::kOpenFailed);
    ASSERT_TRUE(recorder.CaptureError());
    const std::string message = recorder.CaptureError()->message;
    std::printf("message: %s\n", message.c_str());
    EXPECT_TRUE(message.find("Connection refused") != std::string::npos ||
                message.find("No such file or directory") != std::string::npos)
        << message;
    EXPECT_EQ(recorder.FinishRecording(), 0);
    const auto bytes = test::ReadBytes(wav);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(test::U32At(bytes, 4), 36u);
    EXPECT_EQ(test::U32At(bytes, 40), 0u);
}

// The sound server dies mid-recording: the seconds already captured stay in the file, the
// header matches it, and the reason is there for the window.
TEST(RecorderSoundTest, ServerDyingMidwayKeepsSecondsAndTellsWhy)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    test::TempFolder folder;
    platform::AlsaCaptureDevice device;
    StatusText status;
    Recorder recorder(device, status, [] {});
    const std::string wav = folder.File("wav.wav");
    ASSERT_TRUE(recorder.BeginRecording(wav));
    std::vector<Clock::time_point> arrivals;
    ASSERT_TRUE(WaitForSeconds(recorder, 1, arrivals));
    server.Kill();
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!recorder.CaptureError() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::int32_t seconds = recorder.FinishRecording();
    ASSERT_TRUE(recorder.CaptureError());
    std::printf("message: %s\n", recorder.CaptureError()->message.c_str());
    EXPECT_EQ(recorder.CaptureError()->code, platform::ErrorCode::DeviceFailed);
    EXPECT_GE(seconds, 1);
    const auto bytes = test::ReadBytes(wav);
    EXPECT_EQ(bytes.size(), 44u + static_cast<std::size_t>(seconds) * kSecond);
    EXPECT_EQ(test::U32At(bytes, 40), static_cast<std::uint32_t>(seconds) * kSecond);
}

} // namespace
} // namespace corvane::recording
