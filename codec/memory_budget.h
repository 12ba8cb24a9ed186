// memory_budget.h — the free memory the codec's blocks are taken from, passed in by the caller:
// a program hands over its conventional-memory budget, a thread or a tool a pool of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zeb {

class MemoryBudget {
  public:
    virtual ~MemoryBudget() = default;
    // Bytes still free.
    virtual uint32_t Available() const = 0;
    // A zero-filled block aligned to 16 bytes, counted in whole paragraphs; nullptr when the
    // budget cannot hold it.
    virtual void* Allocate(size_t bytes) = 0;
};

// A budget of its own in host memory; its blocks live as long as the pool.
class BlockPool final : public MemoryBudget {
  public:
    explicit BlockPool(uint32_t bytes) : free_(bytes) {}
    uint32_t Available() const override { return free_; }
    void* Allocate(size_t bytes) override;

  private:
    struct Free {
        void operator()(void* block) const;
    };
    uint32_t free_;
    std::vector<std::unique_ptr<void, Free>> blocks_;
};

}  // namespace zeb
