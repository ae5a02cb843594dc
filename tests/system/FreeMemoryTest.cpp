#include "system/FreeMemory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane::platform {
namespace {

#if defined(__GLIBC__)
// Thousands of small blocks freed (a folder listing's names) sit in the allocator's fast lists
// until something gathers them; giving free memory back must gather and return them.
TEST(FreeMemoryTest, SmallBlocksFreedInBulkAreGatheredAndGivenBack)
{
    std::vector<void*> blocks(20000);
    for (void*& block : blocks) {
        block = std::malloc(40);
        ASSERT_NE(block, nullptr);
    }
    for (void* block : blocks) {
        std::free(block);
    }
    if (::mallinfo2().fsmblks == 0) {
        GTEST_SKIP() << "this allocator (a sanitizer's?) keeps no fast lists";
    }
    ReturnFreeMemory();
    EXPECT_EQ(::mallinfo2().fsmblks, 0U);
}
#endif

} // namespace
} // namespace corvane::platform
