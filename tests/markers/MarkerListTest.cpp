#include "markers/MarkerList.h"

#include <gtest/gtest.h>

namespace corvane::markers {
namespace {

TEST(MarkerListTest, KeepsTimeOrderWithoutRepeatsAndNamesByPlace)
{
    MarkerList list;
    EXPECT_EQ(list.Add(5000), 0u);
    EXPECT_EQ(list.Add(1200), 0u); // an earlier marker takes the first place
    EXPECT_EQ(list.Add(5000), 1u); // the same moment twice stays one marker
    EXPECT_EQ(list.Add(9000), 2u);
    EXPECT_EQ(list.Times(), (std::vector<std::uint32_t>{1200, 5000, 9000}));
    EXPECT_EQ(MarkerList::Name(0), "Marker 1");
    EXPECT_EQ(MarkerList::Name(11), "Marker 12");
    EXPECT_EQ(MarkerList({9000, 1200, 5000, 1200}), list);
}

TEST(MarkerListTest, JumpsToNeighboursAndToTheEnds)
{
    const MarkerList list({1000, 5000, 9000});
    struct Case {
        std::uint32_t from, slack, next, previous;
    };
    const Case cases[] = {
        {0, 0, 1000, 0},
        {1000, 0, 5000, 0},
        {3000, 0, 5000, 1000},
        {9000, 0, 12000, 5000},
        {9500, 0, 12000, 9000},
        {12000, 0, 12000, 9000},
        // Just past a marker that a jump reached: the slack passes over it both ways.
        {5200, 500, 9000, 1000},
        {4800, 500, 9000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " slack " << c.slack);
        EXPECT_EQ(list.Next(c.from, 12000, c.slack), c.next);
        EXPECT_EQ(list.Previous(c.from, c.slack), c.previous);
    }
    EXPECT_EQ(MarkerList().Next(300, 12000), 12000u);
    EXPECT_EQ(MarkerList().Previous(300), 0u);
}

} // namespace
} // namespace corvane::markers
