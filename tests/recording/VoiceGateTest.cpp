#include "recording/VoiceGate.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvane::recording {
namespace {

using Phase = TakeFilter::Phase;
constexpr std::size_t kFrame = VoiceGate::kFrameSamples;

// Every frame carries its own number in every sample, so what the take kept reads as the list
// of frame numbers, each of which must be whole.
struct Collector final : TakeOutput {
    void Take(std::span<const std::int16_t> samples) override
    {
        kept.insert(kept.end(), samples.begin(), samples.end());
    }
    std::vector<int> Frames() const
    {
        std::vector<int> frames;
        for (std::size_t at = 0; at < kept.size(); at += kFrame) {
            frames.push_back(kept[at]);
            for (std::size_t i = at; i < std::min(at + kFrame, kept.size()); ++i) {
                EXPECT_EQ(kept[i], kept[at]) << "frame torn at sample " << i;
            }
        }
        return frames;
    }
    std::vector<std::int16_t> kept;
};

// Runs a pattern of decisions ('#' speech, '.' none, a digit d: d × 10 frames of none, a
// letter: that many hundred frames of none) through a gate; frame n holds n.
std::vector<int> Feed(VoiceGate& gate, const std::string& pattern, Collector& take)
{
    std::vector<bool> decisions;
    for (const char c : pattern) {
        if (c == '#' || c == '.') {
            decisions.push_back(c == '#');
        } else if (c >= '1' && c <= '9') {
            decisions.insert(decisions.end(), static_cast<std::size_t>(c - '0') * 10, false);
        } else {
            decisions.insert(decisions.end(), static_cast<std::size_t>(c - 'a' + 1) * 100, false);
        }
    }
    std::vector<std::int16_t> frame(kFrame);
    for (std::size_t n = 0; n < decisions.size(); ++n) {
        std::fill(frame.begin(), frame.end(), static_cast<std::int16_t>(n));
        gate.Frame(frame, decisions[n], take);
    }
    return take.Frames();
}

std::string Repeat(char c, int count)
{
    return std::string(static_cast<std::size_t>(count), c);
}

std::vector<int> Range(int first, int last) // inclusive
{
    std::vector<int> frames;
    for (int n = first; n <= last; ++n) {
        frames.push_back(n);
    }
    return frames;
}

// While waiting: a click (the detector's 7 frames), a knock (18) or broken speech never begins
// the take; a hold of 20 frames does, with the pre-roll before its first frame, or with all
// there is when speech comes sooner than a pre-roll after Start.
TEST(VoiceGateTest, TakeBeginsAfterTheHoldWithThePreRollBeforeIt)
{
    const std::string speech = Repeat('#', 20);
    struct Case {
        const char* name;
        std::string pattern;
        std::int32_t preRollMs;
        std::vector<int> kept;
    };
    const std::vector<Case> cases = {
        {"click", "b" + Repeat('#', 7) + "b", 1000, {}},
        {"knock", "b" + Repeat('#', 18) + "b", 1000, {}},
        {"broken", "b" + Repeat('#', 15) + "." + Repeat('#', 15) + "." + Repeat('#', 19), 1000, {}},
        // Frames 0-199 waiting, speech from 200: the pre-roll is frames 100-199.
        {"speech", "b" + speech + "..", 1000, Range(100, 221)},
        {"short pre-roll", "b" + speech, 250, Range(175, 219)},
        {"no pre-roll", "b" + speech, 0, Range(200, 219)},
        // Speech 30 frames after Start: everything from Start is kept.
        {"soon", "3" + speech, 1000, Range(0, 49)},
        {"after a click", "b" + Repeat('#', 7) + "." + speech, 500, Range(158, 227)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceGate gate;
        gate.Begin(true, c.preRollMs, 0);
        Collector take;
        EXPECT_EQ(Feed(gate, c.pattern, take), c.kept);
        EXPECT_EQ(gate.CurrentPhase(), c.kept.empty() ? Phase::Waiting : Phase::Taking);
        gate.End(std::vector<std::int16_t>(100, -1), take);
        // The samples after the last frame are kept only by a running take.
        EXPECT_EQ(take.kept.size(), c.kept.size() * kFrame + (c.kept.empty() ? 0 : 100));
    }
}

// After speech, the take keeps `pause` of non-speech and pauses; when speech comes back it
// resumes with the pre-roll, which never reaches back into what was already kept. Shorter
// silences are kept whole.
TEST(VoiceGateTest, PauseAfterSilenceKeepsThePauseAndResumesWithThePreRoll)
{
    const std::string speech = Repeat('#', 30);
    struct Case {
        const char* name;
        std::string pattern;
        std::vector<int> kept;
        Phase phase;
    };
    // Speech at frames 100-129, a pause of 1 s (100 frames) and a pre-roll of 0.5 s (50 frames).
    const std::vector<Case> cases = {
        {"silence shorter than the pause", "a" + speech + "9" + speech, Range(50, 249),
         Phase::Taking},
        {"pause then speech", "a" + speech + "c" + speech,
         [] {
             auto frames = Range(50, 229);   // speech, then the pause kept
             auto resumed = Range(380, 459); // the pre-roll, then speech again
             frames.insert(frames.end(), resumed.begin(), resumed.end());
             return frames;
         }(),
         Phase::Taking},
        // Speech 30 frames into the pause: the pre-roll holds only those 30 frames.
        {"speech soon after the pause", "a" + speech + "a3" + speech,
         [] {
             auto frames = Range(50, 229);
             auto resumed = Range(230, 289);
             frames.insert(frames.end(), resumed.begin(), resumed.end());
             return frames;
         }(),
         Phase::Taking},
        {"pause, no more speech", "a" + speech + "e", Range(50, 229), Phase::Paused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceGate gate;
        gate.Begin(true, 500, 1);
        Collector take;
        EXPECT_EQ(Feed(gate, c.pattern, take), c.kept);
        EXPECT_EQ(gate.CurrentPhase(), c.phase);
    }
}

TEST(VoiceGateTest, WithoutWaitingEverythingIsKeptAndNeverPauses)
{
    VoiceGate gate;
    gate.Begin(false, 1000, 1);
    EXPECT_EQ(gate.CurrentPhase(), Phase::Taking);
    Collector take;
    EXPECT_EQ(Feed(gate, "e" + Repeat('#', 25) + "e", take), Range(0, 1024));
    EXPECT_EQ(gate.CurrentPhase(), Phase::Taking);

    // A new recording forgets the last one's ring and phase.
    gate.Begin(true, 1000, 0);
    EXPECT_EQ(gate.CurrentPhase(), Phase::Waiting);
    Collector again;
    EXPECT_EQ(Feed(gate, Repeat('#', 19), again), std::vector<int>{});
}

} // namespace
} // namespace corvane::recording
