// decoder.h — table-driven decoding of stored, compressed and text blocks into the history.
#pragma once

#include <array>
#include <cstdint>

#include "codec/stream_format.h"

namespace zeb {

// Prefix bits resolved by one table lookup; longer codes take the canonical slow path. A
// dynamic code's literal table fills and reads only its first 11 bits (2048 entries).
inline constexpr uint32_t kLiteralTableBits = 12;
inline constexpr uint32_t kDistanceTableBits = 9;
inline constexpr uint32_t kCodeLengthTableBits = 7;

// Entry of a lookup table (32 bits): bits 0-5 the bits the symbol takes (its code and the
// extra bits that follow it), bit 7 set for a literal, bits 8-12 the code length, bits 16-31
// the value: the literal byte, the match length base + 2, the distance base + 1, or the
// code-length symbol. 0: the prefix belongs to a longer code or to no code at all.
// A pair entry (bit 6) of the literal table stands for a length code without extra bits and
// the distance code after it, both within the table's bits: bits 13-15 the length - 2, bits
// 8-12 the two codes' length, bits 0-5 that plus the distance's extra bits, bits 16-31 the
// distance base + 1.
inline constexpr uint32_t kEntryTakenMask = 63;
inline constexpr uint32_t kEntryPair = 0x40;
inline constexpr uint32_t kEntryLiteral = 0x80;
inline constexpr uint32_t kEntryPairLengthShift = 13;
inline constexpr uint32_t kEntryCodeShift = 8;
inline constexpr uint32_t kEntryValueShift = 16;

template <uint32_t kBits, size_t kSymbols>
struct DecodeTable {
    std::array<uint32_t, size_t{1} << kBits> fast{};
    // Long codes: codes per length and the symbols' entries (without length) in code order.
    std::array<uint16_t, kMaxCodeLength + 1> count{};
    std::array<uint32_t, kSymbols> sorted{};
    static_assert(kBits < 32);
};

using LiteralTable = DecodeTable<kLiteralTableBits, kLiteralSymbols>;
using DistanceTable = DecodeTable<kDistanceTableBits, kDistanceSymbols>;
using CodeLengthTable = DecodeTable<kCodeLengthTableBits, kCodeLengthSymbols>;

// Builds the table of a code given by its lengths (0 = unused). Returns false when the
// lengths form no prefix code; an incomplete code is accepted (its gaps decode as damage).
bool BuildDecodeTable(LiteralTable& table, const std::array<uint8_t, kLiteralSymbols>& lengths);
bool BuildDecodeTable(DistanceTable& table, const std::array<uint8_t, kDistanceSymbols>& lengths);
bool BuildDecodeTable(CodeLengthTable& table,
                      const std::array<uint8_t, kCodeLengthSymbols>& lengths);

enum class BlockStatus : uint8_t { Ok, Damaged };

// The decoder's state for one entry: the fixed tables are built at its start, dynamic ones
// for every block. Lives with the caller (about 20 KB), never allocated per block.
struct Decoder {
    LiteralTable literal;
    DistanceTable distance;
    CodeLengthTable codeLength;
    bool fixedTables = false;
};

// Start of an entry: remembers whether it uses the fixed tables and builds them if so.
void StartEntry(Decoder& decoder, bool fixedTables);

struct BlockResult {
    BlockStatus status = BlockStatus::Damaged;
    uint32_t next = 0;  // input offset of the following block header
};

// Decodes the compressed block whose header is at input[0] and whose decoded length is
// `length` (1..32000) into history positions 32003 onward (the history step is done).
// `held` bytes of input are valid (at most 32003); nothing behind them is read.
// Damaged: a bad code, a distance before the buffer start, a match past the block end, or a
// payload that runs past the held bytes. Never reads or writes outside the two buffers.
BlockResult DecodeBlock(Decoder& decoder, const uint8_t* input, uint32_t held, uint32_t length,
                        uint8_t* history);

// Writes in[0..length) to out with a line feed after every carriage return; returns the
// count written (at most 2 * length).
uint32_t RestoreText(const uint8_t* in, uint32_t length, uint8_t* out);

struct BlockOutput {
    BlockStatus status = BlockStatus::Damaged;
    BlockHeader header;
    const uint8_t* bytes = nullptr;  // the block's yield, after text restoration
    uint32_t count = 0;
    uint32_t next = 0;  // input offset of the following block header
};

// One block as the extraction driver handles it: parses the header at input[0], does the
// history step, copies or decodes the block and restores text (into history from 0).
// `held` (at most 32003) bytes of input are valid. Damaged also for a block length of 0 or
// above 32000 or a short header or stored payload; the history is then unspecified.
BlockOutput UnpackBlock(Decoder& decoder, const uint8_t* input, uint32_t held, uint8_t* history);

}  // namespace zeb
