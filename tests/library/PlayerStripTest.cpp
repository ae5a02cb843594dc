#include "library/PlayerStrip.h"

#include <gtest/gtest.h>

namespace corvane::library {
namespace {

// Both window systems' players show these texts; the hour is where the form changes.
TEST(PlayerStripTest, TimesReadAsMinutesThenHours)
{
    struct Case {
        std::int64_t ms;
        std::u16string_view shown;
    };
    for (const Case& c : {Case{0, u"0:00"}, Case{999, u"0:00"}, Case{59'999, u"0:59"},
                          Case{60'000, u"1:00"}, Case{605'000, u"10:05"}, Case{3'599'999, u"59:59"},
                          Case{3'600'000, u"1:00:00"}, Case{36'061'000, u"10:01:01"}}) {
        EXPECT_EQ(PlayerStrip::FormatTime(c.ms), c.shown) << c.ms;
    }
    EXPECT_EQ(PlayerStrip::TimeText(1'000, 3'723'000), u"0:01 / 1:02:03");
}

} // namespace
} // namespace corvane::library
