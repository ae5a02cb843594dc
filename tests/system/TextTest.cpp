#include "system/Text.h"

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

TEST(TextTest, RoundTripsEveryPlane)
{
    const std::u16string text = u"/home/ünïcode/Запись/録音/\U0001F3A4/";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(u"a\u00e9\U0001F3A4"), "a\xC3\xA9\xF0\x9F\x8E\xA4");
}

TEST(TextTest, BrokenInputBecomesReplacementCharacters)
{
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");           // cut sequence
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
} // namespace corvane::platform
