// Heap blocks of 32 KB for the image banks, and the hook that makes chosen allocations fail.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/heap.hpp"

namespace km7 {
namespace {

// Allocates and frees blocks through HeapAlloc and HeapFree and follows two global counts, the
// live blocks and the allocations tried. HeapInjectFailure makes chosen later allocations return
// null until its count is used up or HeapClearFailure is called. Being global, it is cleared
// before and after each test, and a test must free what it allocates for the live count to match
// at the end.
class HeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeapClearFailure();
        liveAtStart_ = HeapLiveBlocks();
    }
    void TearDown() override {
        HeapClearFailure();
        EXPECT_EQ(HeapLiveBlocks(), liveAtStart_);
    }
    int liveAtStart_ = 0;
};

TEST_F(HeapTest, ABlockOf32KbIsWholeAndCountedUntilReleased) {
    void* block = HeapAlloc(kHeapBlockSize);
    ASSERT_NE(block, nullptr);
    // Writes the whole block; a shorter one would be overrun here.
    std::memset(block, 0xA5, kHeapBlockSize);
    EXPECT_EQ(static_cast<unsigned char*>(block)[kHeapBlockSize - 1], 0xA5);
    EXPECT_EQ(HeapLiveBlocks(), liveAtStart_ + 1);
    HeapFree(block);
    EXPECT_EQ(HeapLiveBlocks(), liveAtStart_);
    HeapFree(nullptr);  // releasing nothing is harmless
    EXPECT_EQ(HeapLiveBlocks(), liveAtStart_);
}

TEST_F(HeapTest, MoreThanOneBlockOrNothingAtAllIsRefused) {
    EXPECT_EQ(HeapAlloc(kHeapBlockSize + 1), nullptr);
    EXPECT_EQ(HeapAlloc(0), nullptr);
    EXPECT_EQ(HeapLiveBlocks(), liveAtStart_);
}

TEST_F(HeapTest, InjectedFailuresHitExactlyTheChosenAllocations) {
    struct Case {
        int first, count;
        std::vector<bool> succeeds;  // the next five allocations
    };
    for (const Case& c :
         {Case{1, 1, {false, true, true, true, true}}, Case{2, 1, {true, false, true, true, true}},
          Case{2, 3, {true, false, false, false, true}}}) {
        int before = HeapAllocationCount();
        // The first number counts from 1 starting at this call, not at program start: first 2,
        // count 3 lets one allocation through, fails the second to fourth and lets the fifth
        // through.
        HeapInjectFailure(c.first, c.count);
        std::vector<void*> blocks;
        for (bool expected : c.succeeds) {
            void* block = HeapAlloc(kHeapBlockSize);
            EXPECT_EQ(block != nullptr, expected) << "first " << c.first << " count " << c.count;
            blocks.push_back(block);
        }
        EXPECT_EQ(HeapAllocationCount(), before + 5);  // failed attempts count too
        for (void* block : blocks) {
            // The list holds null for the failed allocations, which HeapFree accepts.
            HeapFree(block);
        }
        HeapClearFailure();
    }
}

TEST_F(HeapTest, ClearingTheHookLetsTheNextAllocationSucceed) {
    // Armed for the next ten allocations, so only the clear lets the one below succeed.
    HeapInjectFailure(1, 10);
    HeapClearFailure();
    void* block = HeapAlloc(kHeapBlockSize);
    EXPECT_NE(block, nullptr);
    HeapFree(block);
}

}  // namespace
}  // namespace km7
