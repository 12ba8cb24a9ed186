// unpacking_memory.cpp — the memory setup of extracting and testing: history and output only.
// Kept apart from the packing setup so that a program that only unpacks links no encoder code.
#include "codec/codec_memory.h"
#include "codec/memory_blocks.h"

namespace zeb {

SetupResult UnpackingMemorySetup(CodecMemory& memory, Method method, MemoryBudget& budget) {
    memory.method = method;
    memory.packing = false;
    memory.superFastMark = false;
    if (!TakeBlock(budget, memory.history, kHistoryBlock)) return SetupResult::NotEnoughMemory;
    if (!TakeBlock(budget, memory.output, kOutputBlock)) return SetupResult::NotEnoughMemory;
    if (!OnParagraph(memory.history) || !OnParagraph(memory.output))
        return SetupResult::NotParagraphAligned;
    if (method == Method::SuperFast) memory.superFastMark = true;
    return SetupResult::Ready;
}

}  // namespace zeb
