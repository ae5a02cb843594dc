// The words of the recording indicators that the Windows window shows (the Qt window words its
// own the same): what the notice line says while recording and after a Stop, and the level text.
#include "app/RecordingNotices.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace corvane::app {
namespace {

recording::InputLevel Level(bool noSound, bool silentThroughout = false, bool measured = true)
{
    recording::InputLevel level;
    level.noSoundArriving = noSound;
    level.silentThroughout = silentThroughout;
    level.measured = measured;
    return level;
}

struct WhileRecordingCase {
    std::int32_t seconds;
    bool noSound;
    std::u16string text;
    std::u16string alert;
    std::int32_t dropped = 0; // seconds of sound dropped
    recording::TakeFilter::Phase phase = recording::TakeFilter::Phase::Taking;
};

TEST(RecordingNoticesTest, WhileRecordingCountsDownWarnsOfSilenceAndDropsAndTellsTheLimit)
{
    const std::u16string noSound =
        u"No sound is arriving. The microphone may be muted or disconnected.";
    const std::u16string limit =
        u"The recording holds 300 seconds, the most it can. Stop Record saves it.";
    const auto dropped = [](std::u16string_view howMuch) {
        return u"About " + std::u16string(howMuch) +
               u" of sound could not be recorded: the computer or the sound server fell behind. "
               u"The recording goes on.";
    };
    const std::vector<WhileRecordingCase> cases = {
        {0, false, u"", u""},
        {269, false, u"", u""},
        {270, false, u"30 seconds left: a recording holds at most 300 seconds.", u""},
        {299, false, u"1 second left: a recording holds at most 300 seconds.", u""},
        {5, true, noSound, noSound},
        {290, true, u"10 seconds left: a recording holds at most 300 seconds.\n" + noSound,
         noSound},
        // At the limit no more sound is taken: whether any arrives no longer matters.
        {300, true, limit, limit},
        {301, false, limit, limit},
        // Sound dropped while capture fell behind is told, and the recording goes on.
        {12, false, dropped(u"10 seconds"), dropped(u"10 seconds"), 10},
        {290, true,
         u"10 seconds left: a recording holds at most 300 seconds.\n" + noSound + u"\n" +
             dropped(u"1 second"),
         noSound + u"\n" + dropped(u"1 second"), 1},
        // A voice-started take that waits says so; a muted microphone would keep it waiting.
        {0, false, u"Waiting for speech\u2026", u"", 0, recording::TakeFilter::Phase::Waiting},
        {0, true, u"Waiting for speech\u2026\n" + noSound, noSound, 0,
         recording::TakeFilter::Phase::Waiting},
        {280, false, u"Paused after silence: waiting for speech\u2026", u"", 0,
         recording::TakeFilter::Phase::Paused},
        {300, false, limit, limit, 0, recording::TakeFilter::Phase::Paused},
    };
    for (const WhileRecordingCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        const RecordingNotice notice =
            NoticeWhileRecording(c.seconds, 300, Level(c.noSound), c.dropped, c.phase);
        EXPECT_EQ(notice.text, c.text);
        EXPECT_EQ(notice.alert, c.alert);
    }
}

struct LimitNoticeCase {
    std::int32_t seconds;
    bool paused;
    std::u16string text;
    std::u16string alert;
};

// A chosen limit counts down and is told like the default one; while paused the line says so,
// and a silent input is not warned of (nothing is recorded then).
TEST(RecordingNoticesTest, TheCountdownScalesToTheLimitAndAPauseIsTold)
{
    const std::u16string full =
        u"The recording holds 900 seconds, the most it can. Stop Record saves it.";
    const std::vector<LimitNoticeCase> cases = {
        {869, false, u"", u""},
        {870, false, u"30 seconds left: a recording holds at most 900 seconds.", u""},
        {900, false, full, full},
        {10, true, u"Paused", u""},
        {890, true, u"Paused\n10 seconds left: a recording holds at most 900 seconds.", u""},
    };
    for (const LimitNoticeCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        const RecordingNotice notice = NoticeWhileRecording(
            c.seconds, 900, Level(c.paused), 0, recording::TakeFilter::Phase::Taking, c.paused);
        EXPECT_EQ(notice.text, c.text);
        EXPECT_EQ(notice.alert, c.alert);
    }
}

TEST(RecordingNoticesTest, AfterStopOnlyAMeasuredSilentRecordingIsNamed)
{
    const std::string path = "/home/u/2016-05-17 14.05.09.mp3";
    EXPECT_EQ(NoticeAfterStop("/home/u/Müller/2016-05-17 14.05.09.mp3", Level(false), false),
              u"The recording \"2016-05-17 14.05.09.mp3\" is silent: no sound arrived while it "
              u"was made.");
    EXPECT_EQ(NoticeAfterStop(path, Level(false), true), u"");
    // A device without a tap measures nothing, so it says nothing of silence.
    EXPECT_EQ(NoticeAfterStop(path, Level(false, true, false), false), u"");
    EXPECT_EQ(NoticeAfterStop("", Level(false, true), false), u""); // nothing was saved
}

TEST(RecordingNoticesTest, LevelTextInTenthsOfADecibelOrSilence)
{
    EXPECT_EQ(LevelText(-6.02), u"-6.0 dBFS");
    EXPECT_EQ(LevelText(0.0), u"0.0 dBFS");
    EXPECT_EQ(LevelText(-59.96), u"-60.0 dBFS");
    EXPECT_EQ(LevelText(-std::numeric_limits<double>::infinity()), u"silence");
    EXPECT_EQ(LevelText(std::nan("")), u"silence");
}

} // namespace
} // namespace corvane::app
