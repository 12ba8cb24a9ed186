// stream_format.cpp — the check value over a block's bytes.
#include "codec/stream_format.h"

#include <bit>

namespace zeb {

static_assert(std::endian::native == std::endian::little);

void UpdateCheckValue(CheckValue& value, std::span<const uint8_t> bytes) {
    // Eight bytes at a time: byte i of a little-endian word lands in lane i mod 4 either way,
    // so the two halves of the folded word are XORed together at the end.
    uint64_t lanes = 0;
    size_t i = 0;
    const size_t whole = bytes.size() & ~size_t{7};
    for (; i < whole; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        lanes ^= word;
    }
    uint8_t s[4] = {value[0], value[1], value[2], value[3]};
    for (uint32_t b = 0; b < 8; ++b) s[b & 3] ^= static_cast<uint8_t>(lanes >> (8 * b));
    for (; i < bytes.size(); ++i) s[i & 3] ^= bytes[i];
    value = {s[0], s[1], s[2], s[3]};
}

}  // namespace zeb
