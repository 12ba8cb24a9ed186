// stream_format.h — the compressed stream shared by packing and unpacking: block header and
// flags, length and distance classes, canonical codes, table header layout, fixed tables,
// the history rule and the check value.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "codec/codec_memory.h"

namespace zeb {

// ---- Blocks -------------------------------------------------------------------------------

// A block is: flags (1 byte), block length (16-bit little-endian), payload.
inline constexpr uint32_t kBlockHeaderSize = 3;
inline constexpr uint32_t kMaxBlockLength = kChunkSize;  // 32000 decoded bytes at most
// Header and payload together never exceed this; it is also the decoder's input buffer size.
inline constexpr uint32_t kMaxBlockBytes = kBlockHeaderSize + kMaxBlockLength;  // 32003
static_assert(kMaxBlockBytes == 32003);
static_assert(kMaxBlockBytes <= kOutputBlock);

inline constexpr uint8_t kStoredBlock = 0;      // payload: block length raw bytes
inline constexpr uint8_t kCompressedBlock = 1;  // any non-zero flags value is compressed
inline constexpr uint8_t kTextBlock = 3;        // compressed; a LF follows every CR after decoding
inline constexpr uint8_t kTextBit = 2;          // the text mark, taken alone

// Entry flag bit 3: the entry's compressed blocks use the fixed tables and carry no table header.
inline constexpr uint8_t kFixedTablesFlag = 0x08;

struct BlockHeader {
    uint8_t flags = 0;
    uint16_t length = 0;  // decoded bytes of the block (before text restoration), 1 to 32000
};

constexpr BlockHeader DecodeBlockHeader(std::span<const uint8_t, kBlockHeaderSize> in) {
    return {in[0], static_cast<uint16_t>(in[1] | (in[2] << 8))};
}

constexpr void EncodeBlockHeader(const BlockHeader& header,
                                 std::span<uint8_t, kBlockHeaderSize> out) {
    out[0] = header.flags;
    out[1] = static_cast<uint8_t>(header.length);
    out[2] = static_cast<uint8_t>(header.length >> 8);
}

constexpr bool IsStoredBlock(uint8_t flags) { return flags == kStoredBlock; }
// A stored block is never a text block, whatever its other bits.
constexpr bool IsTextBlock(uint8_t flags) { return flags != kStoredBlock && (flags & kTextBit); }

// ---- Alphabets ----------------------------------------------------------------------------

inline constexpr uint32_t kLiteralSymbols = 288;     // 0-255 literals, 256-287 length classes
inline constexpr uint32_t kFirstLengthSymbol = 256;  // symbol 256 + k: length class k
inline constexpr uint32_t kLiteralCodeSlots = 290;   // the encoder's counts; 288, 289 unused
inline constexpr uint32_t kDistanceSymbols = 32;
inline constexpr uint32_t kCodeLengthSymbols = 16;
inline constexpr uint32_t kClassCount = 32;  // length classes and distance classes each
// Code lengths run from 1 to 30 (a table base of up to 15 plus a symbol of up to 15).
inline constexpr uint32_t kMaxCodeLength = 30;

// ---- Table header of a dynamic block --------------------------------------------------------
//
// In this order: N (4 bits), N + 1 code-length-code lengths (4 bits each, symbols 0..N);
// distance table: D (6 bits), and when D != 0 a base (4 bits) and D code-length symbols;
// length-class table: K (6 bits), base, K symbols for literal/length symbols 256 onward;
// literal table: L (9 bits), base, L symbols for literal/length symbols 0 onward.
// A code-length symbol v means length 0 when v is 0, else v + base.
inline constexpr uint32_t kCodeLengthCountBits = 4;   // N
inline constexpr uint32_t kCodeLengthBits = 4;        // each code-length-code length
inline constexpr uint32_t kDistanceCountBits = 6;     // D
inline constexpr uint32_t kLengthClassCountBits = 6;  // K
inline constexpr uint32_t kLiteralCountBits = 9;      // L
inline constexpr uint32_t kTableBaseBits = 4;         // Bd, Bk, Bl
// The decoder's length tables: literal/length symbols 0-511 (0-287 used), distance 0-31.
inline constexpr uint32_t kLiteralLengthSlots = 512;
// A table whose used lengths differ by more than this cannot be sent.
inline constexpr uint32_t kMaxLengthSpread = 14;

// ---- Length and distance classes ----------------------------------------------------------

// A match of length L has the length value v = L - 2 (0..32767); class k carries
// v - base in extra bits. A distance d has the value w = d - 1; class j carries w - base.
// So length = base + extra + 2 and distance = base + extra + 1.
struct CodeClass {
    uint8_t extraBits = 0;
    uint16_t base = 0;
};

constexpr std::array<CodeClass, kClassCount> MakeLengthClasses() {
    std::array<CodeClass, kClassCount> classes{};
    uint32_t base = 0;
    for (uint32_t k = 0; k < 31; ++k) {
        const uint32_t extra = k < 8 ? 0 : k < 28 ? (k - 4) / 4 : k - 22;
        classes[k] = {static_cast<uint8_t>(extra), static_cast<uint16_t>(base)};
        base += 1u << extra;
    }
    classes[31] = {15, 0};  // the 15 bits carry v whole
    return classes;
}

constexpr std::array<CodeClass, kClassCount> MakeDistanceClasses() {
    std::array<CodeClass, kClassCount> classes{};
    uint32_t base = 0;
    for (uint32_t j = 0; j < 31; ++j) {
        const uint32_t extra = j < 5 ? 0 : (j - 3) / 2;
        classes[j] = {static_cast<uint8_t>(extra), static_cast<uint16_t>(base)};
        base += 1u << extra;
    }
    classes[31] = {15, 32769};  // 15 extra bits where the rule would give 14
    return classes;
}

inline constexpr std::array<CodeClass, kClassCount> kLengthClasses = MakeLengthClasses();
inline constexpr std::array<CodeClass, kClassCount> kDistanceClasses = MakeDistanceClasses();
static_assert(kLengthClasses[8].base == 8 && kLengthClasses[8].extraBits == 1);
static_assert(kLengthClasses[28].base == 256 && kLengthClasses[28].extraBits == 6);
static_assert(kLengthClasses[29].base == 320 && kLengthClasses[29].extraBits == 7);
static_assert(kLengthClasses[30].base == 448 && kLengthClasses[30].extraBits == 8);
static_assert(kDistanceClasses[5].base == 5 && kDistanceClasses[30].base == 24577);
static_assert(kDistanceClasses[30].extraBits == 13);

inline constexpr uint32_t kMaxLengthValue = 32767;  // v of class 31
// v from this value on takes class 31: class 30 ends at v = 703 (length 705).
inline constexpr uint32_t kFirstLongLengthValue = 704;
static_assert(kLengthClasses[30].base + (1u << kLengthClasses[30].extraBits) ==
              kFirstLongLengthValue);

// The length class of v = L - 2 (0..32767).
constexpr uint32_t LengthClass(uint32_t v) {
    if (v >= kFirstLongLengthValue) return 31;
    uint32_t k = 30;
    while (kLengthClasses[k].base > v) --k;
    return k;
}

// The distance class of w = d - 1.
constexpr uint32_t DistanceClass(uint32_t w) {
    uint32_t j = 31;
    while (kDistanceClasses[j].base > w) --j;
    return j;
}

// The extra value written after the class code.
constexpr uint32_t LengthExtra(uint32_t v) { return v - kLengthClasses[LengthClass(v)].base; }
constexpr uint32_t DistanceExtra(uint32_t w) { return w - kDistanceClasses[DistanceClass(w)].base; }

static_assert(LengthClass(703) == 30 && LengthExtra(703) == 255);  // length 705
static_assert(LengthClass(704) == 31 && LengthExtra(704) == 704);  // length 706
static_assert(DistanceClass(32768) == 30 && DistanceExtra(32768) == 8191);
static_assert(DistanceClass(32769) == 31 && DistanceExtra(32769) == 0);
static_assert(LengthClass(94) == 21 && LengthExtra(94) == 14);  // length 96

// ---- Canonical codes ----------------------------------------------------------------------

constexpr std::array<uint8_t, 256> MakeByteReversal() {
    std::array<uint8_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t r = 0;
        for (uint32_t i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
        table[b] = static_cast<uint8_t>(r);
    }
    return table;
}
inline constexpr std::array<uint8_t, 256> kByteReversal = MakeByteReversal();

// The low `length` bits (0..32) of code in reverse order.
constexpr uint32_t ReverseBits(uint32_t code, uint32_t length) {
    const uint32_t reversed = (uint32_t{kByteReversal[code & 255]} << 24) |
                              (uint32_t{kByteReversal[(code >> 8) & 255]} << 16) |
                              (uint32_t{kByteReversal[(code >> 16) & 255]} << 8) |
                              kByteReversal[code >> 24];
    return length == 0 ? 0 : reversed >> (32 - length);
}
static_assert(ReverseBits(0b1101, 4) == 0b1011 && ReverseBits(1, 30) == 1u << 29);

namespace detail {
template <typename Code>
constexpr bool CanonicalCodesOf(std::span<const uint8_t> lengths, std::span<Code> codes) {
    std::array<uint32_t, kMaxCodeLength + 2> count{};
    for (const uint8_t length : lengths) ++count[length <= kMaxCodeLength ? length : 0];
    bool fits = true;
    for (const uint8_t length : lengths) fits = fits && length <= kMaxCodeLength;
    int64_t left = 1;  // unused code space at the current length
    std::array<uint32_t, kMaxCodeLength + 2> next{};
    uint32_t code = 0;
    for (uint32_t n = 1; n <= kMaxCodeLength; ++n) {
        left = left * 2 - count[n];
        if (left < 0) fits = false;
        code = (code + count[n - 1] * (n > 1)) << 1;
        next[n] = code;
    }
    for (size_t s = 0; s < lengths.size() && s < codes.size(); ++s) {
        const uint32_t n = lengths[s];
        codes[s] = 0;
        if (n != 0 && n <= kMaxCodeLength) codes[s] = static_cast<Code>(ReverseBits(next[n]++, n));
    }
    return fits;
}
}  // namespace detail

// Fills codes[s] with the canonical code of symbol s (lengths ordered, ties by symbol; the
// first gets 0; next = (previous + 1) << length difference), bit-reversed over its length so
// that it is sent least significant bit first; unused symbols get 0. Returns false when the
// lengths overfill the code space (no prefix code) or exceed 30.
constexpr bool CanonicalCodes(std::span<const uint8_t> lengths, std::span<uint32_t> codes) {
    return detail::CanonicalCodesOf(lengths, codes);
}
constexpr bool CanonicalCodes(std::span<const uint8_t> lengths, std::span<uint16_t> codes) {
    return detail::CanonicalCodesOf(lengths, codes);
}

// ---- Fixed tables -------------------------------------------------------------------------

constexpr std::array<uint8_t, kLiteralSymbols> MakeFixedLiteralLengths() {
    std::array<uint8_t, kLiteralSymbols> lengths{};
    for (uint32_t s = 0; s < kLiteralSymbols; ++s)
        lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return lengths;
}
constexpr std::array<uint8_t, kDistanceSymbols> MakeFixedDistanceLengths() {
    std::array<uint8_t, kDistanceSymbols> lengths{};
    lengths.fill(5);
    return lengths;
}

inline constexpr std::array<uint8_t, kLiteralSymbols> kFixedLiteralLengths =
    MakeFixedLiteralLengths();
inline constexpr std::array<uint8_t, kDistanceSymbols> kFixedDistanceLengths =
    MakeFixedDistanceLengths();

constexpr std::array<uint16_t, kLiteralSymbols> MakeFixedLiteralCodes() {
    std::array<uint16_t, kLiteralSymbols> codes{};
    CanonicalCodes(kFixedLiteralLengths, codes);
    return codes;
}
constexpr std::array<uint16_t, kDistanceSymbols> MakeFixedDistanceCodes() {
    std::array<uint16_t, kDistanceSymbols> codes{};
    CanonicalCodes(kFixedDistanceLengths, codes);
    return codes;
}

// Bit-reversed, ready to be sent least significant bit first.
inline constexpr std::array<uint16_t, kLiteralSymbols> kFixedLiteralCodes = MakeFixedLiteralCodes();
inline constexpr std::array<uint16_t, kDistanceSymbols> kFixedDistanceCodes =
    MakeFixedDistanceCodes();
static_assert(kFixedLiteralCodes[97] == 0x89);  // 'a': 10010001 sent from its top bit
static_assert(kFixedLiteralCodes[0x41] == 0x8E);
static_assert(kFixedLiteralCodes[256] == 0 && kFixedDistanceCodes[1] == 0x10);

// ---- History ------------------------------------------------------------------------------

// One 64006-byte buffer per entry, zero at the entry's start; a block stands at 32003 onward.
inline constexpr uint32_t kHistoryKeep = kHistorySize - kChunkStart;  // 32003 bytes move down
static_assert(kHistoryKeep == kChunkStart);
static_assert(kChunkStart + kMaxBlockLength <= kHistorySize);

// Before each block: positions 32003..64005 move to 0..32002, then position 32002 is zeroed.
// Bytes beyond the previous block's end move as they are: matches may reach them.
inline void HistoryStep(uint8_t* history) {
    std::memcpy(history, history + kChunkStart, kHistoryKeep);
    history[kChunkStart - 1] = 0;
}

// ---- Check value --------------------------------------------------------------------------

using CheckValue = std::array<uint8_t, 4>;

// XORs byte i of bytes into value[i mod 4], i counted from 0 at bytes[0] (the start of a
// block; every block but an entry's last yields 32000 bytes, a multiple of 4).
void UpdateCheckValue(CheckValue& value, std::span<const uint8_t> bytes);

// The check value of a block taken into value: UpdateCheckValue(value, block) is value XOR the
// block's own check value, so blocks checked apart fold in as if checked one after the other.
inline void AddCheckValue(CheckValue& value, const CheckValue& block) {
    for (size_t i = 0; i < value.size(); ++i) value[i] ^= block[i];
}

}  // namespace zeb
