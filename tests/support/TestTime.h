#pragma once

#include "system/Clock.h"
#include "system/SystemTime.h"

namespace corvane::test {

// A local time given field by field; wDayOfWeek and wMilliseconds stay 0.
platform::SystemTime MakeTime(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0);

// A clock that says what the test tells it.
class FixedClock final : public platform::Clock {
public:
    platform::SystemTime LocalTime() const override { return time; }
    platform::SystemTime time = MakeTime(2016, 2, 3, 9, 5, 7);
};

} // namespace corvane::test
