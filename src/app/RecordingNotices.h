#pragma once

#include "recording/LevelMeter.h"
#include "recording/TakeFilter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::app {

// The words of the main window's recording indicators, for every window system alike. Pure
// functions; any thread.

// What the notice line says while a recording runs: that a voice-started take waits for speech
// (`phase` Waiting, or Paused after silence), the seconds left once
// RecordingIndicators::kCountdownSeconds or fewer remain before the recording's time limit of
// `limitSeconds`, that the limit is reached (which makes whether sound arrives moot), that no
// sound is arriving, or that sound was dropped; each on a line of its own. `alert` is the part
// that needs the user's attention (announced to screen readers), or empty.
struct RecordingNotice {
    std::u16string text;
    std::u16string alert;
};
// `secondsDropped` (Recorder::SecondsDropped) adds the line that says how much sound was not
// recorded because capture fell behind. While the recording is `paused` the line says "Paused"
// (above any countdown), and nothing of the input: paused time is not recorded.
RecordingNotice
NoticeWhileRecording(std::int32_t secondsRecorded, std::int32_t limitSeconds,
                     const recording::InputLevel& level, std::int32_t secondsDropped = 0,
                     recording::TakeFilter::Phase phase = recording::TakeFilter::Phase::Taking,
                     bool paused = false);
inline constexpr std::u16string_view kWaitingForSpeech = u"Waiting for speech\u2026";
inline constexpr std::u16string_view kPausedForSpeech =
    u"Paused after silence: waiting for speech\u2026";

// The meter's value while a recording is paused.
inline constexpr std::u16string_view kPausedText = u"Paused";

// After a Stop that saved `mp3Path`, which holds no sound at or above the silence floor
// (`holdsSound` false; only when sound was measured at all: a device without a tap tells
// nothing): the notice that the recording is silent, naming its file; otherwise empty.
std::u16string NoticeAfterStop(const std::string& mp3Path, const recording::InputLevel& level,
                               bool holdsSound);

// The level meter's value as shown and read out: "-6.0 dBFS", or "silence" for digital silence
// (and before any sound was measured).
std::u16string LevelText(double dbfs);

} // namespace corvane::app
