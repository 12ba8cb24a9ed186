// memory_test.cpp — the conventional-memory budget.
#include "os/memory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zeb::os {
namespace {

// Checks the paragraph arithmetic: 100 bytes cost 112 and leave 888; 889 rounds up to 896 and is
// refused at no cost; 880 is exactly 55 paragraphs. The budget is global, so the default is put
// back.
TEST(MemoryBudget, BlocksAreAlignedZeroedAndCounted) {
    SetMemoryBudget(1000);
    auto* a = static_cast<uint8_t*>(AllocateBlock(100));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a[i], 0);
    EXPECT_EQ(MemAvail(), 1000u - 112);  // whole paragraphs
    EXPECT_EQ(AllocateBlock(889), nullptr);
    EXPECT_EQ(MemAvail(), 888u);
    EXPECT_NE(AllocateBlock(880), nullptr);
    EXPECT_EQ(MemAvail(), 8u);
    SetMemoryBudget(kDefaultMemoryBudget);
}

}  // namespace
}  // namespace zeb::os
