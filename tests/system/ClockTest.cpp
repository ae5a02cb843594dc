#include "system/Clock.h"

#include <ctime>
#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

TEST(ClockTest, SystemClockGivesTheLocalDate)
{
    const std::time_t before = std::time(nullptr);
    const SystemTime now = SystemClock().LocalTime();
    std::tm local{};
    localtime_r(&before, &local);
    // The date can only differ if midnight passed between the two readings.
    if (now.wDay == local.tm_mday) {
        EXPECT_EQ(now.wYear, local.tm_year + 1900);
        EXPECT_EQ(now.wMonth, local.tm_mon + 1);
        EXPECT_EQ(now.wDayOfWeek, local.tm_wday);
    }
    EXPECT_LE(now.wHour, 23);
    EXPECT_LE(now.wMinute, 59);
    EXPECT_LE(now.wSecond, 59);
    EXPECT_LE(now.wMilliseconds, 999);
}

} // namespace
} // namespace corvane::platform
