// codec_memory_test.cpp — the memory setups against lowered budgets: which blocks each command
// and method takes, the results, and the tables it fills.
#include "codec/codec_memory.h"

#include <gtest/gtest.h>

#include <deque>

#include "codec/code_emission.h"
#include "codec/encoder_testing.h"
#include "codec/pack.h"

namespace zeb {
namespace {

// With the block sizes of codec_memory.h, these come to 96032 bytes for history and output, 161568
// with the heads and 289632 with both planes. They are exact sums, so one byte less must make a
// setup fail.
constexpr uint32_t kDecoding = kHistoryBlock + kOutputBlock;
constexpr uint32_t kLessMemPacking = kDecoding + kHeadBlock;
constexpr uint32_t kPacking = kLessMemPacking + 2 * kPlaneBlock;

// Every setup draws on a budget of its own; the memories of a test stay valid to its end.
MemoryBudget& NewBudget(uint32_t bytes) {
    // A deque keeps its elements in place when it grows at the end, so budgets handed out earlier
    // stay valid. Being static, the pools also outlive the CodecMemory objects that point into
    // them.
    static std::deque<BlockPool> pools;
    return pools.emplace_back(bytes);
}
// Set anew by each SetupWith, so Left() tells only about the latest setup; read it before starting
// another.
MemoryBudget* lastBudget = nullptr;

SetupResult SetupWith(uint32_t budget, Method method, bool packing, CodecMemory& memory) {
    lastBudget = &NewBudget(budget);
    return CodecMemorySetup(memory, method, packing, *lastBudget);
}
uint32_t Left() { return lastBudget->Available(); }

TEST(CodecMemorySetup, PackingNeedsAllFiveBlocksButForLessMem) {
    const struct {
        Method method;
        uint32_t budget;
        SetupResult result;
    } cases[] = {
        {Method::Normal, kPacking, SetupResult::Ready},
        {Method::Normal, kPacking - 1, SetupResult::NotEnoughMemory},
        {Method::SuperFast, kPacking, SetupResult::Ready},
        {Method::Max, kLessMemPacking, SetupResult::NotEnoughMemory},
        {Method::Fast, kLessMemPacking, SetupResult::NotEnoughMemory},
        {Method::LessMem, kLessMemPacking, SetupResult::Ready},
        {Method::LessMem, kLessMemPacking - 1, SetupResult::NotEnoughMemory},
    };
    // Max with 161568 bytes shows the order at work: history and output leave 65536, plane A takes
    // 64032, and the remaining 1504 cannot hold plane B.
    for (const auto& c : cases) {
        SCOPED_TRACE(encoder_test::MethodName(c.method));
        SCOPED_TRACE(c.budget);
        CodecMemory memory;
        EXPECT_EQ(SetupWith(c.budget, c.method, true, memory), c.result);
        // A failed setup keeps the blocks it got, so only a successful one must use up the budget
        // exactly.
        if (c.result == SetupResult::Ready) {
            EXPECT_EQ(Left(), 0u);
        }
    }
}

TEST(CodecMemorySetup, ExtractingAndTestingTakeOnlyHistoryAndOutput) {
    for (const Method m : encoder_test::kAllMethods) {
        CodecMemory memory;
        ASSERT_EQ(SetupWith(kDecoding, m, false, memory), SetupResult::Ready);
        EXPECT_NE(memory.history, nullptr);
        EXPECT_NE(memory.output, nullptr);
        EXPECT_EQ(memory.planeA, nullptr);
        EXPECT_EQ(memory.heads, nullptr);
        EXPECT_EQ(Left(), 0u);
    }
    CodecMemory memory;
    EXPECT_EQ(SetupWith(kDecoding - 1, Method::Normal, false, memory),
              SetupResult::NotEnoughMemory);
}

TEST(UnpackingMemorySetup, TakesWhatTheSetupForExtractingTakes) {
    // The sizes step around each block's limit: one byte short of history, history alone, one byte
    // short of both, both exactly, and far more than needed.
    const uint32_t budgets[] = {kHistoryBlock - 1, kHistoryBlock, kDecoding - 1, kDecoding,
                                kPacking};
    for (const Method m : encoder_test::kAllMethods) {
        for (const uint32_t budget : budgets) {
            SCOPED_TRACE(encoder_test::MethodName(m));
            SCOPED_TRACE(budget);
            CodecMemory shared, own;
            const SetupResult expected = SetupWith(budget, m, false, shared);
            // Saved now because the next line but one points lastBudget at another pool.
            const uint32_t left = Left();
            lastBudget = &NewBudget(budget);
            EXPECT_EQ(UnpackingMemorySetup(own, m, *lastBudget), expected);
            EXPECT_EQ(Left(), left);
            EXPECT_EQ(own.history != nullptr, shared.history != nullptr);
            EXPECT_EQ(own.output != nullptr, shared.output != nullptr);
            EXPECT_EQ(own.planeA, nullptr);
            EXPECT_EQ(own.planeB, nullptr);
            EXPECT_EQ(own.heads, nullptr);
            EXPECT_FALSE(own.packing);
            EXPECT_EQ(own.method, m);
            EXPECT_EQ(own.superFastMark, shared.superFastMark);
        }
    }
}

TEST(CodecMemorySetup, BlocksTakenBeforeAFailureStayTaken) {
    CodecMemory memory;
    // 160164 bytes: history, output and plane A take 160064, and the 100 left over must survive
    // the failed request for plane B.
    const uint32_t budget = kDecoding + kPlaneBlock + 100;  // plane B does not fit
    EXPECT_EQ(SetupWith(budget, Method::Normal, true, memory), SetupResult::NotEnoughMemory);
    EXPECT_NE(memory.planeA, nullptr);
    EXPECT_EQ(memory.planeB, nullptr);
    EXPECT_EQ(Left(), 100u);
}

TEST(CodecMemorySetup, FillsClassTablesAndMarksSuperFast) {
    CodecMemory superFast, fast, normal;
    ASSERT_EQ(SetupWith(kPacking, Method::SuperFast, true, superFast), SetupResult::Ready);
    ASSERT_EQ(SetupWith(kPacking, Method::Fast, true, fast), SetupResult::Ready);
    ASSERT_EQ(SetupWith(kPacking, Method::Normal, true, normal), SetupResult::Ready);
    EXPECT_TRUE(superFast.superFastMark);
    EXPECT_FALSE(fast.superFastMark);
    EXPECT_FALSE(normal.superFastMark);
    for (const CodecMemory* m : {&superFast, &fast}) {
        // The index is length - 2. For 94 the top bit is 6, so the class is 8 + 4 * 3 + 1 = 21;
        // the planes hold classes doubled, here 42.
        EXPECT_EQ(m->planeA[94], 2 * 21);     // length 96
        // The index is distance - 1, and 32769 is the first value of class 31.
        EXPECT_EQ(m->planeB[32769], 2 * 31);  // distance 32770
    }
    // Setup writes nothing to the planes for Normal, so this zero is what the block held when it
    // was taken.
    EXPECT_EQ(normal.planeA[94], 0);  // chain links, filled per block
}

TEST(CodecMemorySetup, LessMemPacksWhereTheOthersRunShort) {
    CodecMemory lessMem, fast;
    ASSERT_EQ(SetupWith(kLessMemPacking, Method::LessMem, true, lessMem), SetupResult::Ready);
    // One byte short fails at the heads, which are taken last, after both planes.
    ASSERT_EQ(SetupWith(kPacking - 1, Method::Fast, true, fast), SetupResult::NotEnoughMemory);
    const auto data = encoder_test::RandomBytes(50000, 1, 5);
    // Both methods must give identical blocks, so a change to the matches or codes of one has to
    // be made in the other. The Fast side packs with a memory of its own, since the setup of fast
    // failed and left its heads null.
    EXPECT_EQ(PackData(lessMem, data).blocks,
              PackData(encoder_test::PackingMemory(Method::Fast), data).blocks);
}

}  // namespace
}  // namespace zeb
