// program_memory.h — the program's conventional-memory budget (set by "memory BYTES" in
// zebos.cnf) as the budget a front end hands to the codec.
#pragma once

#include "codec/memory_budget.h"

namespace zeb {

MemoryBudget& ProgramMemory();

}  // namespace zeb
