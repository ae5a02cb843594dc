#include "ScriptedCaptureDevice.h"
#include "SpeechFixture.h"
#include "WavFixture.h"
#include "recording/Recorder.h"
#include "recording/webrtc/VoiceTakeFilter.h"

#include <gtest/gtest.h>

namespace corvane::recording {
namespace {

using test::Fixture;
using test::ScriptedCaptureDevice;
using Phase = TakeFilter::Phase;
constexpr std::size_t kRate = 44100;
constexpr auto kWait = std::chrono::seconds(120);

std::size_t Seconds(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate);
}

// A recording of `input` (then silence, up to whole seconds) through the scripted device and a
// VoiceTakeFilter with `options`: the samples of the WAV file it leaves, and the phase the
// filter was in after each second read.
struct Take {
    std::vector<std::int16_t> samples;
    std::int32_t seconds = 0;
    std::vector<Phase> phases;
};

Take Record(const std::vector<std::int16_t>& input, const TakeOptions& options)
{
    auto filter = VoiceTakeFilter::Create(options);
    if (!filter) {
        ADD_FAILURE() << filter.message();
        return {};
    }
    Take take;
    Recorder* recorder = nullptr;
    ScriptedCaptureDevice::Script script;
    script.blocks = static_cast<int>((input.size() + kRate - 1) / kRate);
    script.fill = [&input](std::int64_t first, std::span<std::int16_t> samples) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto at = static_cast<std::size_t>(first) + i;
            samples[i] = at < input.size() ? input[at] : 0;
        }
    };
    // The stage may lag the device; the phase read here is at least as old as the second.
    script.afterEachBlock = [&] { take.phases.push_back(recorder->TakePhase()); };
    ScriptedCaptureDevice device(script);
    StatusText status;
    Recorder rec(device, status, {});
    recorder = &rec;
    test::TempFolder folder;
    const std::string wav = folder.File("wav.wav");
    rec.SetTakeFilter(filter.value().get());
    EXPECT_TRUE(rec.BeginRecording(wav));
    EXPECT_TRUE(device.WaitUntilIdle(kWait));
    take.seconds = rec.FinishRecording();
    EXPECT_EQ(rec.TakePhase(), Phase::Taking); // idle
    const auto bytes = test::ReadBytes(wav);
    EXPECT_EQ(bytes.size(), 44 + static_cast<std::size_t>(take.seconds) * 88200);
    take.samples = test::SamplesOf(bytes);
    return take;
}

// Sound before speech, the sentence, and sound after it.
std::vector<std::int16_t> Around(const std::vector<std::int16_t>& before, double afterSeconds,
                                 double noiseDbfs)
{
    const auto& speech = Fixture().speech;
    std::vector<std::int16_t> input = before;
    input.insert(input.end(), speech.begin(), speech.end());
    input.resize(input.size() + Seconds(afterSeconds), 0);
    if (noiseDbfs < 0) {
        const auto noise = test::PinkNoise(noiseDbfs, input.size());
        for (std::size_t i = before.size(); i < input.size(); ++i) {
            input[i] = static_cast<std::int16_t>(
                std::clamp(input[i] + static_cast<int>(noise[i]), -32768, 32767));
        }
    }
    return input;
}

// The sentence comes after 3 s of hiss (or silence): the take begins a pre-roll before it, so
// its first sample sits that far into the file, and the file holds the whole sentence.
TEST(VoiceTakeTest, TakeBeginsWithThePreRollBeforeTheFirstWord)
{
    struct Case {
        const char* name;
        std::int32_t preRollMs;
        double noiseDbfs; // 0: silence
        bool reduceNoise;
    };
    for (const Case c :
         {Case{"silence, 1 s", 1000, 0, false}, Case{"hiss, 1 s", 1000, -45, false},
          Case{"hiss, 0.3 s", 300, -45, false}, Case{"hiss, 1 s, less noise", 1000, -45, true}}) {
        SCOPED_TRACE(c.name);
        const auto before = c.noiseDbfs < 0 ? test::PinkNoise(c.noiseDbfs, Seconds(3))
                                            : std::vector<std::int16_t>(Seconds(3), 0);
        const auto input = Around(before, 2, c.noiseDbfs);
        TakeOptions options;
        options.startOnSpeech = true;
        options.preRollMs = c.preRollMs;
        options.reduceNoise = c.reduceNoise;
        const Take take = Record(input, options);

        const auto& fixture = Fixture();
        const test::Match match = test::FindByCorrelation(take.samples, fixture.speech);
        EXPECT_GT(match.correlation, c.reduceNoise ? 0.9 : 0.99);
        const std::ptrdiff_t first = match.lag + static_cast<std::ptrdiff_t>(fixture.speechStart);
        const auto preRoll = static_cast<std::ptrdiff_t>(Seconds(c.preRollMs / 1000.0));
        // The detector hears the first word within a frame or two of its start.
        EXPECT_GE(first, preRoll - static_cast<std::ptrdiff_t>(Seconds(0.03)));
        EXPECT_LE(first, preRoll + static_cast<std::ptrdiff_t>(Seconds(0.01)));
        EXPECT_LE(match.lag + static_cast<std::ptrdiff_t>(fixture.speechEnd),
                  static_cast<std::ptrdiff_t>(take.samples.size()));
        // Everything read from the pre-roll on, in whole seconds.
        const std::size_t read = (input.size() + kRate - 1) / kRate * kRate;
        const std::size_t takeStart =
            Seconds(3) + fixture.speechStart - static_cast<std::size_t>(first);
        EXPECT_EQ(take.seconds, static_cast<std::int32_t>((read - takeStart + kRate - 1) / kRate));
        ASSERT_FALSE(take.phases.empty());
        EXPECT_EQ(take.phases.front(), Phase::Waiting);
    }
}

// Sound that is not speech never begins a take: steady hiss at -45 and -35 dBFS, digital
// silence, and clicks and short knocks in hiss.
TEST(VoiceTakeTest, NoiseAloneNeverBeginsATake)
{
    const auto clicks = [] {
        auto input = test::PinkNoise(-45, Seconds(20));
        for (std::size_t at = Seconds(1); at + Seconds(0.08) < input.size(); at += Seconds(2)) {
            input[at] = 30000; // a click
            const auto knock = test::PinkNoise(-12, Seconds(0.08));
            test::MixInto(input, knock, at + Seconds(1)); // and a knock 1 s later
        }
        return input;
    };
    struct Case {
        const char* name;
        std::vector<std::int16_t> input;
    };
    for (const Case& c : {Case{"hiss at -45 dBFS", test::PinkNoise(-45, Seconds(30))},
                          Case{"hiss at -35 dBFS", test::PinkNoise(-35, Seconds(30))},
                          Case{"silence", std::vector<std::int16_t>(Seconds(10), 0)},
                          Case{"clicks and knocks", clicks()}}) {
        SCOPED_TRACE(c.name);
        TakeOptions options;
        options.startOnSpeech = true;
        options.reduceNoise = true;
        const Take take = Record(c.input, options);
        EXPECT_EQ(take.seconds, 0);
        EXPECT_TRUE(std::all_of(take.phases.begin(), take.phases.end(),
                                [](Phase p) { return p == Phase::Waiting; }));
    }
}

// Two sentences 9 s apart, a pause after 2 s of silence: the take keeps the first sentence and
// 2 s after it, pauses, and resumes with the pre-roll before the second, so the 9 s shrink to
// about 2 s + 1 s.
TEST(VoiceTakeTest, PauseAfterSilenceJoinsTheSpeechAroundIt)
{
    const auto& fixture = Fixture();
    const std::size_t gap = Seconds(9);
    std::vector<std::int16_t> input =
        test::PinkNoise(-45, Seconds(2) + 2 * fixture.speech.size() + gap + Seconds(1));
    test::MixInto(input, fixture.speech, Seconds(2));
    test::MixInto(input, fixture.speech, Seconds(2) + fixture.speech.size() + gap);
    TakeOptions options;
    options.startOnSpeech = true;
    options.pauseAfterSeconds = 2;
    const Take take = Record(input, options);

    // The first sentence within the pre-roll, itself and the 2 s after it; the second after it.
    const std::size_t firstPart = Seconds(1) + fixture.speech.size() + Seconds(2);
    ASSERT_GT(take.samples.size(), firstPart);
    const test::Match first =
        test::FindByCorrelation(std::span(take.samples).first(firstPart), fixture.speech);
    ASSERT_GT(first.correlation, 0.99);
    const auto after = static_cast<std::size_t>(first.lag) + fixture.speech.size();
    const test::Match second =
        test::FindByCorrelation(std::span(take.samples).subspan(after), fixture.speech);
    EXPECT_GT(second.correlation, 0.99);
    // From the end of the first sentence's speech to the start of the second's: the 2 s kept
    // (and the detector's hangover), the pre-roll, and nothing of the rest of the pause.
    const double joined =
        static_cast<double>(static_cast<std::size_t>(second.lag) + fixture.speech.size() -
                            fixture.speechEnd + fixture.speechStart) /
        static_cast<double>(kRate);
    EXPECT_GT(joined, 2.0 + 1.0 - 0.05);
    EXPECT_LT(joined, 2.0 + 1.0 + 0.4);
}

// Speech with steady pink noise 10 dB below it: the cleaned take has at least 12 dB less noise
// in the pauses between sentences, the speech keeps its level within 3 dB, and the take lines
// up sample for sample with what was captured.
TEST(VoiceTakeTest, NoiseSuppressionLowersSteadyNoiseAndKeepsTheSpeech)
{
    const auto& fixture = Fixture();
    const auto& speech = fixture.speech;
    const double speechDbfs = test::RmsDbfs(speech, fixture.speechStart, fixture.speechEnd);
    // 3 s of noise, the sentence, 3 s, the sentence, 3 s.
    const std::size_t pause = Seconds(3);
    std::vector<std::int16_t> clean(3 * pause + 2 * speech.size(), 0);
    std::copy(speech.begin(), speech.end(), clean.begin() + static_cast<std::ptrdiff_t>(pause));
    std::copy(speech.begin(), speech.end(),
              clean.begin() + static_cast<std::ptrdiff_t>(2 * pause + speech.size()));
    std::vector<std::int16_t> input = test::PinkNoise(speechDbfs - 10, clean.size());
    test::MixInto(input, clean, 0);

    TakeOptions options;
    options.reduceNoise = true;
    const Take take = Record(input, options);
    ASSERT_GE(take.samples.size(), input.size());
    EXPECT_EQ(
        test::FindByCorrelation(std::span(take.samples).first(2 * pause + speech.size()), speech)
            .lag,
        static_cast<std::ptrdiff_t>(pause));

    // The pauses after each sentence, leaving out 0.3 s at either side (the sentences' tails
    // and the suppression's own onset).
    for (const std::size_t end : {pause + speech.size(), 2 * pause + 2 * speech.size()}) {
        const std::size_t from = end + Seconds(0.3), to = end + pause - Seconds(0.3);
        SCOPED_TRACE(from);
        const double before = test::RmsDbfs(input, from, to);
        const double after = test::RmsDbfs(take.samples, from, to);
        EXPECT_GE(before - after, 12.0);
    }
    for (const std::size_t at : {pause, 2 * pause + speech.size()}) {
        const double level =
            test::RmsDbfs(take.samples, at + fixture.speechStart, at + fixture.speechEnd);
        EXPECT_NEAR(level, speechDbfs, 3.0);
    }
}

} // namespace
} // namespace corvane::recording
