#include "system/VariantTime.h"

#include "TestTime.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace corvane::platform {
namespace {

SystemTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return test::MakeTime(year, month, day, hour, minute, second);
}

void ExpectSameMoment(const SystemTime& a, const SystemTime& b)
{
    EXPECT_EQ(a.wYear, b.wYear);
    EXPECT_EQ(a.wMonth, b.wMonth);
    EXPECT_EQ(a.wDay, b.wDay);
    EXPECT_EQ(a.wHour, b.wHour);
    EXPECT_EQ(a.wMinute, b.wMinute);
    EXPECT_EQ(a.wSecond, b.wSecond);
}

TEST(VariantTimeTest, KnownValues)
{
    struct Case {
        SystemTime time;
        double variant;
    };
    const Case cases[] = {
        {Make(1899, 12, 30), 0.0},
        {Make(1899, 12, 30, 6), 0.25},
        {Make(1900, 1, 1), 2.0},
        {Make(1899, 12, 29, 6), -1.25}, // before the epoch the fraction still counts forward
        {Make(2016, 2, 3, 9, 5, 7), 42403.0 + (9 * 3600 + 5 * 60 + 7) / 86400.0},
        {Make(100, 1, 1), -657434.0},
        {Make(9999, 12, 31, 23, 59, 59), 2958465.0 + 86399.0 / 86400.0},
    };
    for (const Case& c : cases) {
        double variant = std::nan("");
        ASSERT_TRUE(SystemTimeToVariantTime(c.time, &variant)) << c.variant;
        EXPECT_DOUBLE_EQ(variant, c.variant);
        SystemTime back;
        ASSERT_TRUE(VariantTimeToSystemTime(c.variant, &back)) << c.variant;
        ExpectSameMoment(back, c.time);
        EXPECT_EQ(back.wMilliseconds, 0);
    }
}

TEST(VariantTimeTest, DayOfWeekAndRounding)
{
    SystemTime t;
    ASSERT_TRUE(VariantTimeToSystemTime(42403.0, &t)); // 2016-02-03, a Wednesday
    EXPECT_EQ(t.wDayOfWeek, 3);
    ASSERT_TRUE(VariantTimeToSystemTime(-1.0, &t)); // 1899-12-29, a Friday
    EXPECT_EQ(t.wDayOfWeek, 5);
    // Half a second before midnight rounds into the next day.
    ASSERT_TRUE(VariantTimeToSystemTime(1.0 - 0.4 / 86400.0, &t));
    ExpectSameMoment(t, Make(1899, 12, 31));
}

TEST(VariantTimeTest, RoundTripsEveryDayOfSampledYears)
{
    for (const int year : {100, 1600, 1899, 1900, 2000, 2016, 2024, 2100, 9999}) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 28; day += 9) {
                const SystemTime t = Make(year, month, day, 23, 59, 58);
                double variant = 0;
                ASSERT_TRUE(SystemTimeToVariantTime(t, &variant));
                SystemTime back;
                ASSERT_TRUE(VariantTimeToSystemTime(variant, &back));
                ExpectSameMoment(back, t);
            }
        }
    }
}

TEST(VariantTimeTest, RefusesWhatItCannotHold)
{
    const SystemTime refused[] = {
        Make(99, 12, 31),     Make(10000, 1, 1),       Make(2016, 0, 1),
        Make(2016, 13, 1),    Make(2016, 1, 0),        Make(2016, 1, 32),
        Make(2016, 1, 1, 24), Make(2016, 1, 1, 0, 60), Make(2016, 1, 1, 0, 0, 60),
        Make(0, 0, 0),
    };
    for (const SystemTime& t : refused) {
        double variant = 123.0;
        EXPECT_FALSE(SystemTimeToVariantTime(t, &variant))
            << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour;
        EXPECT_EQ(variant, 123.0);
    }
    SystemTime t;
    for (const double v :
         {-657435.0, 2958466.0, std::nan(""), std::numeric_limits<double>::infinity(), -1e300}) {
        EXPECT_FALSE(VariantTimeToSystemTime(v, &t)) << v;
    }
}

TEST(VariantTimeTest, DayPastTheMonthCarriesOver)
{
    double variant = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(Make(2015, 2, 30), &variant));
    SystemTime back;
    ASSERT_TRUE(VariantTimeToSystemTime(variant, &back));
    ExpectSameMoment(back, Make(2015, 3, 2));
}

} // namespace
} // namespace corvane::platform
