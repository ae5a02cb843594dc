#include "sound/pulse/PulseCaptureDevice.h"

#include "CaptureListener.h"
#include "TestSoundServer.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <span>

namespace corvane::platform {
namespace {

using namespace std::chrono_literals;
using test::CaptureListener;

// Captures `seconds` whole blocks from `source` ("" for the default) and returns the sound of
// the last one, so that a tone that started with the capture is fully in it.
std::vector<std::int16_t> CaptureLastSecond(const std::string& source, std::size_t seconds)
{
    PulseCaptureDevice device(source);
    CaptureListener listener;
    if (const Result<> begun = listener.Begin(device); !begun) {
        ADD_FAILURE() << begun.message();
        return {};
    }
    EXPECT_TRUE(listener.WaitForData(seconds, 20s));
    {
        std::lock_guard lock(listener.mutex);
        listener.requeue = false;
    }
    EXPECT_TRUE(device.Stop());
    EXPECT_TRUE(device.Close());
    std::lock_guard lock(listener.mutex);
    const std::vector<std::int16_t>& sound = listener.Sound();
    if (sound.size() < seconds * 44100) {
        ADD_FAILURE() << "only " << sound.size() << " samples";
        return {};
    }
    return {sound.begin() + static_cast<std::ptrdiff_t>((seconds - 1) * 44100),
            sound.begin() + static_cast<std::ptrdiff_t>(seconds * 44100)};
}

// Two outputs each playing a tone of its own: recording one output's monitor records its tone
// and not the other's; the default input records the default's.
TEST(PulseCaptureDeviceTest, RecordsTheChosenSourceOnly)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    ASSERT_TRUE(server.LoadNullSink("tone_a", "Tone A Output"));
    ASSERT_TRUE(server.LoadNullSink("tone_b", "Tone B Output"));
    ASSERT_TRUE(server.Pactl({"set-default-source", "tone_b.monitor"}));
    const std::string toneA = server.Root() + "/a.wav";
    const std::string toneB = server.Root() + "/b.wav";
    ASSERT_TRUE(test::WriteToneWav(toneA, 600.0, 30.0, 0.5));
    ASSERT_TRUE(test::WriteToneWav(toneB, 1500.0, 30.0, 0.5));
    test::ChildProcess playerA = server.StartPlaying(toneA, "tone_a");
    test::ChildProcess playerB = server.StartPlaying(toneB, "tone_b");

    const struct {
        std::string source;
        double expectedHz;
        double otherHz;
    } cases[] = {
        {"tone_a.monitor", 600.0, 1500.0},
        {"tone_b.monitor", 1500.0, 600.0},
        {"", 1500.0, 600.0}, // the default is B's monitor
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("source \"" + c.source + "\"");
        const std::vector<std::int16_t> sound = CaptureLastSecond(c.source, 2);
        ASSERT_FALSE(sound.empty());
        const test::ToneMeasure measure = test::MeasureTone(sound, 44100.0, c.expectedHz);
        EXPECT_NEAR(measure.dominantHz, c.expectedHz, 10.0);
        EXPECT_GT(measure.rms, 5000.0);
        EXPECT_LT(test::GoertzelPower(sound, 44100.0, c.otherHz), measure.powerAtTarget / 1000.0);
    }
}

// The server converts what we are given to 16-bit mono at 44,100 Hz: a loud stereo source is
// mixed down without clipping, and a 48,000 Hz source keeps its pitch.
TEST(PulseCaptureDeviceTest, ServerMixesDownAndResamplesWithoutClipping)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    ASSERT_TRUE(server.LoadNullSink("stereo_48k", "Stereo 48 kHz Output", 48000));
    const std::string tone = server.Root() + "/loud.wav";
    // Both channels near full scale: a mix that added them up would clip hard.
    ASSERT_TRUE(test::WriteToneWav(tone, 1000.0, 30.0, 0.95, 2));
    test::ChildProcess player = server.StartPlaying(tone, "stereo_48k");

    const std::vector<std::int16_t> sound = CaptureLastSecond("stereo_48k.monitor", 2);
    ASSERT_FALSE(sound.empty());
    const test::ToneMeasure measure = test::MeasureTone(sound, 44100.0, 1000.0);
    EXPECT_NEAR(measure.dominantHz, 1000.0, 10.0);
    EXPECT_NEAR(measure.rms, 0.95 * 32767 / std::sqrt(2.0), 0.05 * 32767);
    const auto atFullScale = std::count_if(sound.begin(), sound.end(), [](std::int16_t sample) {
        return std::abs(static_cast<int>(sample)) >= 32767;
    });
    EXPECT_EQ(atFullScale, 0);
}

// The sound comes in short pieces after each Start and in longer ones once it flows; where the
// pieces change, and after a Stop and a new Start, no sample is lost or repeated. The source is
// a sine of exactly 100 samples a period, so that whole sound repeats itself every 100 samples.
TEST(PulseCaptureDeviceTest, NoSampleLostOrRepeatedWhereThePiecesGrow)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    ASSERT_TRUE(server.LoadModule("module-sine-source",
                                  {"source_name=steady_sine", "frequency=441", "rate=44100"}));
    PulseCaptureDevice device("steady_sine");
    CaptureListener listener;
    {
        const Result<> begun = listener.Begin(device);
        ASSERT_TRUE(begun) << begun.message();
    }
    // Whole until `to`: the first sample that breaks the repetition, or `to`.
    const auto wholeUntil = [](const std::vector<std::int16_t>& sound, std::size_t from,
                               std::size_t to) {
        for (std::size_t i = from + 100; i < to; ++i) {
            if (std::abs(sound[i] - sound[i - 100]) > 1) {
                return i;
            }
        }
        return to;
    };
    ASSERT_TRUE(listener.WaitForData(2, 20s));
    ASSERT_TRUE(device.Stop());
    std::size_t firstRun = 0;
    {
        std::lock_guard lock(listener.mutex);
        const std::vector<std::int16_t>& sound = listener.Sound();
        firstRun = sound.size();
        ASSERT_GE(firstRun, 2u * 44100);
        ASSERT_GT(*std::max_element(sound.begin(), sound.end()), 10000);
        EXPECT_EQ(wholeUntil(sound, 0, firstRun), firstRun);
    }
    ASSERT_TRUE(device.Start());
    ASSERT_TRUE(listener.WaitUntil(20s, [firstRun](const CaptureListener& l) {
        return l.Sound().size() >= firstRun + 2 * 44100;
    }));
    {
        std::lock_guard lock(listener.mutex);
        listener.requeue = false;
    }
    ASSERT_TRUE(device.Stop());
    EXPECT_TRUE(device.Close());
    std::lock_guard lock(listener.mutex);
    const std::vector<std::int16_t>& sound = listener.Sound();
    EXPECT_EQ(wholeUntil(sound, firstRun, sound.size()), sound.size());
    EXPECT_EQ(listener.Count(CaptureMessage::Error), 0u);
}

// A named input that is not there fails the open with a reason naming it; one that goes away
// while capturing ends the capture with one Error (it is not moved to another input).
TEST(PulseCaptureDeviceTest, NamedInputMissingOrGoneIsReported)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    {
        PulseCaptureDevice device("no_such_sink.monitor");
        CaptureListener listener;
        const Result<> begun = listener.Begin(device);
        ASSERT_FALSE(begun);
        std::printf("missing: %s\n", begun.message().c_str());
        EXPECT_EQ(begun.code(), ErrorCode::NotFound);
        EXPECT_NE(begun.message().find("no_such_sink.monitor"), std::string::npos);
    }
    const std::optional<int> module = server.LoadNullSink("headset", "USB Headset");
    ASSERT_TRUE(module);
    PulseCaptureDevice device("headset.monitor");
    CaptureListener listener;
    {
        const Result<> begun = listener.Begin(device);
        ASSERT_TRUE(begun) << begun.message();
    }
    ASSERT_TRUE(listener.WaitForData(1, 20s));
    ASSERT_TRUE(server.UnloadModule(*module));
    ASSERT_TRUE(listener.WaitUntil(
        20s, [](const CaptureListener& l) { return l.Count(CaptureMessage::Error) > 0; }));
    const std::optional<Error> failure = device.Failure();
    ASSERT_TRUE(failure);
    std::printf("gone: %s\n", failure->message.c_str());
    EXPECT_EQ(failure->code, ErrorCode::NotFound);
    EXPECT_TRUE(device.Stop());
    EXPECT_TRUE(device.Close());
    std::lock_guard lock(listener.mutex);
    EXPECT_EQ(listener.Count(CaptureMessage::Error), 1u);
}

} // namespace
} // namespace corvane::platform
