// memory_blocks.h — taking one of the codec's blocks from the memory budget.
#pragma once

#include <cstdint>

#include "codec/memory_budget.h"

namespace zeb {

// A block is taken only when the free memory holds that very block.
inline bool TakeBlock(MemoryBudget& budget, uint8_t*& block, uint32_t bytes) {
    if (budget.Available() < bytes) return false;
    block = static_cast<uint8_t*>(budget.Allocate(bytes));
    return block != nullptr;
}

inline bool OnParagraph(const void* block) { return reinterpret_cast<uintptr_t>(block) % 16 == 0; }

}  // namespace zeb
