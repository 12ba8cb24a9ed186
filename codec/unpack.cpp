// unpack.cpp — decodes one entry's block sequence held in memory.
#include "codec/unpack.h"

#include <algorithm>
#include <cstring>

#include "codec/decoder.h"
#include "codec/stream_format.h"

namespace zeb {

UnpackResult UnpackData(CodecMemory& memory, std::span<const uint8_t> blocks,
                        uint32_t uncompressedSize, bool fixedTables) {
    UnpackResult result{{}, {}, false};
    // A hostile size must not reserve gigabytes; the vector grows past this when it must.
    result.bytes.reserve(std::min<uint32_t>(uncompressedSize, 1u << 24));
    Decoder decoder;
    StartEntry(decoder, fixedTables);
    std::memset(memory.history, 0, kHistorySize);
    uint8_t* const input = memory.output;
    uint32_t held = 0;      // valid bytes in the input buffer
    uint32_t used = 0;      // of these, taken by blocks already decoded
    size_t source = 0;      // next byte of blocks to read
    uint64_t done = 0;
    CheckValue check{};
    while (done < uncompressedSize) {
        const uint32_t keep = held - used;
        std::memmove(input, input + used, keep);
        const uint32_t piece =
            static_cast<uint32_t>(std::min<size_t>(kMaxBlockBytes - keep, blocks.size() - source));
        if (piece != 0) std::memcpy(input + keep, blocks.data() + source, piece);
        source += piece;
        held = keep + piece;
        const BlockOutput block = UnpackBlock(decoder, input, held, memory.history);
        if (block.status != BlockStatus::Ok) {
            result.damaged = true;
            break;
        }
        result.bytes.insert(result.bytes.end(), block.bytes, block.bytes + block.count);
        UpdateCheckValue(check, {block.bytes, block.count});
        done += block.count;
        used = block.next;
    }
    // Blocks that produce more than the entry's size do not belong to it.
    if (done > uncompressedSize) result.damaged = true;
    result.checkValue = check;
    return result;
}

}  // namespace zeb
