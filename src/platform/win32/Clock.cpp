#include "platform/Clock.h"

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
    std::tm local{};
    ::localtime_s(&local, &moment);
    return local;
}

} // namespace corvane::platform
