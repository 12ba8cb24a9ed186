// memory_blocks.h — taking one of the codec's blocks from the memory budget.
#pragma once

#include <cstdint>

#include "os/memory.h"

namespace zeb {

// A block is taken only when the free memory holds that very block.
inline bool TakeBlock(uint8_t*& block, uint32_t bytes) {
    if (os::MemAvail() < bytes) return false;
    block = static_cast<uint8_t*>(os::AllocateBlock(bytes));
    return block != nullptr;
}

inline bool OnParagraph(const void* block) { return reinterpret_cast<uintptr_t>(block) % 16 == 0; }

}  // namespace zeb
