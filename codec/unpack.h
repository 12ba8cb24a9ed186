// unpack.h — decodes one entry's block sequence held in memory, as the extraction driver does.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/codec_memory.h"

namespace zeb {

struct UnpackResult {
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 4> checkValue;
    bool damaged;  // the stream is broken or ends early; the entry fails its check value
};

// Decodes the blocks that follow an entry's header, path and comment until uncompressedSize
// bytes are produced. Uses memory.history; each block may take at most the 32003 bytes from
// its header on, as in the driver's input buffer. Bytes after the last block are ignored.
UnpackResult UnpackData(CodecMemory& memory, std::span<const uint8_t> blocks,
                        uint32_t uncompressedSize, bool fixedTables);

}  // namespace zeb
