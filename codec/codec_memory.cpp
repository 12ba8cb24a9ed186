// codec_memory.cpp — the codec's blocks, allocated once per run against the memory budget.
#include "codec/codec_memory.h"

#include <cstddef>

#include "codec/methods.h"
#include "os/memory.h"

namespace zeb {

namespace {

// A block is taken only when the free memory holds that very block.
bool Allocate(uint8_t*& block, uint32_t bytes) {
    if (os::MemAvail() < bytes) return false;
    block = static_cast<uint8_t*>(os::AllocateBlock(bytes));
    return block != nullptr;
}

bool OnParagraph(const void* block) { return reinterpret_cast<uintptr_t>(block) % 16 == 0; }

}  // namespace

SetupResult CodecMemorySetup(CodecMemory& memory, Method method, bool packing) {
    memory.method = method;
    memory.packing = packing;
    memory.superFastMark = false;
    const bool planes = packing && method != Method::LessMem;
    if (!Allocate(memory.history, kHistoryBlock)) return SetupResult::NotEnoughMemory;
    if (!Allocate(memory.output, kOutputBlock)) return SetupResult::NotEnoughMemory;
    if (packing) {
        if (planes) {
            if (!Allocate(memory.planeA, kPlaneBlock)) return SetupResult::NotEnoughMemory;
            if (!Allocate(memory.planeB, kPlaneBlock)) return SetupResult::NotEnoughMemory;
        }
        uint8_t* heads = nullptr;
        if (!Allocate(heads, kHeadBlock)) return SetupResult::NotEnoughMemory;
        memory.heads = reinterpret_cast<uint16_t*>(heads);
    }
    if (!OnParagraph(memory.history) || !OnParagraph(memory.output))
        return SetupResult::NotParagraphAligned;
    if (packing) {
        if (planes && (!OnParagraph(memory.planeA) || !OnParagraph(memory.planeB)))
            return SetupResult::NotParagraphAligned;
        if (!OnParagraph(memory.heads)) return SetupResult::NotParagraphAligned;
    }
    if (packing && (method == Method::SuperFast || method == Method::Fast))
        FillClassTables(memory.planeA, memory.planeB);
    // The fixed tables are built at compile time; only the entry mark is left to set.
    if (method == Method::SuperFast) memory.superFastMark = true;
    return SetupResult::Ready;
}

}  // namespace zeb
