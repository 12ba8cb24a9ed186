// memory_budget.cpp — the block pool: paragraph-counted, zero-filled, 16-byte aligned blocks.
#include "codec/memory_budget.h"

#include <cstdlib>
#include <cstring>

namespace zeb {

void BlockPool::Free::operator()(void* block) const { std::free(block); }

void* BlockPool::Allocate(size_t bytes) {
    const size_t rounded = (bytes + 15) / 16 * 16;
    // Near the top of size_t the + 15 wraps, so SIZE_MAX would round to 0; the first test refuses
    // it.
    if (rounded < bytes || rounded > free_) return nullptr;
    void* block = std::aligned_alloc(16, rounded == 0 ? 16 : rounded);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, rounded == 0 ? 16 : rounded);
    blocks_.emplace_back(block);
    // The cast loses nothing, as rounded is at most free_; a request of 0 bytes gets 16 but takes
    // 0 off.
    free_ -= static_cast<uint32_t>(rounded);
    return block;
}

}  // namespace zeb
