#include "recording/LevelMeter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace corvane::recording {
namespace {

constexpr std::size_t kRate = 44100;
constexpr std::size_t kPeriod = kRate / 10;

// Sound of one kind, fed in periods as a capture device reads it.
struct Sound {
    enum Kind { Zero, Quiet, Tone } kind;
    double seconds;
};

void Feed(LevelMeter& meter, const Sound& sound, std::size_t& position)
{
    const auto count = static_cast<std::size_t>(sound.seconds * kRate);
    std::vector<std::int16_t> samples(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const double phase =
            2 * std::numbers::pi * 1000 * static_cast<double>(position + i) / kRate;
        if (sound.kind == Sound::Quiet) {
            samples[i] = static_cast<std::int16_t>(i % 2 == 0 ? 32 : -32); // just below -60 dBFS
        } else if (sound.kind == Sound::Tone) {
            samples[i] = static_cast<std::int16_t>(std::lround(16422 * std::sin(phase))); // -6 dBFS
        }
    }
    position += count;
    for (std::size_t at = 0; at < count; at += kPeriod) {
        meter.OnPeriod(std::span(samples).subspan(at, std::min(kPeriod, count - at)));
    }
}

TEST(LevelMeterTest, PeakOfTheLastTenthOfASecondInDbfs)
{
    LevelMeter meter;
    EXPECT_EQ(meter.Read().peakDbfs, -INFINITY); // nothing has arrived
    std::size_t position = 0;
    Feed(meter, {Sound::Tone, 0.5}, position);
    EXPECT_NEAR(meter.Read().peakDbfs, -6.0, 0.05);
    // A tenth of a second of silence later, the tone is out of the window.
    Feed(meter, {Sound::Zero, 0.1}, position);
    EXPECT_LT(meter.Read().peakDbfs, -40);
    Feed(meter, {Sound::Zero, 0.02}, position);
    EXPECT_EQ(meter.Read().peakDbfs, -INFINITY);
    Feed(meter, {Sound::Quiet, 0.1}, position);
    EXPECT_NEAR(meter.Read().peakDbfs, 20 * std::log10(32.0 / 32768), 0.01);
}

// When the warning is up, after what it is fed: digital silence for 2 s or quiet for 3 s raise
// it; only sound (a peak at -60 dBFS or more) clears it, within the period that brings it.
TEST(LevelMeterTest, NoSoundArrivingAfterTwoSecondsOfZerosOrThreeOfQuiet)
{
    struct Case {
        const char* name;
        std::vector<Sound> sounds;
        bool noSound;
        bool silentThroughout;
    };
    const Case cases[] = {
        {"zeros 1.9 s", {{Sound::Zero, 1.9}}, false, true},
        {"zeros 2 s", {{Sound::Zero, 2.0}}, true, true},
        {"quiet 2.9 s", {{Sound::Quiet, 2.9}}, false, true},
        {"quiet 3 s", {{Sound::Quiet, 3.0}}, true, true},
        {"zeros then a tenth of sound", {{Sound::Zero, 2.5}, {Sound::Tone, 0.1}}, false, false},
        {"zeros then quiet noise", {{Sound::Zero, 2.5}, {Sound::Quiet, 0.3}}, true, true},
        {"sound then zeros", {{Sound::Tone, 1.0}, {Sound::Zero, 2.0}}, true, false},
        {"sound then zeros 1.5 s", {{Sound::Tone, 1.0}, {Sound::Zero, 1.5}}, false, false},
        {"zeros broken by sound",
         {{Sound::Zero, 1.5}, {Sound::Tone, 0.1}, {Sound::Zero, 1.5}},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelMeter meter;
        std::size_t position = 0;
        for (const Sound& sound : c.sounds) {
            Feed(meter, sound, position);
        }
        EXPECT_EQ(meter.Read().noSoundArriving, c.noSound);
        EXPECT_EQ(meter.Read().silentThroughout, c.silentThroughout);
    }
}

// The scrolling waveform: a second of tone at -6 dBFS, then half a second of silence, reads back
// slice by slice, oldest first; the count of samples follows along.
TEST(LevelMeterTest, RecentPeaksScrollWithTheSound)
{
    LevelMeter meter;
    EXPECT_EQ(meter.RecentPeaks(4), std::vector<float>(4, 0.0F));
    std::size_t position = 0;
    Feed(meter, {Sound::Tone, 1.0}, position);
    Feed(meter, {Sound::Zero, 0.5}, position);
    EXPECT_EQ(meter.SamplesMeasured(), static_cast<std::int64_t>(position));
    const std::vector<float> peaks = meter.RecentPeaks(200); // the last two seconds
    ASSERT_EQ(peaks.size(), 200u);
    for (std::size_t i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        if (i < 50) {
            EXPECT_EQ(peaks[i], 0.0F); // before the recording began
        } else if (i < 150) {
            EXPECT_NEAR(peaks[i], 0.5, 0.01);
        } else {
            EXPECT_EQ(peaks[i], 0.0F);
        }
    }
    // Ten seconds are kept; older slices scroll out.
    Feed(meter, {Sound::Zero, 10.0}, position);
    EXPECT_EQ(meter.RecentPeaks(5000), std::vector<float>(LevelMeter::kHistorySlices, 0.0F));
    Feed(meter, {Sound::Tone, 0.2}, position);
    meter.Reset();
    EXPECT_EQ(meter.RecentPeaks(30), std::vector<float>(30, 0.0F));
    EXPECT_EQ(meter.SamplesMeasured(), 0);
}

TEST(LevelMeterTest, ResetStartsAfresh)
{
    LevelMeter meter;
    EXPECT_FALSE(meter.Read().measured);
    std::size_t position = 0;
    Feed(meter, {Sound::Tone, 0.2}, position);
    Feed(meter, {Sound::Zero, 1.5}, position);
    meter.Reset();
    EXPECT_TRUE(meter.Read().silentThroughout);
    EXPECT_FALSE(meter.Read().measured); // a silent recording is told only once measured
    EXPECT_EQ(meter.Read().peakDbfs, -INFINITY);
    Feed(meter, {Sound::Zero, 1.5}, position); // 1.5 s, not 3 s, since the reset
    EXPECT_FALSE(meter.Read().noSoundArriving);
    EXPECT_TRUE(meter.Read().measured);
}

} // namespace
} // namespace corvane::recording
