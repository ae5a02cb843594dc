#pragma once

#include "system/SystemTime.h"

#include <ctime>

namespace corvane::platform {

// The wall clock, behind an interface so that logic which names things by the time (the
// recording names) can be given a fixed time in tests. LocalTime may be called on any thread.
class Clock {
public:
    virtual ~Clock() = default;

    // The current local date and time, every field in range, wDayOfWeek and wMilliseconds set.
    virtual SystemTime LocalTime() const = 0;
};

// The system's clock in the local time zone (localtime_r).
class SystemClock final : public Clock {
public:
    SystemTime LocalTime() const override;
};

// The local date and time of a moment given in seconds since the epoch (a file's modification
// time, say), wMilliseconds 0. Safe on any thread.
SystemTime LocalTimeOf(std::time_t moment);

// The calendar fields of a moment in the local time zone, as the system's C library gives them
// (the backend of LocalTimeOf). Safe on any thread.
std::tm LocalCalendar(std::time_t moment);

} // namespace corvane::platform
