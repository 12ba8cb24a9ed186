// memory.cpp — the conventional-memory budget and its 16-byte aligned blocks.
#include "os/memory.h"

#include <cstdlib>
#include <cstring>

namespace zeb::os {
namespace {

uint32_t freeBytes = kDefaultMemoryBudget;

// Every block handed out, newest first, linked through a paragraph in front of it: blocks live
// until the program ends and stay reachable, so a leak checker sees them as held, not lost.
void* newestBlock = nullptr;

}  // namespace

void SetMemoryBudget(uint32_t bytes) { freeBytes = bytes; }

uint32_t MemAvail() { return freeBytes; }

void* AllocateBlock(size_t bytes) {
    // Blocks are counted in whole paragraphs, as DOS handed them out.
    const size_t rounded = (bytes + 15) / 16 * 16;
    if (rounded < bytes || rounded > freeBytes) return nullptr;
    const size_t held = rounded == 0 ? 16 : rounded;
    auto* base = static_cast<unsigned char*>(std::aligned_alloc(16, 16 + held));
    if (base == nullptr) return nullptr;
    std::memcpy(base, &newestBlock, sizeof newestBlock);
    newestBlock = base;
    std::memset(base + 16, 0, held);
    freeBytes -= static_cast<uint32_t>(rounded);
    return base + 16;
}

}  // namespace zeb::os
