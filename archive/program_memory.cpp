// program_memory.cpp — the codec's budget over the platform's memory service.
#include "archive/program_memory.h"

#include "os/memory.h"

namespace zeb {
namespace {

class OsBudget final : public MemoryBudget {
  public:
    uint32_t Available() const override { return os::MemAvail(); }
    void* Allocate(size_t bytes) override { return os::AllocateBlock(bytes); }
};

}  // namespace

MemoryBudget& ProgramMemory() {
    static OsBudget budget;
    return budget;
}

}  // namespace zeb
