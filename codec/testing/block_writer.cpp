// block_writer.cpp — builds blocks and whole entries from chosen symbols, for tests.
#include "codec/testing/block_writer.h"

#include <algorithm>
#include <cstring>
#include <queue>

namespace zeb::testing {

// Bit i of value goes to the next free bit of the last byte, and a zero byte is added whenever a
// byte boundary is reached. Put(0b101, 3) gives 0x05; Put(3, 6) after it gives 0x1D 0x00. A count
// of 0 writes nothing, which classes without extra bits rely on; bits must not exceed 32.
void BitWriter::Put(uint32_t value, uint32_t bits) {
    for (uint32_t i = 0; i < bits; ++i, ++bitCount_) {
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(1u << (bitCount_ % 8));
    }
}

Bytes BitWriter::Finish() const {
    Bytes out = bytes_;
    if (bitCount_ % 8 == 0) out.push_back(0);
    return out;
}

uint32_t DecodedLength(std::span<const Symbol> symbols) {
    uint32_t n = 0;
    for (const Symbol& s : symbols) n += s.length == 0 ? 1 : s.length;
    return n;
}

namespace {

// Builds a Huffman tree bottom up and takes each leaf's depth as its code length. Counts 5, 1, 1
// join the two ones first and give lengths 1, 2, 2. Nodes are indexes into parent, where -1 marks
// a root; leafOf maps a symbol to its node, or to -1 when it is unused.
template <size_t N>
void LengthsFromCounts(const std::array<uint32_t, N>& counts, std::array<uint8_t, N>& lengths) {
    lengths.fill(0);
    struct Node {
        uint64_t weight;
        int index;
    };
    std::vector<int> parent;
    auto cmp = [](const Node& a, const Node& b) {
        // The comparison is inverted because priority_queue pops its largest element. Breaking
        // ties by index makes equal counts give the same tree on every run.
        return a.weight != b.weight ? a.weight > b.weight : a.index > b.index;
    };
    std::priority_queue<Node, std::vector<Node>, decltype(cmp)> queue(cmp);
    std::vector<int> leafOf(N, -1);
    for (size_t s = 0; s < N; ++s) {
        if (counts[s] == 0) continue;
        leafOf[s] = static_cast<int>(parent.size());
        queue.push({counts[s], static_cast<int>(parent.size())});
        parent.push_back(-1);
    }
    if (parent.empty()) return;
    // A lone leaf is its own root, so its depth of 0 would read as "unused"; it gets length 1
    // instead.
    if (parent.size() == 1) {
        for (size_t s = 0; s < N; ++s)
            if (leafOf[s] >= 0) lengths[s] = 1;
        return;
    }
    while (queue.size() > 1) {
        const Node a = queue.top();
        queue.pop();
        const Node b = queue.top();
        queue.pop();
        const int node = static_cast<int>(parent.size());
        parent.push_back(-1);
        parent[a.index] = node;
        parent[b.index] = node;
        queue.push({a.weight + b.weight, node});
    }
    for (size_t s = 0; s < N; ++s) {
        if (leafOf[s] < 0) continue;
        uint32_t depth = 0;
        for (int n = leafOf[s]; parent[n] >= 0; n = parent[n]) ++depth;
        // Capped only to fit the byte. HuffmanCode rejects whatever is over kMaxCodeLength, so a
        // capped length never passes as a real one.
        lengths[s] = static_cast<uint8_t>(std::min<uint32_t>(depth, 255));
    }
}

// Count and base of one table over lengths[from, to); false when it cannot be sent.
bool TableOf(const uint8_t* lengths, uint32_t from, uint32_t to, uint32_t& count, uint32_t& base) {
    count = 0;
    uint32_t lo = 255, hi = 0;
    for (uint32_t s = from; s < to; ++s) {
        if (lengths[s] == 0) continue;
        // The count ends at the last used symbol: unused ones after it are not sent, those before
        // it are sent as 0.
        count = s - from + 1;
        lo = std::min<uint32_t>(lo, lengths[s]);
        hi = std::max<uint32_t>(hi, lengths[s]);
    }
    // One below the shortest length, so that symbol 0 stays free for "unused". Lengths 0, 7, 9, 0
    // give count 3 and base 6, and go out as 0, 1, 3. With a spread of at most 14 the largest
    // symbol is 15, which still fits 4 bits.
    base = count == 0 ? 0 : lo - 1;
    return count == 0 || (hi - lo <= kMaxLengthSpread && base <= 15);
}

// The lengths must be ones that TableOf accepts, as its result is not looked at here; HuffmanCode
// makes that check for the codes it builds.
void PutTable(BitWriter& w, const uint8_t* lengths, uint32_t from, uint32_t to,
              uint32_t countBits) {
    uint32_t count, base;
    TableOf(lengths, from, to, count, base);
    w.Put(count, countBits);
    // An empty table is the zero count alone, with no base after it.
    if (count == 0) return;
    w.Put(base, kTableBaseBits);
    // The flat code-length code: every symbol has length 4, so its code is the symbol reversed.
    for (uint32_t s = from; s < from + count; ++s)
        w.Put(ReverseBits(lengths[s] == 0 ? 0 : lengths[s] - base, 4), 4);
}

void PutSymbols(BitWriter& w, std::span<const Symbol> symbols,
                const std::array<uint8_t, kLiteralSymbols>& literalLengths,
                const std::array<uint32_t, kLiteralSymbols>& literalCodes,
                const std::array<uint8_t, kDistanceSymbols>& distanceLengths,
                const std::array<uint32_t, kDistanceSymbols>& distanceCodes) {
    // The codes arrive bit-reversed, so Put sends them from their top bit, while extra values go
    // out low bit first. A match of length 96 at distance 6 is written as length class 21, extra
    // 14 in 4 bits, distance class 5, extra 0 in 1 bit.
    for (const Symbol& s : symbols) {
        if (s.length == 0) {
            w.Put(literalCodes[s.literal], literalLengths[s.literal]);
            continue;
        }
        // Matches need a length of at least 2 and a distance of at least 1, or these unsigned
        // subtractions wrap around.
        const uint32_t v = s.length - 2, k = LengthClass(v);
        w.Put(literalCodes[256 + k], literalLengths[256 + k]);
        w.Put(LengthExtra(v), kLengthClasses[k].extraBits);
        const uint32_t d = s.distance - 1, j = DistanceClass(d);
        w.Put(distanceCodes[j], distanceLengths[j]);
        w.Put(DistanceExtra(d), kDistanceClasses[j].extraBits);
    }
}

// length is the decoded size for the header, not the payload size, and only its low 16 bits are
// kept.
Bytes WithHeader(uint8_t flags, uint32_t length, const Bytes& payload) {
    Bytes out{flags, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace

// Counts literals, length classes and distance classes, derives the lengths, then checks that they
// can be sent. On false, code still holds the rejected lengths.
bool HuffmanCode(std::span<const Symbol> symbols, DynamicCode& code) {
    std::array<uint32_t, kLiteralSymbols> literalCounts{};
    std::array<uint32_t, kDistanceSymbols> distanceCounts{};
    for (const Symbol& s : symbols) {
        if (s.length == 0) {
            ++literalCounts[s.literal];
        } else {
            ++literalCounts[256 + LengthClass(s.length - 2)];
            ++distanceCounts[DistanceClass(s.distance - 1)];
        }
    }
    LengthsFromCounts(literalCounts, code.literal);
    LengthsFromCounts(distanceCounts, code.distance);
    uint32_t count, base;
    for (const uint8_t l : code.literal)
        if (l > kMaxCodeLength) return false;
    for (const uint8_t l : code.distance)
        if (l > kMaxCodeLength) return false;
    // Length classes and literals share one code but travel as two tables, so each range has its
    // own base and its own spread limit.
    return TableOf(code.distance.data(), 0, 32, count, base) &&
           TableOf(code.literal.data(), 256, 288, count, base) &&
           TableOf(code.literal.data(), 0, 256, count, base);
}

Bytes StoredBlock(std::span<const uint8_t> bytes) {
    return WithHeader(kStoredBlock, static_cast<uint32_t>(bytes.size()),
                      Bytes(bytes.begin(), bytes.end()));
}

// The payload has no table header, so a reader has to learn from the entry's flags that the fixed
// tables apply.
Bytes FixedBlock(std::span<const Symbol> symbols, uint8_t flags) {
    std::array<uint32_t, kLiteralSymbols> literalCodes{};
    std::array<uint32_t, kDistanceSymbols> distanceCodes{};
    CanonicalCodes(kFixedLiteralLengths, literalCodes);
    CanonicalCodes(kFixedDistanceLengths, distanceCodes);
    BitWriter w;
    PutSymbols(w, symbols, kFixedLiteralLengths, literalCodes, kFixedDistanceLengths,
               distanceCodes);
    return WithHeader(flags, DecodedLength(symbols), w.Finish());
}

Bytes DynamicBlock(std::span<const Symbol> symbols, const DynamicCode& code, uint8_t flags) {
    std::array<uint32_t, kLiteralSymbols> literalCodes{};
    std::array<uint32_t, kDistanceSymbols> distanceCodes{};
    CanonicalCodes(code.literal, literalCodes);
    CanonicalCodes(code.distance, distanceCodes);
    BitWriter w;
    // N = 15 announces 16 code-length codes. Giving each of them 4 bits fills the code space
    // exactly and makes the code of symbol v equal to v, which PutTable relies on.
    w.Put(15, kCodeLengthCountBits);
    for (int i = 0; i < 16; ++i) w.Put(4, kCodeLengthBits);
    PutTable(w, code.distance.data(), 0, 32, kDistanceCountBits);
    PutTable(w, code.literal.data(), 256, 288, kLengthClassCountBits);
    PutTable(w, code.literal.data(), 0, 256, kLiteralCountBits);
    PutSymbols(w, symbols, code.literal, literalCodes, code.distance, distanceCodes);
    return WithHeader(flags, DecodedLength(symbols), w.Finish());
}

Bytes DynamicBlock(std::span<const Symbol> symbols, uint8_t flags) {
    DynamicCode code;
    if (!HuffmanCode(symbols, code)) return {};
    return DynamicBlock(symbols, code, flags);
}

// Finds matches through hash chains: head holds the latest position for each hash of three bytes,
// prev the one before it, so candidates come nearest first. maxChain limits how many are tried.
std::vector<Symbol> GreedyParse(const uint8_t* history, uint32_t length, uint32_t maxChain) {
    constexpr uint32_t kHashSize = 1 << 15;
    std::vector<int32_t> head(kHashSize, -1), prev(kHistorySize, -1);
    auto hash = [&](uint32_t p) {
        return ((history[p] << 10) ^ (history[p + 1] << 5) ^ history[p + 2]) & (kHashSize - 1);
    };
    const uint32_t end = kChunkStart + length;
    auto insert = [&](uint32_t p) {
        // The hash reads three bytes, so the last two positions before the end are not indexed.
        if (p + 2 >= end) return;
        const uint32_t h = hash(p);
        prev[p] = head[h];
        head[h] = static_cast<int32_t>(p);
    };
    // Indexes the earlier history first, so the chunk's first bytes can already match data from
    // previous blocks.
    for (uint32_t p = 0; p < kChunkStart; ++p) insert(p);
    std::vector<Symbol> symbols;
    uint32_t cur = kChunkStart;
    while (cur < end) {
        uint32_t best = 0, bestDistance = 0;
        if (cur + 2 < end) {
            uint32_t chain = 0;
            for (int32_t c = head[hash(cur)]; c >= 0 && chain < maxChain; c = prev[c], ++chain) {
                uint32_t n = 0;
                // A match may not run past the chunk or exceed 32769, the longest length class 31
                // can carry. The source may run into the bytes being matched, so a run of equal
                // bytes becomes one match at distance 1.
                const uint32_t limit = std::min<uint32_t>(end - cur, kMaxLengthValue + 2);
                while (n < limit && history[c + n] == history[cur + n]) ++n;
                // Strictly greater, so among equal lengths the nearest candidate, tried first, is
                // kept.
                if (n > best) {
                    best = n;
                    bestDistance = cur - static_cast<uint32_t>(c);
                }
            }
        }
        if (best >= 3) {
            symbols.push_back(Match(best, bestDistance));
            // Covered positions are indexed too, so later matches can start inside this one.
            // Indexing follows the search, so a position never finds itself and distances are at
            // least 1.
            for (uint32_t i = 0; i < best; ++i) insert(cur + i);
            cur += best;
        } else {
            symbols.push_back(Literal(history[cur]));
            insert(cur);
            ++cur;
        }
    }
    return symbols;
}

// Keeps a history as the decoder would and emits one block per chunk; empty data gives no blocks.
Bytes EncodeEntry(std::span<const uint8_t> data, bool fixedTables, bool text) {
    std::vector<uint8_t> history(kHistoryBlock, 0);
    Bytes out;
    for (size_t start = 0; start < data.size(); start += kChunkSize) {
        const size_t n = std::min<size_t>(kChunkSize, data.size() - start);
        const uint8_t* chunk = data.data() + start;
        Bytes reduced;
        bool isText = text && !fixedTables;
        for (size_t i = 0; i < n && isText; ++i) {
            // A CR on the chunk's last byte also rules text out, because its LF would fall in the
            // next chunk.
            if (chunk[i] == 13 && (i + 1 == n || chunk[i + 1] != 10)) isText = false;
        }
        if (isText) {
            for (size_t i = 0; i < n; ++i) {
                reduced.push_back(chunk[i]);
                // Skips the LF after a CR, which the text flag makes the decoder put back: "a CR
                // LF b" is coded as "a CR b".
                if (chunk[i] == 13) ++i;
            }
        } else {
            reduced.assign(chunk, chunk + n);
        }
        // Must come before the new chunk is copied in, since it moves the previous block down to
        // where matches can reach it.
        HistoryStep(history.data());
        std::memcpy(history.data() + kChunkStart, reduced.data(), reduced.size());
        const std::vector<Symbol> symbols =
            GreedyParse(history.data(), static_cast<uint32_t>(reduced.size()), 16);
        const uint8_t flags = isText ? kTextBlock : kCompressedBlock;
        Bytes block = fixedTables ? FixedBlock(symbols, flags) : DynamicBlock(symbols, flags);
        // DynamicBlock returns nothing when its code cannot be sent. The size is compared with the
        // raw chunk n, not the reduced text, because a stored block carries the CR LF pairs whole.
        if (block.empty() || block.size() >= kBlockHeaderSize + n) {
            // Stored after all: the history holds the raw chunk, as the decoder will see it.
            std::memcpy(history.data() + kChunkStart, chunk, n);
            block = StoredBlock({chunk, n});
        }
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace zeb::testing
