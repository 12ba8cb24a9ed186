// stream_format.cpp — the check value over a block's bytes.
#include "codec/stream_format.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zeb {

static_assert(std::endian::native == std::endian::little);

void UpdateCheckValue(CheckValue& value, std::span<const uint8_t> bytes) {
    // Eight bytes at a time: byte i of a little-endian word lands in lane i mod 4 either way,
    // so the two halves of the folded word are XORed together at the end.
    uint64_t lanes = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Four 16-byte words per step into two sums (each word's halves start at a multiple of 4).
    const size_t wide = bytes.size() & ~size_t{63};
    if (wide != 0) {
        __m128i a = _mm_setzero_si128();
        __m128i b = _mm_setzero_si128();
        for (; i < wide; i += 64) {
            const auto* p = reinterpret_cast<const __m128i*>(bytes.data() + i);
            a = _mm_xor_si128(a, _mm_xor_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)));
            b = _mm_xor_si128(b, _mm_xor_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
        }
        a = _mm_xor_si128(a, b);
        lanes = static_cast<uint64_t>(_mm_cvtsi128_si64(a)) ^
                static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(a, a)));
    }
#endif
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
