// block_writer.h — builds stored, fixed-table and dynamic blocks from chosen symbols, for tests.
// Linked into tests and fuzz targets only (target zeb_codec_testing).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/stream_format.h"

namespace zeb::testing {

using Bytes = std::vector<uint8_t>;

// A literal (length 0) or a match of length 2..32769 at distance 1..65537.
struct Symbol {
    uint32_t length = 0;
    uint32_t distance = 0;
    uint8_t literal = 0;
};
inline Symbol Literal(uint8_t byte) { return {0, 0, byte}; }
inline Symbol Match(uint32_t length, uint32_t distance) { return {length, distance, 0}; }

// Appends bits least significant first.
class BitWriter {
  public:
    void Put(uint32_t value, uint32_t bits);
    // The payload: the byte holding the next bit included (so a byte-aligned end adds a zero).
    Bytes Finish() const;
    uint32_t BitCount() const { return bitCount_; }

  private:
    Bytes bytes_;
    uint32_t bitCount_ = 0;
};

struct DynamicCode {
    std::array<uint8_t, kLiteralSymbols> literal{};
    std::array<uint8_t, kDistanceSymbols> distance{};
};

// Unlimited Huffman code lengths for the symbols' counts (one used symbol: length 1); empty
// when some table cannot be sent (its used lengths differ by more than 14).
bool HuffmanCode(std::span<const Symbol> symbols, DynamicCode& code);

// Decoded length of the symbols (before text restoration).
uint32_t DecodedLength(std::span<const Symbol> symbols);

// A whole block: header and payload.
Bytes StoredBlock(std::span<const uint8_t> bytes);
Bytes FixedBlock(std::span<const Symbol> symbols, uint8_t flags = kCompressedBlock);
// Table header with the given lengths (a flat 4-bit code-length code), then the symbols.
Bytes DynamicBlock(std::span<const Symbol> symbols, const DynamicCode& code,
                   uint8_t flags = kCompressedBlock);
// HuffmanCode, then DynamicBlock; empty when the code cannot be sent.
Bytes DynamicBlock(std::span<const Symbol> symbols, uint8_t flags = kCompressedBlock);

// Greedy LZ77 parse of a chunk standing at history[32003..]: literals and matches (minimum 3,
// distance within the history before the position), for making realistic streams.
std::vector<Symbol> GreedyParse(const uint8_t* history, uint32_t length, uint32_t maxChain);

// A whole entry's block sequence for data, in 32000-byte chunks with the real history rule:
// each chunk is parsed greedily and written as a dynamic (or fixed) block, or stored when
// that is not shorter. Text chunks (every CR followed by LF) are reduced when text is set.
Bytes EncodeEntry(std::span<const uint8_t> data, bool fixedTables, bool text);

Bytes Concat(std::initializer_list<Bytes> parts);

}  // namespace zeb::testing
