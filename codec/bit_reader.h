// bit_reader.h — reads a block payload least significant bit first through a 64-bit buffer.
#pragma once

#include <cstdint>
#include <cstring>

#include "codec/stream_format.h"

namespace zeb {

// Bits come from bit 0 of each byte upward. Past the held bytes the reader yields zero bits;
// it never stops, so the block end compares the position with `held` once (Offset()).
// A copy of it lives in locals for a whole block: all members are inline and plain.
struct BitReader {
    const uint8_t* data = nullptr;
    uint32_t held = 0;                // input bytes that may be read
    uint32_t pos = kBlockHeaderSize;  // next byte to load; the payload starts after the header
    uint32_t count = 0;               // valid bits in `bits`, from bit 0
    uint64_t bits = 0;

    // Afterwards at least 56 bits are valid.
    void Refill() {
        if (pos + 8 <= held) [[likely]] {
            uint64_t word;
            std::memcpy(&word, data + pos, 8);
            bits |= word << count;
        } else {
            RefillTail();
        }
        pos += (63 - count) >> 3;
        count |= 56;
    }
    // The same without the check, where the caller knows that pos + 8 <= held.
    void RefillUnchecked() {
        uint64_t word;
        std::memcpy(&word, data + pos, 8);
        bits |= word << count;
        pos += (63 - count) >> 3;
        count |= 56;
    }
    // The last bytes one by one; none past the held ones.
    void RefillTail() {
        uint64_t word = 0;
        for (uint32_t i = 0; i < 8 && pos + i < held; ++i)
            word |= static_cast<uint64_t>(data[pos + i]) << (8 * i);
        bits |= word << count;
    }
    // The next n bits (n <= count, n <= 32) as a number, first bit as bit 0.
    uint32_t Peek(uint32_t n) const {
        return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1));
    }
    void Consume(uint32_t n) {
        bits >>= n;
        count -= n;
    }
    uint32_t Take(uint32_t n) {
        const uint32_t value = Peek(n);
        Consume(n);
        return value;
    }
    // Offset of the byte that holds the next unread bit; the next block header follows it.
    uint32_t Offset() const { return (pos * 8 - count) >> 3; }
};

}  // namespace zeb
