/*
 * Checks the path built for a recording from its start time and folder, in UTF-16 and UTF-8. Make
 * builds the time, and a table pairs times and folders with the whole path expected. A time that
 * is no real date or lies outside the accepted years still gives a path, with -1 in place of its
 * numbers, so callers get a string in either case.
 */
#include "conversion/RecordingName.h"

#include "TestTime.h"

#include <gtest/gtest.h>

namespace corvane::conversion {
namespace {

platform::SystemTime Make(int year, int month, int day, int hour, int minute, int second)
{
    platform::SystemTime t = test::MakeTime(year, month, day, hour, minute, second);
    t.wDayOfWeek = 6;      // not compared, whatever it holds
    t.wMilliseconds = 999; // not compared either
    return t;
}

TEST(RecordingNameTest, Names)
{
    // Every number is -1 here: the year without padding, the others as a minus sign and two
    // digits.
    const std::u16string invalid = u"-1--01--01 -01.-01.-01.mp3";
    struct Case {
        platform::SystemTime time;
        std::u16string folder;
        std::u16string path;
    };
    // The accepted years run from 100 to 9999, and 100 is not padded to four digits. The slash is
    // added even when the folder already ends in one, hence the double slashes.
    const Case cases[] = {
        {Make(2016, 2, 3, 9, 5, 7), u"/home/u/Corvane/",
         u"/home/u/Corvane//2016-02-03 09.05.07.mp3"},
        {Make(2016, 2, 3, 9, 5, 7), u"/srv/rec", u"/srv/rec/2016-02-03 09.05.07.mp3"},
        {Make(2016, 5, 17, 14, 5, 9), u"", u"/2016-05-17 14.05.09.mp3"},
        {Make(2024, 2, 29, 23, 59, 59), u"/r/", u"/r//2024-02-29 23.59.59.mp3"},
        {Make(1000, 1, 1, 0, 0, 0), u"/r/", u"/r//1000-01-01 00.00.00.mp3"},
        {Make(9999, 12, 31, 23, 59, 59), u"/r/", u"/r//9999-12-31 23.59.59.mp3"},
        {Make(100, 1, 1, 0, 0, 0), u"/r/", u"/r//100-01-01 00.00.00.mp3"},
        {Make(99, 12, 31, 23, 59, 59), u"/r/", u"/r//" + invalid},
        {Make(10000, 1, 1, 0, 0, 0), u"/r/", u"/r//" + invalid},
        {Make(0, 0, 0, 0, 0, 0), u"/r/", u"/r//" + invalid},
        {Make(2016, 13, 1, 0, 0, 0), u"/r/", u"/r//" + invalid},
        {Make(2015, 2, 29, 0, 0, 0), u"/r/", u"/r//" + invalid}, // does not come back unchanged
        {Make(2016, 4, 31, 0, 0, 0), u"/r/", u"/r//" + invalid},
        {Make(2016, 1, 1, 24, 0, 0), u"/r/", u"/r//" + invalid},
        {Make(2016, 1, 1, 0, 0, 60), u"/r/", u"/r//" + invalid},
        {Make(2016, 2, 3, 9, 5, 7), u"/home/ü/Запись/", u"/home/ü/Запись//2016-02-03 09.05.07.mp3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeRecordingName(c.time, c.folder), c.path)
            << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay;
    }
}

TEST(RecordingNameTest, NameBehindTheFolderHasFixedLength)
{
    for (const int year : {1000, 1999, 2016, 9999}) {
        const std::u16string path = MakeRecordingName(Make(year, 12, 31, 1, 2, 3), u"/f/");
        // The 4 is "/f/" and the added slash; 19 characters of date and time and 4 of ".mp3" make
        // 23.
        EXPECT_EQ(path.size() - 4, 23u) << year;
    }
    // Year 1 is refused, so the name is the invalid one of 26 characters, behind a single slash.
    EXPECT_EQ(MakeRecordingName(Make(1, 1, 1, 1, 1, 1), u"").size() - 1, 26u);
}

TEST(RecordingNameTest, Utf8FormMatches)
{
    EXPECT_EQ(MakeRecordingNameUtf8(Make(2016, 2, 3, 9, 5, 7), "/home/ü/"),
              "/home/ü//2016-02-03 09.05.07.mp3");
    EXPECT_EQ(MakeRecordingNameUtf8(Make(2016, 2, 30, 9, 5, 7), "/r"),
              "/r/-1--01--01 -01.-01.-01.mp3");
}

} // namespace
} // namespace corvane::conversion
