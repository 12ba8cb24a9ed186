// codec_memory.h — the codec's buffers, allocated once per run against a memory budget the
// caller passes in.
#pragma once

#include <cstdint>

#include "codec/memory_budget.h"

namespace zeb {

enum class Method : uint8_t {
    SuperFast = 0,
    Fast = 1,
    LessMem = 2,
    Normal = 3,
    Max = 4,
    Ultra = 5,  // the command line's sixth method; requests name only the five others
};

struct UltraWorkspace;

inline constexpr uint32_t kHistoryBlock = 64016;  // the codec uses 64006
inline constexpr uint32_t kHistorySize = 64006;
inline constexpr uint32_t kOutputBlock = 32016;
inline constexpr uint32_t kPlaneBlock = 64032;  // 64006 used
inline constexpr uint32_t kHeadBlock = 65536;   // 32768 entries of 16 bits
inline constexpr uint32_t kChunkSize = 32000;
inline constexpr uint32_t kChunkStart = 32003;  // a chunk stands at history 32003 .. end - 1

enum class SetupResult : int {
    Ready = 10000,
    NotEnoughMemory = 10001,
    NotParagraphAligned = 10002
};

struct CodecMemory {
    uint8_t* history = nullptr;  // kHistoryBlock bytes
    uint8_t* output = nullptr;   // kOutputBlock bytes; the decoder's input block buffer
    uint8_t* planeA = nullptr;   // packing, not LessMem
    uint8_t* planeB = nullptr;
    uint16_t* heads = nullptr;        // packing
    UltraWorkspace* ultra = nullptr;  // packing with Ultra, in host memory beside the budget
    Method method = Method::Normal;
    bool packing = false;
    bool superFastMark = false;  // every entry written gets flag bit 3
    // Every head is the empty mark: set by the packing of an entry that emptied the few heads
    // it used; whoever writes a head clears it.
    bool headsEmpty = false;
};

// Allocates the blocks for a command (packing: every command word but "test..."/"extr...")
// and fills the method's tables, taking the blocks from the budget. Blocks already allocated
// stay allocated on a failure. Memories set up from separate budgets share nothing: two of them
// may pack or unpack at once in two threads.
SetupResult CodecMemorySetup(CodecMemory& memory, Method method, bool packing,
                             MemoryBudget& budget);

// The same as CodecMemorySetup(memory, method, false, budget): history and output only, no
// tables. It needs none of the encoder, so the self-extractor links without it.
SetupResult UnpackingMemorySetup(CodecMemory& memory, Method method, MemoryBudget& budget);

}  // namespace zeb
