#pragma once

#include "settings/Preferences.h"
#include "system/Result.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace corvane::settings {

// How long a recording may run: the choices of Options' "Time limit" row, kept in the
// preferences under kTimeLimitKey as the seconds in decimal ("none" for no limit).
struct TimeLimitChoice {
    std::u16string_view text;
    std::int32_t seconds; // kNoTimeLimit: the recording runs until stopped or full
};

inline constexpr std::int32_t kNoTimeLimit = 0;
inline constexpr std::int32_t kDefaultTimeLimitSeconds = 300;
inline constexpr std::string_view kTimeLimitKey = "time-limit";

inline constexpr std::array<TimeLimitChoice, 6> kTimeLimitChoices{{
    {u"5 minutes", kDefaultTimeLimitSeconds},
    {u"15 minutes", 15 * 60},
    {u"30 minutes", 30 * 60},
    {u"1 hour", 60 * 60},
    {u"3 hours", 3 * 60 * 60},
    {u"No limit", kNoTimeLimit},
}};

// The stored limit in seconds (kNoTimeLimit for none); kDefaultTimeLimitSeconds when nothing is
// stored or the value is none of the choices.
std::int32_t StoredTimeLimit(const Preferences& preferences);
// Stores `seconds` (one of the choices); see Preferences::Save.
platform::Result<> SaveTimeLimit(Preferences& preferences, std::int32_t seconds);

// The choice of `seconds`, or of the default for a value that is none of them.
const TimeLimitChoice& TimeLimitChoiceOf(std::int32_t seconds);

} // namespace corvane::settings
