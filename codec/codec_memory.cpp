// codec_memory.cpp — the codec's blocks for a command, allocated once per run against the
// memory budget; packing also fills the method's tables.
#include "codec/codec_memory.h"

#include "codec/memory_blocks.h"
#include "codec/methods.h"
#include "codec/ultra.h"

namespace zeb {

SetupResult CodecMemorySetup(CodecMemory& memory, Method method, bool packing,
                             MemoryBudget& budget) {
    if (!packing) return UnpackingMemorySetup(memory, method, budget);
    memory.method = method;
    memory.packing = true;
    memory.superFastMark = false;
    const bool planes = method != Method::LessMem;
    if (!TakeBlock(budget, memory.history, kHistoryBlock)) return SetupResult::NotEnoughMemory;
    if (!TakeBlock(budget, memory.output, kOutputBlock)) return SetupResult::NotEnoughMemory;
    if (method == Method::Ultra) {
        // Ultra keeps its trees and parses in a workspace of its own, not in the DOS blocks.
        if (!OnParagraph(memory.history) || !OnParagraph(memory.output))
            return SetupResult::NotParagraphAligned;
        memory.ultra = NewUltraWorkspace();
        return SetupResult::Ready;
    }
    if (planes) {
        if (!TakeBlock(budget, memory.planeA, kPlaneBlock)) return SetupResult::NotEnoughMemory;
        if (!TakeBlock(budget, memory.planeB, kPlaneBlock)) return SetupResult::NotEnoughMemory;
    }
    uint8_t* heads = nullptr;
    if (!TakeBlock(budget, heads, kHeadBlock)) return SetupResult::NotEnoughMemory;
    memory.heads = reinterpret_cast<uint16_t*>(heads);
    if (!OnParagraph(memory.history) || !OnParagraph(memory.output))
        return SetupResult::NotParagraphAligned;
    if (planes && (!OnParagraph(memory.planeA) || !OnParagraph(memory.planeB)))
        return SetupResult::NotParagraphAligned;
    if (!OnParagraph(memory.heads)) return SetupResult::NotParagraphAligned;
    if (method == Method::SuperFast || method == Method::Fast)
        FillClassTables(memory.planeA, memory.planeB);
    // The fixed tables are built at compile time; only the entry mark is left to set.
    if (method == Method::SuperFast) memory.superFastMark = true;
    return SetupResult::Ready;
}

}  // namespace zeb
