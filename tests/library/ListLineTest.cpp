#include "library/ListLine.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace corvane::library {
namespace {

std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t unit : text) {
        out += unit < 0x80 ? static_cast<char>(unit) : '#';
    }
    return out;
}

TEST(ListLineTest, FormatsNameAndRightAlignedSize)
{
    struct Case {
        std::string name;
        std::uint64_t size;
        std::u16string line;
    };
    const Case cases[] = {
        {"2016-05-17 14.05.09.mp3", 480235, u"2016-05-17 14.05.09.mp3 -     480235"},
        {"a.mp3", 5, u"a.mp3 -          5"},
        {"empty.mp3", 0, u"empty.mp3 -          0"},
        {"big.mp3", 12345678901, u"big.mp3 - 12345678901"},
        {"ten.mp3", 1234567890, u"ten.mp3 - 1234567890"},
        {"", 1, u" -          1"},
        // Beyond any Linux file: the size text stays within its row.
        {"huge.mp3", UINT64_MAX, u"huge.mp3 - 9999999999999999999"},
        // Names are bytes: broken UTF-8 and control characters show as U+FFFD, the rest as is.
        {"bad\xFF\xFE.mp3", 1, u"bad\uFFFD\uFFFD.mp3 -          1"},
        {"two\nlines\t.mp3", 1, u"two\uFFFDlines\uFFFD.mp3 -          1"},
        {"\xE9\x8C\xB2\xF0\x9F\x8E\xA4.mp3", 1, u"\u9332\U0001F3A4.mp3 -          1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildListLine(c.name, c.size).Text(), c.line) << c.name;
    }
    EXPECT_EQ(BuildListLine("2016-05-17 14.05.09.mp3", 480235).length, 36u);
}

TEST(ListLineTest, LongNameIsCutButKeepsTheSize)
{
    const std::string name = std::string(246, 'x') + ".mp3";
    const ListLine line = BuildListLine(name, 12345678901);
    ASSERT_EQ(line.length, kLineUnits - 1);
    EXPECT_EQ(line.units[kLineUnits - 1], 0);
    EXPECT_EQ(line.Text().substr(0, 10), u"xxxxxxxxxx");
    EXPECT_TRUE(line.Text().ends_with(u"x\u2026 - 12345678901")) << Narrow(line.Text());

    std::array<char16_t, kNameRowUnits> row{};
    EXPECT_EQ(FormatNameRow(name, row), kNameRowUnits - 1);
    EXPECT_EQ(row[kNameRowUnits - 1], 0);
}

TEST(ListLineTest, CutNeverSplitsASurrogatePair)
{
    const std::string pick = "\xF0\x9F\x8E\xA4"; // U+1F3A4, two UTF-16 units
    std::array<char16_t, kNameRowUnits> row{};
    EXPECT_EQ(FormatNameRow(std::string(198, 'x') + pick, row), 198u);
    EXPECT_EQ(FormatNameRow(std::string(197, 'x') + pick, row), 199u);

    // The name of the line is cut at 199 - 3 - 10 - 1 units, here inside the pair.
    const ListLine line = BuildListLine(std::string(184, 'x') + pick + "yyyyyyyyyy", 0);
    EXPECT_TRUE(line.Text().ends_with(u"x\u2026 -          0")) << Narrow(line.Text());
}

// Names of any bytes and any length never overrun a row and always end in a terminator.
TEST(ListLineTest, AnyBytesStayWithinTheirRows)
{
    std::mt19937 random(5);
    constexpr std::size_t kGuard = 16;
    for (int round = 0; round < 400; ++round) {
        std::string name(random() % 1100, '\0');
        const unsigned alphabet = round % 2 == 0 ? 256 : 8; // dense or heavy in lead bytes
        for (char& byte : name) {
            byte = static_cast<char>(round % 2 == 0 ? random() % alphabet
                                                    : 0xF0 + random() % alphabet);
        }
        std::array<char16_t, kNameRowUnits + kGuard> row;
        row.fill(u'#');
        const std::size_t length =
            FormatNameRow(name, std::span<char16_t, kNameRowUnits>(row.data(), kNameRowUnits));
        ASSERT_LT(length, kNameRowUnits);
        ASSERT_EQ(row[length], 0);
        ASSERT_TRUE(std::all_of(row.begin() + kNameRowUnits, row.end(),
                                [](char16_t unit) { return unit == u'#'; }));
        ASSERT_EQ(std::find(row.begin(), row.begin() + length, 0), row.begin() + length);

        const ListLine line = BuildListLine(name, random());
        ASSERT_LT(line.length, kLineUnits);
        ASSERT_EQ(line.units[line.length], 0);
    }
}

TEST(ListLineTest, SizeForPeopleAtTheUnitsEdges)
{
    const std::pair<std::uint64_t, std::u16string> cases[] = {
        {0, u"0 KB"},
        {1, u"1 KB"},
        {1024, u"1 KB"},
        {1025, u"2 KB"},
        {1024 * 1024 - 1, u"1024 KB"},
        {1024 * 1024, u"1.0 MB"},
        {1468006, u"1.4 MB"}, // 1.39999 MB
        {10 * 1024 * 1024 - 1, u"10.0 MB"},
        {10 * 1024 * 1024, u"10 MB"},
        {12345678901, u"11774 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(SizeForPeople(bytes), text) << bytes;
    }
}

} // namespace
} // namespace corvane::library
