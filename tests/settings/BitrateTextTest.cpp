#include "settings/BitrateText.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>

namespace corvane::settings {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct Case {
    const char* name;
    std::u16string text;
    std::int32_t expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class BitrateFromTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(BitrateFromTextTest, ReadsLikeTheRuntimeNumberParser)
{
    EXPECT_EQ(BitrateFromText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitrateFromTextTest,
    ::testing::Values(
        Case{"ListEntry", u"128", 128}, Case{"Empty", u"", 0}, Case{"Letters", u"abc", 0},
        Case{"OnlyWhiteSpace", u"  \t", 0}, Case{"SpaceThenNumberThenLetters", u" 42abc", 42},
        Case{"AllAsciiWhiteSpace", u"\t\n\v\f\r 7", 7}, Case{"LeadingZeros", u"00012", 12},
        Case{"StopsAtSpace", u"12 34", 12}, Case{"StopsAtPoint", u"320.5", 320},
        Case{"Plus", u"+5", 5}, Case{"Minus", u"-5", -5}, Case{"MinusZero", u"-0", 0},
        Case{"SignAlone", u"-", 0}, Case{"SpaceAfterSign", u"- 5", 0}, Case{"TwoSigns", u"+-5", 0},
        Case{"HexIsNotRead", u"0x10", 0},
        Case{"ZeroUnitEndsTheText",
             std::u16string(u"4\0"
                            u"5",
                            3),
             4},
        Case{"LargestValue", u"2147483647", kMax}, Case{"JustAbove", u"2147483648", kMax},
        Case{"LowestValue", u"-2147483648", kMin}, Case{"JustBelow", u"-2147483649", kMin},
        Case{"HugeClamps", u"99999999999999999999999999999", kMax},
        Case{"HugeNegativeClamps", u"-99999999999999999999999999999", kMin},
        Case{"HugeWithLeadingZeros", u"000000000000000000000000042", 42}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

} // namespace
} // namespace corvane::settings
