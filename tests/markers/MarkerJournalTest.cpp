#include "markers/MarkerJournal.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace corvane::markers {
namespace {

TEST(MarkerJournalTest, AppendedMarkersReadBackInTimeOrder)
{
    test::TempFolder folder;
    MarkerJournal journal(folder.Prefix() + "wav.markers");
    test::WriteBytes(journal.Path(), {'7', '\n'}); // a previous recording's
    ASSERT_TRUE(journal.Begin());
    EXPECT_TRUE(MarkerJournal::Read(journal.Path()).Empty());
    for (const std::uint32_t ms : {4000u, 1500u, 299999u}) {
        ASSERT_TRUE(journal.Append(ms));
    }
    EXPECT_EQ(MarkerJournal::Read(journal.Path()), MarkerList({1500, 4000, 299999}));
}

TEST(MarkerJournalTest, PassesOverWhatACrashOrAnotherProgramLeft)
{
    test::TempFolder folder;
    const std::string path = folder.Prefix() + "wav.markers";
    const std::pair<std::string, MarkerList> cases[] = {
        {"1000\n2000\n30", MarkerList({1000, 2000})}, // the last line cut off
        {"1000\n\nabc\n-5\n12x\n99999999999\n2500\n", MarkerList({1000, 2500})},
        {"", MarkerList()},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
        EXPECT_EQ(MarkerJournal::Read(path), expected);
    }
    EXPECT_TRUE(MarkerJournal::Read(folder.Prefix() + "missing").Empty());
}

} // namespace
} // namespace corvane::markers
