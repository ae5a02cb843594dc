#include "platform/Clock.h"

#include <ctime>

namespace corvane::platform {

SystemTime SystemClock::LocalTime() const
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    SystemTime time = LocalTimeOf(now.tv_sec);
    time.wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
    return time;
}

SystemTime LocalTimeOf(std::time_t moment)
{
    std::tm local{};
    localtime_r(&moment, &local);
    SystemTime time;
    time.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
    time.wMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    time.wDay = static_cast<std::uint16_t>(local.tm_mday);
    time.wHour = static_cast<std::uint16_t>(local.tm_hour);
    time.wMinute = static_cast<std::uint16_t>(local.tm_min);
    // A leap second (tm_sec 60) is shown as the last second of its minute.
    time.wSecond = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    return time;
}

} // namespace corvane::platform
