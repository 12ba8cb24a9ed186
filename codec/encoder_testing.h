// encoder_testing.h — helpers for the encoder's tests: codec memory per method, a plain block
// parser that lists a stream's literals and matches, corpus files, hex text.
// Linked into the encoder's tests only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/codec_memory.h"

namespace zeb::encoder_test {

using Bytes = std::vector<uint8_t>;

// Packing memory for a method, set up once per test process with a budget that holds it.
CodecMemory& PackingMemory(Method method);
// Memory for unpacking (history and input buffer only), set up once.
CodecMemory& UnpackingMemory();

inline constexpr Method kAllMethods[] = {Method::SuperFast, Method::Fast, Method::LessMem,
                                         Method::Normal, Method::Max};
const char* MethodName(Method method);

// A literal (length 0) or a match.
struct Token {
    uint32_t length = 0;
    uint32_t distance = 0;
    uint8_t literal = 0;
    bool operator==(const Token&) const = default;
};
inline Token Lit(uint8_t c) { return {0, 0, c}; }
inline Token Ref(uint32_t length, uint32_t distance) { return {length, distance, 0}; }
std::string ToText(const std::vector<Token>& tokens);  // "L41 L41 M96/1"

struct ParsedBlock {
    uint8_t flags = 0;
    uint32_t length = 0;        // block length field
    uint32_t size = 0;          // bytes in the stream, header included
    std::vector<Token> tokens;  // compressed blocks only
    uint32_t literalCount = 0, lengthClassCount = 0, distanceCount = 0;  // Lc, Kc, Dc
    uint32_t bits = 0;  // payload bits of a compressed block
};
// Splits a block sequence and reads every compressed block symbol by symbol. ok is false when
// the stream is not well formed (the parser stops there).
struct ParsedStream {
    std::vector<ParsedBlock> blocks;
    bool ok = true;
};
ParsedStream ParseBlocks(std::span<const uint8_t> stream, bool fixedTables);

std::string ToHex(std::span<const uint8_t> bytes);  // "01 64 00"
Bytes Repeat(uint8_t byte, size_t count);
Bytes RandomBytes(size_t count, uint32_t seed, uint32_t modulus = 256);
Bytes Join(std::initializer_list<Bytes> parts);
// Bytes first .. first + values - 1 in which no three-byte string occurs twice and no byte
// three times in a row.
Bytes NoRepeats(size_t count, uint32_t seed, uint8_t first = 1, uint32_t values = 126);

struct CorpusFile {
    std::string name;
    Bytes bytes;
};
// A selection of corpus files of different kinds, each cut to at most limit bytes.
std::vector<CorpusFile> CorpusSample(size_t limit);
Bytes ReadCorpus(const std::string& relativePath, size_t limit);

}  // namespace zeb::encoder_test
