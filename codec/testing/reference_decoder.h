// reference_decoder.h — the plain twin of the decoder: bit-by-bit tree walks, byte loops, the
// driver's refill as written. Slow and obvious; tests compare the fast decoder against it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/stream_format.h"

namespace zeb::testing {

struct ReferenceResult {
    std::vector<uint8_t> bytes;
    CheckValue checkValue{};
    bool damaged = false;
};

ReferenceResult ReferenceUnpack(std::span<const uint8_t> blocks, uint32_t uncompressedSize,
                                bool fixedTables);

}  // namespace zeb::testing
