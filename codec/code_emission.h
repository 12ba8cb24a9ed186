// code_emission.h — bit writer, Huffman code lengths from the node list, the code tables of a
// block, the table header and the writing of literals and matches.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/stream_format.h"

namespace zeb {

inline constexpr uint32_t kPayloadStart = kBlockHeaderSize;  // the header is written last
inline constexpr uint32_t kOverflowLimit = 31997;            // a block at this offset is given up
inline constexpr uint32_t kGivenUpOffset = 32003;            // never below a block length: stored
inline constexpr uint32_t kLongestSentCode = 16;             // the bit writer's limit

// Length and distance classes by bit width, for the methods that keep no lookup planes; they
// agree with LengthClass and DistanceClass of the stream format on every value.
constexpr uint32_t LengthClassByWidth(uint32_t v) {
    if (v < 8) return v;
    if (v < 256) {
        const uint32_t top = static_cast<uint32_t>(std::bit_width(v)) - 1;  // 3 .. 7
        return 8 + 4 * (top - 3) + ((v >> (top - 2)) & 3);
    }
    if (v < 320) return 28;
    if (v < 448) return 29;
    if (v < kFirstLongLengthValue) return 30;
    return 31;
}
constexpr uint32_t DistanceClassByWidth(uint32_t w) {
    if (w < 5) return w;
    if (w >= 32769) return 31;
    const uint32_t extra = static_cast<uint32_t>(std::bit_width(w - 1)) - 2;  // 1 .. 13
    return 2 * extra + 3 + (((w - 1) >> extra) & 1);
}

// Code lengths of a Huffman code built on a weight-ordered node list: a node goes in front of
// all nodes of equal or greater weight. Leaves enter from symbol 0 up (Ascending: the 290-slot
// literal/length alphabet) or from the highest symbol down (Descending: distance and
// code-length alphabets). One used symbol gets length 1; there is no length limit.
enum class LeafOrder { Ascending, Descending };
void HuffmanLengths(const uint16_t* counts, uint32_t symbols, LeafOrder order, uint8_t* lengths);

// A code ready for writing: length (0 = unused) and code, bit-reversed over its length.
template <uint32_t N>
struct EncodeTable {
    std::array<uint8_t, N> lengths{};
    std::array<uint32_t, N> codes{};
};
using LiteralCodes = EncodeTable<kLiteralCodeSlots>;
using DistanceCodes = EncodeTable<kDistanceSymbols>;

// Super Fast's codes, from the fixed tables of the stream format.
inline constexpr LiteralCodes kFixedLiteralCodeTable = [] {
    LiteralCodes t;
    for (uint32_t s = 0; s < kLiteralSymbols; ++s) {
        t.lengths[s] = kFixedLiteralLengths[s];
        t.codes[s] = kFixedLiteralCodes[s];
    }
    return t;
}();
inline constexpr DistanceCodes kFixedDistanceCodeTable = [] {
    DistanceCodes t;
    for (uint32_t s = 0; s < kDistanceSymbols; ++s) {
        t.lengths[s] = kFixedDistanceLengths[s];
        t.codes[s] = kFixedDistanceCodes[s];
    }
    return t;
}();

// Writes n-bit values least significant bit first from offset 3 of the output block buffer.
// Whole bytes are stored four at a time and the end eight at a time, so the buffer needs 12
// spare bytes behind the last offset reached: the 32016-byte block has them, since a symbol
// (at most 62 bits) starts below offset 31997.
struct BitWriter {
    uint8_t* base = nullptr;
    uint8_t* next = nullptr;  // first byte not yet stored
    uint64_t bits = 0;        // pending bits, bit 0 first
    uint32_t count = 0;       // pending bit count, below 32 between calls

    explicit BitWriter(uint8_t* output) : base(output), next(output + kPayloadStart) {}
    // value < 2^width, width <= 32.
    // The low word is stored every time and kept only once it is full, without a branch:
    // a store that is not kept is overwritten by the next one or by Finish.
    void Put(uint32_t value, uint32_t width) {
        bits |= static_cast<uint64_t>(value) << count;
        count += width;
        const auto word = static_cast<uint32_t>(bits);
        std::memcpy(next, &word, 4);
        const uint32_t full = count & 32;
        next += full >> 3;
        bits >>= full;
        count -= full;
    }
    // The byte offset o of the bit position.
    uint32_t Offset() const { return static_cast<uint32_t>(next - base) + (count >> 3); }
    // Stores the pending bits and the rest of the byte holding them (zero); returns o. The
    // block then takes o + 1 bytes, header included.
    uint32_t Finish() {
        std::memcpy(next, &bits, 8);
        return Offset();
    }
};

// Builds the three codes of a dynamic block from its counts (literal/length 290 slots,
// distance 32) and writes the table header. False when one of the three tables cannot be
// sent (its used lengths span more than 14, or a code is longer than 16 bits): the block is
// then given up and nothing is written.
bool WriteTableHeader(BitWriter& writer, const uint16_t* literalCounts,
                      const uint16_t* distanceCounts, LiteralCodes& literals,
                      DistanceCodes& distances);

// The same for codes whose lengths are already set: fills in their codes and writes the
// table header; false (nothing written) when a table cannot be sent.
bool WriteCodeTables(BitWriter& writer, LiteralCodes& literals, DistanceCodes& distances);
// Whether one table of the header can be sent with these lengths: its used lengths span at
// most 14 and none is longer than 16 bits.
bool TableSendable(const uint8_t* lengths, uint32_t symbols);

inline void WriteLiteral(BitWriter& w, const LiteralCodes& t, uint32_t c) {
    w.Put(t.codes[c], t.lengths[c]);
}
// A match given by v = L - 2 with its class k and w = d - 1 with its class j.
inline void WriteMatch(BitWriter& w, const LiteralCodes& lt, const DistanceCodes& dt, uint32_t v,
                       uint32_t k, uint32_t wv, uint32_t j) {
    const uint32_t ls = kFirstLengthSymbol + k;
    const CodeClass lc = kLengthClasses[k];  // class 31 has base 0: its bits carry v whole
    w.Put(lt.codes[ls] | ((v - lc.base) << lt.lengths[ls]), lt.lengths[ls] + lc.extraBits);
    const CodeClass dc = kDistanceClasses[j];
    w.Put(dt.codes[j] | ((wv - dc.base) << dt.lengths[j]), dt.lengths[j] + dc.extraBits);
}

}  // namespace zeb
