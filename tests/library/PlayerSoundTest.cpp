#include "TestSoundServer.h"
#include "ToneAnalysis.h"
#include "ToneMp3.h"
#include "library/PlayerEngine.h"
#include "sound/alsa/AlsaPlaybackDevice.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

// The player through ALSA's "default" device into a private sound server, heard on the null
// sink's monitor.

namespace corvane::library {
namespace {

using namespace std::chrono_literals;

std::vector<std::int16_t> ReadWavData(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    std::vector<std::int16_t> samples;
    // parec's header may announce more data than it wrote: take what is there.
    if (bytes.size() > 44) {
        samples.resize((bytes.size() - 44) / 2);
        std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    }
    return samples;
}

// The length, in 50 ms windows of the recording, of the stretch between the first and the last
// window that holds sound.
struct Heard {
    std::size_t firstLoud = 0;
    std::size_t lastLoud = 0;
    bool any = false;
};

Heard FindSound(const std::vector<std::int16_t>& samples, std::size_t window)
{
    Heard heard;
    for (std::size_t w = 0; (w + 1) * window <= samples.size(); ++w) {
        const std::span<const std::int16_t> part(samples.data() + w * window, window);
        if (test::MeasureTone(part, 44100.0, 1000.0).rms > 1000.0) {
            if (!heard.any)
                heard.firstLoud = w;
            heard.lastLoud = w;
            heard.any = true;
        }
    }
    return heard;
}

struct Errors {
    std::mutex mutex;
    std::vector<std::string> messages;
};

std::unique_ptr<PlayerEngine> MakeEngine(Errors& errors)
{
    PlayerEngine::Callbacks callbacks;
    callbacks.error = [&errors](const std::string& message) {
        std::lock_guard lock(errors.mutex);
        errors.messages.push_back(message);
    };
    return std::make_unique<PlayerEngine>(std::make_unique<platform::AlsaPlaybackDevice>(),
                                          std::move(callbacks));
}

TEST(PlayerSoundTest, PlaysAToneOnTheSinkAndStopSilencesIt)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const std::string mp3 = server.Root() + "/tone.mp3";
    ASSERT_TRUE(test::WriteMp3(mp3, test::MakeTone(1000.0, 44100, 176400)));

    Errors errors;
    auto engine = MakeEngine(errors);
    ASSERT_TRUE(engine->Open(mp3).ok());

    const std::string captured = server.Root() + "/monitor.wav";
    test::ChildProcess recorder = server.StartRecordingMonitor(captured);
    ASSERT_TRUE(recorder.IsStarted());

    engine->Play();
    // Wait (bounded) until about 1.5 s have been heard, then stop well before the end.
    for (int i = 0; i < 1000 && engine->Status().PositionMs() < 1500; ++i)
        std::this_thread::sleep_for(10ms);
    const std::int64_t heardMs = engine->Status().PositionMs();
    engine->Stop();
    std::this_thread::sleep_for(1000ms); // silence after the stop, on the recording too
    test::TestSoundServer::StopRecording(recorder);

    {
        std::lock_guard lock(errors.mutex);
        EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
    }
    EXPECT_GE(heardMs, 1500);
    EXPECT_EQ(engine->Status().state, PlayerState::Stopped);

    const std::vector<std::int16_t> samples = ReadWavData(captured);
    constexpr std::size_t kWindow = 2205;
    const Heard heard = FindSound(samples, kWindow);
    ASSERT_TRUE(heard.any) << "nothing on the monitor; log: " << server.LogPath();

    // The tone is there...
    const std::size_t begin = heard.firstLoud * kWindow;
    const std::size_t end = (heard.lastLoud + 1) * kWindow;
    const std::span<const std::int16_t> tone(samples.data() + begin, end - begin);
    const test::ToneMeasure measure = test::MeasureTone(tone, 44100.0, 1000.0);
    EXPECT_NEAR(measure.dominantHz, 1000.0, 10.0);
    // ...for about as long as it played before the stop, not the four seconds of the file...
    const double toneSeconds = static_cast<double>(end - begin) / 44100.0;
    EXPECT_GT(toneSeconds, 1.0);
    EXPECT_LT(toneSeconds, static_cast<double>(heardMs) / 1000.0 + 0.5);
    std::printf("heard %lld ms before the stop; tone on the monitor %.3f s\n",
                static_cast<long long>(heardMs), toneSeconds);
    // ...and silence follows it to the end of the recording.
    ASSERT_GT(samples.size(), end + 22050) << "the recording ends too soon after the tone";
    const std::span<const std::int16_t> after(samples.data() + end, samples.size() - end);
    EXPECT_LT(test::MeasureTone(after, 44100.0, 1000.0).rms, 100.0);

    engine->Close();
}

TEST(PlayerSoundTest, NoSoundServerIsReported)
{
    test::TestSoundServer server(false);
    const std::string mp3 = server.Root() + "/tone.mp3";
    ASSERT_TRUE(test::WriteMp3(mp3, test::MakeTone(1000.0, 44100, 22050)));
    Errors errors;
    auto engine = MakeEngine(errors);
    ASSERT_TRUE(engine->Open(mp3).ok());
    engine->Play();
    std::string message;
    for (int i = 0; i < 1000 && message.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        std::lock_guard lock(errors.mutex);
        if (!errors.messages.empty())
            message = errors.messages.front();
    }
    EXPECT_NE(message.find(mp3), std::string::npos) << message;
    EXPECT_NE(message.find("no sound output device"), std::string::npos) << message;
    for (int i = 0; i < 1000 && engine->Status().state == PlayerState::Playing; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(engine->Status().state, PlayerState::Stopped);
}

} // namespace
} // namespace corvane::library
