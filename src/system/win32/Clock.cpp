#include "system/Clock.h"

#include <windows.h>

namespace corvane::platform {

SystemTime SystemClock::LocalTime() const
{
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    SystemTime time;
    time.wYear = now.wYear;
    time.wMonth = now.wMonth;
    time.wDayOfWeek = now.wDayOfWeek;
    time.wDay = now.wDay;
    time.wHour = now.wHour;
    time.wMinute = now.wMinute;
    time.wSecond = now.wSecond;
    time.wMilliseconds = now.wMilliseconds;
    return time;
}

std::tm LocalCalendar(std::time_t moment)
{
    // The system's time zone and its summer time rules, as Windows shows file times; the C
    // runtime's localtime would follow a TZ variable of its own syntax instead.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(moment) + 11644473600ULL) * 10000000ULL;
    FILETIME utcFile{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    std::tm calendar{};
    if (::FileTimeToSystemTime(&utcFile, &utc) == 0 ||
        ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) == 0) {
        return calendar;
    }
    calendar.tm_year = local.wYear - 1900;
    calendar.tm_mon = local.wMonth - 1;
    calendar.tm_mday = local.wDay;
    calendar.tm_wday = local.wDayOfWeek;
    calendar.tm_hour = local.wHour;
    calendar.tm_min = local.wMinute;
    calendar.tm_sec = local.wSecond;
    return calendar;
}

} // namespace corvane::platform
