#include "recording/StatusText.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace corvane::recording {
namespace {

TEST(StatusTextTest, EmptyAtFirstAndCutToItsUnits)
{
    StatusText status;
    EXPECT_EQ(status.Get(), u"");
    status.Set(std::u16string(250, u'x'));
    EXPECT_EQ(status.Get(), std::u16string(199, u'x'));
}

// A reader on another thread sees one whole text or the other, never a mix.
TEST(StatusTextTest, ReaderNeverSeesHalfReplacedText)
{
    StatusText status;
    const std::u16string longText(150, u'a');
    const std::u16string shortText = u"Time Limit";
    status.Set(shortText);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            status.Set(i % 2 ? longText : shortText);
        }
        done = true;
    });
    int reads = 0;
    while (reads < 200000 && (!done || reads < 10)) {
        const std::u16string seen = status.Get();
        ASSERT_TRUE(seen == longText || seen == shortText);
        ++reads;
    }
    writer.join();
}

} // namespace
} // namespace corvane::recording
