#include "app/RecordingNotices.h"

#include "app/RecordingIndicators.h"
#include "recording/Recorder.h"
#include "system/Files.h"
#include "system/Text.h"

#include <cmath>
#include <cstdio>

namespace corvane::app {
namespace {

std::u16string Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string RemainingText(int seconds, std::int32_t limitSeconds)
{
    return Ascii(
        (seconds == 1 ? std::string("1 second left") : std::to_string(seconds) + " seconds left") +
        ": a recording holds at most " + std::to_string(limitSeconds) + " seconds.");
}

} // namespace

RecordingNotice NoticeWhileRecording(std::int32_t secondsRecorded, std::int32_t limitSeconds,
                                     const recording::InputLevel& level,
                                     std::int32_t secondsDropped,
                                     recording::TakeFilter::Phase phase, bool paused)
{
    const std::int32_t remaining = limitSeconds - secondsRecorded;
    RecordingNotice notice;
    std::u16string countdown;
    // In place of the countdown: while the take waits, the seconds it holds do not run.
    if (phase == recording::TakeFilter::Phase::Waiting) {
        countdown = kWaitingForSpeech;
    } else if (phase == recording::TakeFilter::Phase::Paused) {
        countdown = kPausedForSpeech;
    }
    if (remaining <= 0) {
        countdown.clear(); // a full take waits for nothing more
        notice.alert = Ascii("The recording holds " + std::to_string(limitSeconds) +
                             " seconds, the most it can. Stop Record saves it.");
    } else {
        if (countdown.empty() && remaining <= RecordingIndicators::kCountdownSeconds) {
            countdown = RemainingText(remaining, limitSeconds);
        }
        if (paused) {
            notice.text = countdown.empty() ? std::u16string(kPausedText)
                                            : std::u16string(kPausedText) + u"\n" + countdown;
            return notice;
        }
        if (level.noSoundArriving) {
            notice.alert = u"No sound is arriving. The microphone may be muted or disconnected.";
        }
    }
    if (secondsDropped > 0) {
        const std::u16string dropped =
            Ascii("About " +
                  (secondsDropped == 1 ? std::string("1 second")
                                       : std::to_string(secondsDropped) + " seconds") +
                  " of sound could not be recorded: the computer or the sound server fell "
                  "behind. The recording goes on.");
        notice.alert = notice.alert.empty() ? dropped : notice.alert + u"\n" + dropped;
    }
    notice.text = countdown.empty() || notice.alert.empty() ? countdown + notice.alert
                                                            : countdown + u"\n" + notice.alert;
    return notice;
}

std::u16string NoticeAfterStop(const std::string& mp3Path, const recording::InputLevel& level,
                               bool holdsSound)
{
    if (mp3Path.empty() || !level.measured || holdsSound) {
        return {};
    }
    // Cut by hand: std::filesystem would read a narrow path in the local code page on Windows.
    std::size_t start = mp3Path.size();
    while (start > 0 && !platform::IsPathSeparator(mp3Path[start - 1])) {
        --start;
    }
    const std::string name = mp3Path.substr(start);
    return u"The recording \"" + platform::Utf8ToUtf16(name) +
           u"\" is silent: no sound arrived while it was made.";
}

std::u16string LevelText(double dbfs)
{
    if (!std::isfinite(dbfs)) {
        return u"silence";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", dbfs);
    return Ascii(text);
}

} // namespace corvane::app
