#pragma once

#include "system/Clock.h"
#include "system/SystemTime.h"

#include <ctime>

namespace corvane::test {

// A local time given field by field; wDayOfWeek and wMilliseconds stay 0.
platform::SystemTime MakeTime(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0);

// The moment that the local clock shows as that date and time (for a file's modification time).
std::time_t LocalMoment(int year, int month, int day, int hour, int minute, int second);

// A clock that says what the test tells it.
class FixedClock final : public platform::Clock {
public:
    platform::SystemTime LocalTime() const override { return time; }
    platform::SystemTime time = MakeTime(2016, 2, 3, 9, 5, 7);
};

} // namespace corvane::test
