#include "settings/TimeLimit.h"

#include <algorithm>
#include <string>

namespace corvane::settings {
namespace {

constexpr std::string_view kNone = "none";

std::string StoredText(std::int32_t seconds)
{
    return seconds == kNoTimeLimit ? std::string(kNone) : std::to_string(seconds);
}

} // namespace

const TimeLimitChoice& TimeLimitChoiceOf(std::int32_t seconds)
{
    const auto it =
        std::find_if(kTimeLimitChoices.begin(), kTimeLimitChoices.end(),
                     [seconds](const TimeLimitChoice& c) { return c.seconds == seconds; });
    return it != kTimeLimitChoices.end() ? *it : kTimeLimitChoices.front();
}

std::int32_t StoredTimeLimit(const Preferences& preferences)
{
    const std::optional<std::string> value = preferences.Value(kTimeLimitKey);
    if (value) {
        for (const TimeLimitChoice& choice : kTimeLimitChoices) {
            if (*value == StoredText(choice.seconds)) {
                return choice.seconds;
            }
        }
    }
    return kDefaultTimeLimitSeconds;
}

platform::Result<> SaveTimeLimit(Preferences& preferences, std::int32_t seconds)
{
    return preferences.Save(kTimeLimitKey, StoredText(TimeLimitChoiceOf(seconds).seconds));
}

} // namespace corvane::settings
