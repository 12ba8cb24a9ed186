// encoder_testing.cpp — test memory, the plain block parser, corpus access.
#include "codec/encoder_testing.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "codec/stream_format.h"

namespace zeb::encoder_test {

// Gives the encoder tests their memory, their input data and a slow second reading of packed
// streams. The two memory functions do their setup on first use and hand out the same objects
// afterwards, so callers share them. ParseBlocks walks a stream header by header and passes
// compressed payloads to ParseCompressed, which builds PlainCode tables and reads symbols through
// Bits into tokens; ToText turns tokens into text. The remaining functions make repeatable byte
// patterns or read corpus files, where a missing file counts as empty.
CodecMemory& PackingMemory(Method method) {
    static CodecMemory memories[5];
    static bool ready[5] = {};
    const auto i = static_cast<size_t>(method);
    if (!ready[i]) {
        // Static within the branch, so one pool serves the memories of all methods and is built by
        // the first call that gets here.
        static BlockPool pool(1u << 30);
        // A failed setup leaves ready false, and the next call for this method tries again.
        ready[i] = CodecMemorySetup(memories[i], method, true, pool) == SetupResult::Ready;
    }
    return memories[i];
}

CodecMemory& UnpackingMemory() {
    static CodecMemory memory;
    static bool ready = false;
    if (!ready) {
        static BlockPool pool(1u << 30);
        ready = CodecMemorySetup(memory, Method::Normal, false, pool) == SetupResult::Ready;
    }
    return memory;
}

// The numeric value of the method is the index, so the names must stay in the order of the enum. A
// new method needs an entry here and room in the arrays of PackingMemory.
const char* MethodName(Method method) {
    static const char* const names[] = {"SuperFast", "Fast", "LessMem", "Normal", "Max"};
    return names[static_cast<size_t>(method)];
}

// A length of 0 marks a literal. Literal 0x41 followed by a match of 20 at distance 3 gives "L41
// M20/3".
std::string ToText(const std::vector<Token>& tokens) {
    std::string text;
    char buffer[32];
    for (const Token& t : tokens) {
        if (!text.empty()) text += ' ';
        if (t.length == 0)
            std::snprintf(buffer, sizeof buffer, "L%02X", t.literal);
        else
            std::snprintf(buffer, sizeof buffer, "M%u/%u", t.length, t.distance);
        text += buffer;
    }
    return text;
}

namespace {

// Reads bits from the lowest of each byte upwards. Past the end One returns 0, sets overrun for
// good and leaves the position alone, so callers may read on and check overrun later.
struct Bits {
    std::span<const uint8_t> data;
    size_t bit = 0;
    bool overrun = false;
    uint32_t One() {
        const size_t byte = bit >> 3;
        if (byte >= data.size()) {
            overrun = true;
            return 0;
        }
        const uint32_t b = (data[byte] >> (bit & 7)) & 1;
        ++bit;
        return b;
    }
    // The first bit read is the lowest: 1, 0, 1 gives 5. Width 0 reads nothing and gives 0, as
    // needed for classes without extra bits.
    uint32_t Number(uint32_t width) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < width; ++i) v |= One() << i;
        return v;
    }
};

// Canonical decoding by (length, code) pairs, codes read from their most significant bit.
struct PlainCode {
    // The length is part of the key because the codes 0 and 00 have the same value.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> symbols;
    uint32_t longest = 0;

    explicit PlainCode(const std::vector<uint8_t>& lengths) {
        uint32_t code = 0, previous = 0;
        bool first = true;
        for (uint32_t len = 1; len <= 32; ++len)
            for (uint32_t s = 0; s < lengths.size(); ++s) {
                if (lengths[s] != len) continue;
                // Codes go up by length, then by symbol. For the lengths 2, 1, 0, 2, symbol 1 gets
                // 0, then symbol 0 gets (0 + 1) << 1 = 10 in binary and symbol 3 gets 11.
                code = first ? 0 : (code + 1) << (len - previous);
                first = false;
                previous = len;
                symbols[{len, code}] = s;
                longest = len;
            }
    }
    // Adds one bit at a time until length and value match an entry. Zeros from behind the input
    // can complete a code too, so success alone does not mean the bits were there.
    bool Decode(Bits& bits, uint32_t& symbol) const {
        uint32_t value = 0;
        for (uint32_t len = 1; len <= longest; ++len) {
            value = (value << 1) | bits.One();
            const auto it = symbols.find({len, value});
            if (it != symbols.end()) {
                symbol = it->second;
                return true;
            }
        }
        return false;
    }
};

bool ReadTable(Bits& bits, const PlainCode& cl, uint32_t countWidth, uint8_t* lengths,
               uint32_t& count) {
    count = bits.Number(countWidth);
    // An empty table has no base field, and the caller's lengths stay 0.
    if (count == 0) return true;
    const uint32_t base = bits.Number(4);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        if (!cl.Decode(bits, v)) return false;
        // 0 means an unused symbol and is not shifted by the base; with base 15 the value 15
        // becomes length 30.
        lengths[i] = static_cast<uint8_t>(v == 0 ? 0 : v + base);
    }
    return true;
}

bool ParseCompressed(std::span<const uint8_t> payload, bool fixedTables, ParsedBlock& block,
                     size_t& payloadBytes) {
    Bits bits{payload};
    std::vector<uint8_t> literal(288), distance(32);
    if (fixedTables) {
        for (uint32_t s = 0; s < 288; ++s) literal[s] = kFixedLiteralLengths[s];
        for (uint32_t s = 0; s < 32; ++s) distance[s] = 5;
    } else {
        const uint32_t n = bits.Number(4);
        std::vector<uint8_t> clLengths(16);
        // The field holds the count less one, so n = 15 fills all 16 entries; those not sent stay
        // 0.
        for (uint32_t s = 0; s <= n; ++s) clLengths[s] = static_cast<uint8_t>(bits.Number(4));
        const PlainCode cl(clLengths);
        if (!ReadTable(bits, cl, 6, distance.data(), block.distanceCount)) return false;
        if (block.distanceCount > 32) return false;
        // Length classes come before the literals in the stream but are symbols 256 and up of the
        // same code.
        if (!ReadTable(bits, cl, 6, literal.data() + 256, block.lengthClassCount)) return false;
        if (block.lengthClassCount > 32) return false;
        if (!ReadTable(bits, cl, 9, literal.data(), block.literalCount)) return false;
        if (block.literalCount > 256) return false;
    }
    const PlainCode lit(literal), dist(distance);
    uint32_t produced = 0;
    while (produced < block.length) {
        uint32_t s = 0;
        if (!lit.Decode(bits, s) || bits.overrun) return false;
        if (s < 256) {
            block.tokens.push_back(Lit(static_cast<uint8_t>(s)));
            ++produced;
            continue;
        }
        const CodeClass lc = kLengthClasses[s - 256];
        const uint32_t v = lc.base + bits.Number(lc.extraBits);
        uint32_t j = 0;
        if (!dist.Decode(bits, j)) return false;
        const CodeClass dc = kDistanceClasses[j];
        const uint32_t w = dc.base + bits.Number(dc.extraBits);
        // The stream stores length - 2 and distance - 1, so two zeros mean a match of 2 at
        // distance 1.
        block.tokens.push_back(Ref(v + 2, w + 1));
        produced += v + 2;
    }
    // The match fields are read without a check of their own, so overrun is tested again here. A
    // last match that goes beyond the block length shows as produced being too large.
    if (bits.overrun || produced != block.length) return false;
    block.bits = static_cast<uint32_t>(bits.bit);
    // A payload that ends on a byte boundary is followed by one more byte: 8 bits take 2 bytes, 9
    // bits also 2.
    payloadBytes = bits.bit / 8 + 1;
    return payloadBytes <= payload.size();
}

}  // namespace

ParsedStream ParseBlocks(std::span<const uint8_t> stream, bool fixedTables) {
    ParsedStream parsed;
    size_t pos = 0;
    while (pos < stream.size()) {
        ParsedBlock block;
        if (stream.size() - pos < 3) {
            parsed.ok = false;
            return parsed;
        }
        block.flags = stream[pos];
        block.length = stream[pos + 1] | (stream[pos + 2] << 8);
        size_t payload = 0;
        if (block.flags == 0) {
            payload = block.length;
            if (stream.size() - pos - 3 < payload) parsed.ok = false;
        } else if (!ParseCompressed(stream.subspan(pos + 3), fixedTables, block, payload)) {
            parsed.ok = false;
        }
        block.size = static_cast<uint32_t>(payload + 3);
        // The block is added before the failure check, so the caller also sees the tokens read up
        // to the fault.
        parsed.blocks.push_back(block);
        if (!parsed.ok) return parsed;
        pos += block.size;
    }
    return parsed;
}

std::string ToHex(std::span<const uint8_t> bytes) {
    std::string text;
    char buffer[4];
    for (const uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        text += buffer;
    }
    return text;
}

Bytes Repeat(uint8_t byte, size_t count) { return Bytes(count, byte); }

Bytes RandomBytes(size_t count, uint32_t seed, uint32_t modulus) {
    Bytes bytes(count);
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (uint8_t& b : bytes) {
        // The result is taken from the upper bits, as the low bits of such a generator repeat
        // after short periods.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        b = static_cast<uint8_t>((state >> 33) % modulus);
    }
    return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Makes data in which no three-byte sequence occurs twice. The loop ends only once count bytes are
// found, so count must stay well below the number of possible sequences, values cubed.
Bytes NoRepeats(size_t count, uint32_t seed, uint8_t first, uint32_t values) {
    std::set<uint32_t> seen;
    Bytes data;
    uint64_t state = seed;
    while (data.size() < count) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const auto c = static_cast<uint8_t>(first + (state >> 33) % values);
        const size_t n = data.size();
        if (n >= 2) {
            const uint32_t key = (data[n - 2] << 16) | (data[n - 1] << 8) | c;
            if (c == data[n - 1] && c == data[n - 2]) continue;  // no run of three
            if (!seen.insert(key).second) continue;
        }
        data.push_back(c);
    }
    return data;
}

Bytes ReadCorpus(const std::string& relativePath, size_t limit) {
    std::ifstream in(std::string(ZEB_CORPUS_DIR) + "/" + relativePath, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > limit) bytes.resize(limit);
    return bytes;
}

std::vector<CorpusFile> CorpusSample(size_t limit) {
    static const char* const names[] = {
        "CANTRBRY/ALICE29.TXT",  // CR LF text
        "CALGARY/PAPER1",        // LF text
        "CALGARY/OBJ2",          // executable
        "CALGARY/GEO",           // binary numbers
        "CANTRBRY/KENNEDY.XLS",  // spreadsheet
        "CANTRBRY/PTT5",         // fax image, long runs
        "ARTIFIC/AAA.TXT",       // one byte repeated
        "ARTIFIC/ALPHABET.TXT",  // a repeated pattern
        "ARTIFIC/RANDOM.TXT",    // random letters
        "SILESIA/OOFFICE.DLL",   // x86 code
        "SILESIA/REYMONT.PDF",   // text with bit-7 bytes
        "MISC/PI.TXT",           // digits
    };
    std::vector<CorpusFile> files;
    for (const char* name : names) {
        Bytes bytes = ReadCorpus(name, limit);
        // Files that are missing or empty are left out, so the list can be shorter than the names
        // or empty.
        if (!bytes.empty()) files.push_back({name, std::move(bytes)});
    }
    return files;
}

}  // namespace zeb::encoder_test
