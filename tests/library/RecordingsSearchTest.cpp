#include "library/RecordingsSearch.h"

#include "TestFiles.h"
#include "system/Text.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>

namespace corvane::library {
namespace {

using platform::Utf8ToUtf16;

// Counts the listings found, so that the test can wait for them as the window thread would.
struct Found {
    void Ring()
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            ++count;
        }
        rung.notify_all();
    }
    // Waits, at most 5 seconds, for more than `seen` listings.
    bool WaitPast(int seen)
    {
        std::unique_lock<std::mutex> hold(lock);
        return rung.wait_for(hold, std::chrono::seconds(5), [&] { return count > seen; });
    }
    int Count()
    {
        const std::lock_guard<std::mutex> hold(lock);
        return count;
    }
    std::mutex lock;
    std::condition_variable rung;
    int count = 0;
};

// Takes a listing as the window thread does, at each ring, until one is given (at most a few
// rings, 5 seconds each).
std::optional<platform::DirectoryListing> TakeNext(RecordingsSearch& search, Found& found)
{
    for (int round = 0; round < 4; ++round) {
        const int seen = found.Count();
        if (std::optional<platform::DirectoryListing> taken = search.Take()) {
            return taken;
        }
        if (!found.WaitPast(seen)) {
            break;
        }
    }
    return std::nullopt;
}

std::string NameOf(const platform::DirectoryListing& listing, std::size_t i)
{
    return i < listing.entries.size() ? listing.entries[i].name : std::string();
}

// A search under way when a newer one is asked for never shows: only the latest listing is
// taken, once; a request that finds its folder gone gives an empty listing.
TEST(RecordingsSearchTest, OnlyTheLatestRequestIsAnswered)
{
    test::TempFolder big;
    test::TempFolder small;
    // Large enough that its search is still under way when the next request comes.
    for (int i = 0; i < 3000; ++i) {
        big.MakeFile(std::to_string(i) + ".mp3");
    }
    small.MakeFile("x.mp3", 3);
    Found found;
    RecordingsSearch search([&] { found.Ring(); });
    EXPECT_FALSE(search.Pending());
    EXPECT_FALSE(search.Take().has_value());

    search.Request(Utf8ToUtf16(big.Prefix()));
    search.Request(Utf8ToUtf16(small.Prefix()));
    EXPECT_TRUE(search.Pending());
    std::optional<platform::DirectoryListing> taken = TakeNext(search, found);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->folder, small.Prefix());
    ASSERT_EQ(taken->entries.size(), 1u);
    EXPECT_EQ(NameOf(*taken, 0), "x.mp3");
    EXPECT_EQ(taken->entries[0].size, 3u);
    EXPECT_FALSE(search.Pending());
    EXPECT_FALSE(search.Take().has_value());

    search.Request(Utf8ToUtf16(small.Prefix() + "missing/"));
    taken = TakeNext(search, found);
    ASSERT_TRUE(taken.has_value());
    EXPECT_TRUE(taken->entries.empty());
}

} // namespace
} // namespace corvane::library
