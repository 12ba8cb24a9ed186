// memory.h — the budget of free conventional memory that the codec allocates against.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zeb::os {

// Default budget: enough for every method (set by "memory BYTES" in zebos.cnf).
inline constexpr uint32_t kDefaultMemoryBudget = 600000;

void SetMemoryBudget(uint32_t bytes);
// Bytes still free in the budget.
uint32_t MemAvail();
// A zero-filled block aligned to 16 bytes, or nullptr when the budget cannot hold it. Blocks
// live until the program ends.
void* AllocateBlock(size_t bytes);

}  // namespace zeb::os
