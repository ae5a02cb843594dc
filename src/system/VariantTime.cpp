#include "VariantTime.h"

#include <cmath>
#include <cstdint>

namespace corvane::platform {

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(std::int64_t days, std::int64_t* year, unsigned* month, unsigned* day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (*month <= 2 ? 1 : 0);
}

const std::int64_t kEpoch = DaysFromCivil(1899, 12, 30);
const std::int64_t kFirstDay = DaysFromCivil(100, 1, 1) - kEpoch;
const std::int64_t kLastDay = DaysFromCivil(9999, 12, 31) - kEpoch;
constexpr double kSecondsPerDay = 86400.0;

} // namespace

bool SystemTimeToVariantTime(const SystemTime& time, double* variant)
{
    if (time.wYear < 100 || time.wYear > 9999 || time.wMonth < 1 || time.wMonth > 12 ||
        time.wDay < 1 || time.wDay > 31 || time.wHour > 23 || time.wMinute > 59 ||
        time.wSecond > 59) {
        return false;
    }
    // Day 1 of the month plus the day count lets a day past the month's end carry over.
    const std::int64_t days = DaysFromCivil(time.wYear, time.wMonth, 1) - kEpoch + (time.wDay - 1);
    if (days > kLastDay) {
        return false;
    }
    const double fraction =
        (time.wHour * 3600.0 + time.wMinute * 60.0 + time.wSecond) / kSecondsPerDay;
    *variant =
        days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    return true;
}

bool VariantTimeToSystemTime(double variant, SystemTime* time)
{
    if (!std::isfinite(variant) || variant <= static_cast<double>(kFirstDay - 1) ||
        variant >= static_cast<double>(kLastDay + 1)) {
        return false;
    }
    auto days = static_cast<std::int64_t>(std::trunc(variant));
    const double fraction = std::fabs(variant - static_cast<double>(days));
    auto seconds = static_cast<std::int64_t>(std::llround(fraction * kSecondsPerDay));
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
        if (days > kLastDay) {
            return false;
        }
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days + kEpoch, &year, &month, &day);
    SystemTime result;
    result.wYear = static_cast<std::uint16_t>(year);
    result.wMonth = static_cast<std::uint16_t>(month);
    result.wDay = static_cast<std::uint16_t>(day);
    // 30 December 1899 was a Saturday.
    result.wDayOfWeek = static_cast<std::uint16_t>(((days % 7) + 7 + 6) % 7);
    result.wHour = static_cast<std::uint16_t>(seconds / 3600);
    result.wMinute = static_cast<std::uint16_t>(seconds / 60 % 60);
    result.wSecond = static_cast<std::uint16_t>(seconds % 60);
    result.wMilliseconds = 0;
    *time = result;
    return true;
}

} // namespace corvane::platform
