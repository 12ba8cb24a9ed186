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
inline constexpr uint32_t kLongestSentCode = 16;             // longer codes are not sent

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

// The distance class of w from a small table: w itself up to 256; above, (w - 1) >> 7 alone
// decides, since every class there has 7 extra bits or more.
inline constexpr uint32_t kNearDistances = 257;
inline constexpr std::array<uint8_t, kNearDistances + 512> kDistanceClassTable = [] {
    std::array<uint8_t, kNearDistances + 512> t{};
    for (uint32_t w = 0; w < kNearDistances; ++w)
        t[w] = static_cast<uint8_t>(DistanceClassByWidth(w));
    for (uint32_t i = 0; i < 512; ++i)
        t[kNearDistances + i] = static_cast<uint8_t>(DistanceClassByWidth((i << 7) + 1));
    return t;
}();
inline uint32_t DistanceClassOf(uint32_t w) {  // w < 65537
    return kDistanceClassTable[w < kNearDistances ? w : kNearDistances + ((w - 1) >> 7)];
}

// Super Fast's symbols in the fixed codes, each ready as (bits, width) in one word: the
// bits in the low 24, the width above them.
inline constexpr uint32_t kShortLengthValues =
    256;  // v below this: classes with at most 5 extra bits
struct FixedCodeWords {
    std::array<uint32_t, kLiteralSymbols> literals{};         // code of each literal symbol
    std::array<uint32_t, kShortLengthValues> shortLengths{};  // length code and extra of v
    std::array<uint32_t, kDistanceSymbols> distanceCodes{};   // code of each class
};
inline constexpr FixedCodeWords kFixedCodeWords = [] {
    FixedCodeWords t;
    for (uint32_t s = 0; s < kLiteralSymbols; ++s)
        t.literals[s] = kFixedLiteralCodes[s] | uint32_t{kFixedLiteralLengths[s]} << 24;
    for (uint32_t v = 0; v < kShortLengthValues; ++v) {
        const uint32_t k = LengthClassByWidth(v), s = kFirstLengthSymbol + k;
        const CodeClass c = kLengthClasses[k];
        t.shortLengths[v] = (kFixedLiteralCodes[s] | (v - c.base) << kFixedLiteralLengths[s]) |
                            (kFixedLiteralLengths[s] + uint32_t{c.extraBits}) << 24;
    }
    for (uint32_t j = 0; j < kDistanceSymbols; ++j)
        t.distanceCodes[j] = kFixedDistanceCodes[j] | uint32_t{kFixedDistanceLengths[j]} << 24;
    return t;
}();

// Writes values least significant bit first from offset 3 of the output block buffer. Each
// Put stores the whole 64-bit buffer and moves on by the bytes it filled, so that fewer than 8
// bits stay pending; the buffer needs 8 spare bytes behind the last offset reached: the
// 32016-byte block has them, since a symbol (at most 62 bits) starts below offset 31997.
struct BitWriter {
    uint8_t* base = nullptr;
    uint8_t* next = nullptr;  // the byte that holds the next bit
    uint64_t bits = 0;        // pending bits, bit 0 first
    uint32_t count = 0;       // pending bit count, below 8 between calls

    explicit BitWriter(uint8_t* output) : base(output), next(output + kPayloadStart) {}
    // value < 2^width, width <= 56.
    void Put(uint64_t value, uint32_t width) {
        bits |= value << count;
        count += width;
        std::memcpy(next, &bits, 8);
        next += count >> 3;
        bits >>= count & ~7u;
        count &= 7;
    }
    // The byte offset o of the bit position.
    uint32_t Offset() const { return static_cast<uint32_t>(next - base); }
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

// Super Fast: a literal and a match (v = L - 2 with its class k, w = d - 1) in the fixed
// codes, each with one Put; a match takes at most 8 + 15 + 5 + 15 bits.
inline void WriteFixedLiteral(BitWriter& w, uint32_t c) {
    const uint32_t e = kFixedCodeWords.literals[c];
    w.Put(e & 0xFFFFFF, e >> 24);
}
// The bits of a whole match in the fixed codes and their width.
struct FixedCode {
    uint64_t bits;
    uint32_t width;
};
inline FixedCode FixedMatchCode(uint32_t v, uint32_t k, uint32_t wv) {
    uint64_t bits;
    uint32_t width;
    if (v < kShortLengthValues) [[likely]] {
        const uint32_t e = kFixedCodeWords.shortLengths[v];
        bits = e & 0xFFFFFF;
        width = e >> 24;
    } else {
        const uint32_t e = kFixedCodeWords.literals[kFirstLengthSymbol + k];
        bits = (e & 0xFFFFFF) | uint64_t{v - kLengthClasses[k].base} << (e >> 24);
        width = (e >> 24) + kLengthClasses[k].extraBits;
    }
    const uint32_t j = DistanceClassOf(wv);
    const CodeClass dc = kDistanceClasses[j];
    const uint32_t d = kFixedCodeWords.distanceCodes[j];
    const uint32_t dWidth = d >> 24;
    bits |= (uint64_t{d & 0xFFFFFF} | uint64_t{wv - dc.base} << dWidth) << width;
    return {bits, width + dWidth + dc.extraBits};
}
inline void WriteFixedMatch(BitWriter& w, uint32_t v, uint32_t k, uint32_t wv) {
    const FixedCode c = FixedMatchCode(v, k, wv);
    w.Put(c.bits, c.width);
}

}  // namespace zeb
