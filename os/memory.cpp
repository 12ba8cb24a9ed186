// memory.cpp — the conventional-memory budget and its 16-byte aligned blocks.
#include "os/memory.h"

#include <cstdlib>
#include <cstring>

namespace zeb::os {
namespace {

uint32_t freeBytes = kDefaultMemoryBudget;

}  // namespace

void SetMemoryBudget(uint32_t bytes) { freeBytes = bytes; }

uint32_t MemAvail() { return freeBytes; }

void* AllocateBlock(size_t bytes) {
    // Blocks are counted in whole paragraphs, as DOS handed them out.
    const size_t rounded = (bytes + 15) / 16 * 16;
    if (rounded < bytes || rounded > freeBytes) return nullptr;
    void* block = std::aligned_alloc(16, rounded == 0 ? 16 : rounded);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, rounded == 0 ? 16 : rounded);
    freeBytes -= static_cast<uint32_t>(rounded);
    return block;
}

}  // namespace zeb::os
