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
    // Each block sees at most the 32003 bytes from its header on, as from the driver's
    // input buffer; the blocks are read where they stand.
    size_t at = 0;  // offset of the next block header
    uint64_t done = 0;
    CheckValue check{};
    while (done < uncompressedSize) {
        const uint32_t held =
            static_cast<uint32_t>(std::min<size_t>(kMaxBlockBytes, blocks.size() - at));
        const BlockOutput block = UnpackBlock(decoder, blocks.data() + at, held, memory.history);
        if (block.status != BlockStatus::Ok) {
            result.damaged = true;
            break;
        }
        result.bytes.insert(result.bytes.end(), block.bytes, block.bytes + block.count);
        UpdateCheckValue(check, {block.bytes, block.count});
        done += block.count;
        at += block.next;
    }
    // Blocks that produce more than the entry's size do not belong to it.
    if (done > uncompressedSize) result.damaged = true;
    result.checkValue = check;
    return result;
}

}  // namespace zeb
