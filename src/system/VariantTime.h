#pragma once

#include "system/SystemTime.h"

namespace corvane::platform {

// Variant dates: a moment as a double counting days since midnight of 30 December 1899, the
// fraction being the time of day. Before that day the value is negative and its fraction still
// counts forward from midnight (-1.25 is 29 December 1899, 06:00). Dates from 1 January 100 to
// 31 December 9999 are representable. Pure functions, safe on any thread.

// Makes the variant date of `time`. Fails (false, `*variant` untouched) when the year is outside
// 100..9999, the month outside 1..12, the day outside 1..31, or the hour, minute or second out of
// range. A day beyond the end of its month is carried into the next month (30 February becomes
// 1 or 2 March), so such a time does not come back unchanged. wDayOfWeek and wMilliseconds are
// ignored.
bool SystemTimeToVariantTime(const SystemTime& time, double* variant);

// Fills `*time` with the date and the time of day of `variant`, rounded to the nearest second;
// wMilliseconds is 0 and wDayOfWeek is set. Fails (false, `*time` untouched) for a value that is
// not a number or lies outside the years 100..9999.
bool VariantTimeToSystemTime(double variant, SystemTime* time);

} // namespace corvane::platform
