// The live encoder against the conversion of the finished WAV file by corvane-convert: the same
// bytes, whatever the length, the bitrate and the moment of the stop; and the ways back to the
// conversion when the live encoder cannot deliver.
#include "ChildProcess.h"
#include "Mp3Decode.h"
#include "ScriptedCaptureDevice.h"
#include "TestFiles.h"
#include "recording/LiveMp3Writer.h"
#include "recording/Recorder.h"
#include "recording/RecordingConversion.h"
#include "recording/RecordingPaths.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>

namespace corvane::recording {
namespace {

namespace fs = std::filesystem;
using test::ScriptedCaptureDevice;
constexpr auto kWait = std::chrono::seconds(120);
constexpr platform::SystemTime kStop{2016, 5, 2, 17, 14, 5, 9, 0};

// Speech-like enough for the encoder to have real work: two tones and a slow swell.
void Fill(std::int64_t first, std::span<std::int16_t> samples)
{
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(first + static_cast<std::int64_t>(i)) / 44100;
        const double swell = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.3 * t);
        samples[i] = static_cast<std::int16_t>(
            std::lround(swell * (9000 * std::sin(2 * std::numbers::pi * 330 * t) +
                                 3000 * std::sin(2 * std::numbers::pi * 2150 * t))));
    }
}

struct Recorded {
    ConversionOutcome outcome;
    std::string wavCopy; // the finished WAV file, copied before it was deleted
};

// Records `seconds` of scripted sound (a fraction is the part that the stop hands back) with
// the live encoder at `bitrate`, and saves it as the Stop command does.
Recorded Record(const test::TempFolder& folder, double seconds, int bitrate,
                SoundSink* replaceLive = nullptr)
{
    ScriptedCaptureDevice::Script script;
    script.blocks = static_cast<int>(seconds);
    script.partialAtStop =
        2 * static_cast<std::uint32_t>(std::lround((seconds - script.blocks) * 44100));
    script.fill = Fill;
    ScriptedCaptureDevice device(script);
    StatusText status;
    Recorder recorder(device, status, [] {});
    recorder.SetLiveBacklogLimit(0); // the device is far faster than the encoder
    const std::string storage = folder.Prefix();
    auto live = LiveMp3Writer::Open(TemporaryMp3Path(storage), bitrate);
    EXPECT_TRUE(live) << (live ? "" : live.message());
    const std::string wav = TemporaryWavPath(storage);
    EXPECT_TRUE(recorder.BeginRecording(wav, replaceLive ? replaceLive : live.value().get()));
    EXPECT_TRUE(device.WaitUntilIdle(kWait));
    recorder.FinishRecording();
    Recorded result;
    result.wavCopy = folder.File("copy.wav");
    fs::copy_file(wav, result.wavCopy);
    result.outcome = SaveRecording(wav, live ? live.value().get() : nullptr,
                                   recorder.LiveSinkComplete(), kStop, storage, bitrate);
    return result;
}

TEST(LiveEncodingTest, LiveMp3IsTheConversionOfTheWavFile)
{
    for (const double seconds : {1.0, 2.5, 61.0, 300.0}) {
        for (const int bitrate : {32, 128, 192}) {
            SCOPED_TRACE(testing::Message() << seconds << " s at " << bitrate << " kbit/s");
            test::TempFolder folder;
            const Recorded recorded = Record(folder, seconds, bitrate);
            ASSERT_TRUE(recorded.outcome.converted) << recorded.outcome.diagnostics;
            EXPECT_TRUE(recorded.outcome.live);
            EXPECT_EQ(fs::path(recorded.outcome.mp3Path).filename(), "2016-05-17 14.05.09.mp3");
            EXPECT_FALSE(fs::exists(TemporaryWavPath(folder.Prefix())));
            EXPECT_FALSE(fs::exists(TemporaryMp3Path(folder.Prefix())));

            const std::string converted = folder.File("converted.mp3");
            ASSERT_EQ(test::RunProgram({CORVANE_CONVERT_PATH, recorded.wavCopy, converted,
                                        std::to_string(bitrate)},
                                       folder.File("convert.log"), std::chrono::seconds(120)),
                      0);
            const auto live = test::ReadBytes(recorded.outcome.mp3Path);
            ASSERT_FALSE(live.empty());
            ASSERT_TRUE(live == test::ReadBytes(converted));
            if (seconds == 2.5) {
                const test::DecodedMp3 decoded = test::DecodeMp3File(recorded.outcome.mp3Path);
                ASSERT_TRUE(decoded.ok) << decoded.error;
                // Three whole seconds in the file: the half second and silence after it.
                EXPECT_GE(decoded.samples.size(), 3u * 44100);
            }
        }
    }
}

// A live sink that fails midway (a stand-in sink that refuses its third second) leaves the
// live MP3 incomplete: Stop converts the WAV file instead, and nothing is lost.
TEST(LiveEncodingTest, FailedLiveSinkFallsBackToConversion)
{
    struct Failing final : SoundSink {
        bool Write(std::span<const std::byte>) override { return ++seconds < 3; }
        int seconds = 0;
    } failing;
    test::TempFolder folder;
    const Recorded recorded = Record(folder, 5.5, 128, &failing);
    ASSERT_TRUE(recorded.outcome.converted) << recorded.outcome.diagnostics;
    EXPECT_FALSE(recorded.outcome.live);
    EXPECT_FALSE(fs::exists(TemporaryMp3Path(folder.Prefix())));
    const test::DecodedMp3 decoded = test::DecodeMp3File(recorded.outcome.mp3Path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_GE(decoded.samples.size(), 6u * 44100);
    EXPECT_LT(decoded.samples.size(), 6u * 44100 + 3 * 1152);
}

TEST(LiveEncodingTest, BitrateTheEncoderRefusesOpensNoLiveFile)
{
    test::TempFolder folder;
    for (const int bitrate : {0, 33, 320}) {
        SCOPED_TRACE(bitrate);
        const auto live = LiveMp3Writer::Open(folder.File("live.part"), bitrate);
        ASSERT_FALSE(live);
        EXPECT_EQ(live.code(), platform::ErrorCode::Unsupported);
        EXPECT_FALSE(fs::exists(folder.File("live.part")));
    }
    const auto missing = LiveMp3Writer::Open(folder.File("no/live.part"), 128);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.code(), platform::ErrorCode::WriteFailed);
}

} // namespace
} // namespace corvane::recording
