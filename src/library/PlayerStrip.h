#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::library {

// What the player strip shows and how its keys step, the same for every window system's player:
// the buttons' and the slider's names, the caption of its warnings, the elapsed and total time
// ("m:ss / m:ss", hours as "h:mm:ss" from an hour on), the slider's steps in milliseconds (arrows
// by a second, Page Up and Down by five) and how often the shown position follows the sound.
struct PlayerStrip {
    static constexpr std::u16string_view kPlay = u"Play";
    static constexpr std::u16string_view kPause = u"Pause";
    static constexpr std::u16string_view kStop = u"Stop";
    static constexpr std::u16string_view kPosition = u"Position";
    static constexpr std::u16string_view kErrorCaption = u"Corvane Player";

    static constexpr int kLineStepMs = 1000;
    static constexpr int kPageStepMs = 5000;
    static constexpr int kTickMs = 200;

    // One time: "m:ss" below an hour, "h:mm:ss" from an hour on; milliseconds cut to seconds.
    static std::u16string FormatTime(std::int64_t ms);
    // The time label: "<position> / <length>".
    static std::u16string TimeText(std::int64_t positionMs, std::int64_t lengthMs);
};

} // namespace corvane::library
