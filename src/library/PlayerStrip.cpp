#include "library/PlayerStrip.h"

namespace corvane::library {
namespace {

void AppendNumber(std::u16string& text, std::int64_t value, bool twoDigits)
{
    const std::string digits = std::to_string(value);
    if (twoDigits && digits.size() < 2) {
        text += u'0';
    }
    text.append(digits.begin(), digits.end());
}

} // namespace

std::u16string PlayerStrip::FormatTime(std::int64_t ms)
{
    const std::int64_t seconds = ms / 1000;
    std::u16string text;
    if (seconds >= 3600) {
        AppendNumber(text, seconds / 3600, false);
        text += u':';
        AppendNumber(text, seconds / 60 % 60, true);
    } else {
        AppendNumber(text, seconds / 60, false);
    }
    text += u':';
    AppendNumber(text, seconds % 60, true);
    return text;
}

std::u16string PlayerStrip::TimeText(std::int64_t positionMs, std::int64_t lengthMs)
{
    return FormatTime(positionMs) + u" / " + FormatTime(lengthMs);
}

} // namespace corvane::library
