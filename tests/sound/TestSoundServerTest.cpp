#include "TestSoundServer.h"

#include "ToneAnalysis.h"
#include "WavFixture.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace corvane::test {
namespace {

// The private server must carry a tone from paplay to the sink's monitor, and come back after a
// crash: the capture and playback tests stand on both.
TEST(TestSoundServerTest, CarriesToneToMonitorAndSurvivesRestart)
{
    TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const std::string tone = server.Root() + "/tone.wav";
    ASSERT_TRUE(WriteToneWav(tone, 1000.0, 1.5, 0.5));

    for (int round = 0; round < 2; ++round) {
        const std::string captured = server.Root() + "/monitor" + std::to_string(round) + ".wav";
        ChildProcess recorder = server.StartRecordingMonitor(captured);
        ASSERT_TRUE(recorder.IsStarted());
        EXPECT_TRUE(server.Play(tone, std::chrono::seconds(20)));
        TestSoundServer::StopRecording(recorder);

        const std::vector<std::int16_t> samples = SamplesOf(ReadBytes(captured));
        ASSERT_GT(samples.size(), 22050u) << "log: " << server.LogPath();
        const ToneMeasure measure = MeasureTone(samples, 44100.0, 1000.0);
        EXPECT_NEAR(measure.dominantHz, 1000.0, 20.0);
        EXPECT_GT(measure.rms, 1000.0);

        server.Kill();
        EXPECT_FALSE(server.IsRunning());
        ASSERT_TRUE(server.Start()) << server.Error();
    }
}

} // namespace
} // namespace corvane::test
