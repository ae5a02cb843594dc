#include "system/Clock.h"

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

std::tm LocalCalendar(std::time_t moment)
{
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

} // namespace corvane::platform
