// methods.cpp — Super Fast's one pass; the two passes of Fast, LessMem, Normal and Max.
#include "codec/methods.h"

#include "codec/code_emission.h"
#include "codec/ultra.h"

namespace zeb {

namespace {

constexpr uint32_t kEndMark = 0xFFFF;  // never a position

// Finds classes through the lookup planes (Super Fast, Fast) or by comparison (the others);
// both give the same classes.
template <bool kLookup>
struct Classes {
    const uint8_t* lengthTable = nullptr;
    const uint8_t* distanceTable = nullptr;
    uint32_t Length(uint32_t v) const {
        if constexpr (kLookup) return lengthTable[v] >> 1;
        return LengthClassByWidth(v);
    }
    uint32_t Distance(uint32_t w) const {
        if constexpr (kLookup) return distanceTable[w] >> 1;
        return DistanceClassByWidth(w);
    }
};

struct MatchRecord {
    uint32_t position;
    uint16_t v, w;  // L - 2 and d - 1
    uint8_t k, j;   // their classes
};

// What the first pass of a two-pass method leaves for the second.
struct BlockSymbols {
    uint16_t literalCounts[kLiteralCodeSlots];
    uint16_t distanceCounts[kDistanceSymbols];
    MatchRecord matches[kMaxMatches + 1];  // ends with the end mark
    uint32_t matchCount;

    void Clear() {
        for (uint16_t& c : literalCounts) c = 0;
        for (uint16_t& c : distanceCounts) c = 0;
        matchCount = 0;
    }
    template <bool kLookup>
    void Record(const Classes<kLookup>& classes, uint32_t position, Match m) {
        const uint32_t v = m.length - 2, w = m.distance - 1;
        const uint32_t k = classes.Length(v), j = classes.Distance(w);
        matches[matchCount++] = {position, static_cast<uint16_t>(v), static_cast<uint16_t>(w),
                                 static_cast<uint8_t>(k), static_cast<uint8_t>(j)};
        ++literalCounts[kFirstLengthSymbol + k];
        ++distanceCounts[j];
    }
};

uint32_t SuperFastBlock(MatchFinder& finder, const Classes<true>& classes, uint8_t* output) {
    // A local copy: the bytes written to the output could alias the finder's fields, which
    // would then be loaded again after every store.
    const MatchFinder f = finder;
    const uint8_t* const h = f.history;
    uint16_t* const heads = f.heads;
    const uint32_t end = f.end;
    // The bit writer's state in locals for the whole block, written back once at its end.
    BitWriter out(output);
    uint8_t* next = out.next;
    uint64_t bits = 0;
    uint32_t count = 0;
    const auto put = [&](uint64_t value, uint32_t width) {
        bits |= value << count;
        count += width;
        std::memcpy(next, &bits, 8);
        next += count >> 3;
        bits >>= count & ~7u;
        count &= 7;
    };
    const uint8_t* const limit = output + kOverflowLimit;
    uint32_t cur = kChunkStart;
    for (;;) {
        // The limit is tested before the block end, so a last symbol that reaches it counts.
        if (next >= limit) {
            finder.insertMark = cur - 3;  // a block given up stops entering positions here
            return kGivenUpOffset;
        }
        if (cur >= end) break;
        // One load for the probe at cur and for entering cur - 3 .. cur - 1. Literal and match
        // alike enter cur - 3 first, after the probe has read its head.
        uint64_t u;
        std::memcpy(&u, h + cur - 3, 8);
        const auto w = static_cast<uint32_t>(u >> 24);
        const uint32_t q = heads[HashOfWord(w)];
        heads[HashOfWord(static_cast<uint32_t>(u))] = static_cast<uint16_t>(cur - 3);
        const Match m = SingleProbeAt(f, cur, q, w);
        if (m.length >= 3) {
            const uint32_t v = m.length - 2;
            const FixedCode c =
                FixedMatchCode(v, v < kShortLengthValues ? 0 : classes.Length(v), m.distance - 1);
            put(c.bits, c.width);
            heads[HashOfWord(static_cast<uint32_t>(u >> 8))] = static_cast<uint16_t>(cur - 2);
            heads[HashOfWord(static_cast<uint32_t>(u >> 16))] = static_cast<uint16_t>(cur - 1);
            // The rest, two positions from each 8-byte load.
            const uint32_t last = cur + m.length - 4;
            uint32_t p = cur;
            for (; p < last; p += 2) {
                uint64_t pair;
                std::memcpy(&pair, h + p, 8);
                heads[HashOfWord(static_cast<uint32_t>(pair))] = static_cast<uint16_t>(p);
                heads[HashOfWord(static_cast<uint32_t>(pair >> 8))] = static_cast<uint16_t>(p + 1);
            }
            if (p == last) EnterHead(h, heads, p);
            cur += m.length;
        } else {
            const uint32_t e = kFixedCodeWords.literals[w & 0xFF];
            put(e & 0xFFFFFF, e >> 24);
            ++cur;
        }
    }
    finder.insertMark = cur - 3;
    out.next = next;
    out.bits = bits;
    out.count = count;
    return out.Finish();
}

template <bool kLookup>
void SingleProbePass(MatchFinder& f, const Classes<kLookup>& classes, BlockSymbols& s) {
    const uint8_t* const h = f.history;
    uint16_t* const heads = f.heads;
    const uint32_t end = f.end;
    uint32_t cur = kChunkStart;
    while (cur < end) {
        if (s.matchCount < kMaxMatches) {
            const Match m = SingleProbe(f, cur);
            if (m.length >= 3) {
                s.Record(classes, cur, m);
                for (uint32_t p = cur - 3, last = cur + m.length - 4; p <= last; ++p)
                    EnterHead(h, heads, p);
                cur += m.length;
                continue;
            }
        }
        ++s.literalCounts[h[cur]];
        EnterHead(h, heads, cur - 3);
        ++cur;
    }
}

void NormalPass(MatchFinder& f, BlockSymbols& s) {
    const Classes<false> classes;
    const uint8_t* const h = f.history;
    const uint32_t end = f.end;
    uint32_t cur = kChunkStart;
    for (;;) {
        EnterChainPositions(f, cur);
        if (cur >= end) break;
        if (s.matchCount < kMaxMatches) {
            // The head of the next position after a literal, on its way while this one walks.
            __builtin_prefetch(f.heads + HashAt(h, cur + 1));
            const Match m = ChainSearch(f, cur, kNormalCandidates);
            if (m.length >= 2) {
                s.Record(classes, cur, m);
                cur += m.length;
                if (cur < end) __builtin_prefetch(f.heads + HashAt(h, cur));
                continue;
            }
        }
        ++s.literalCounts[h[cur]];
        ++cur;
    }
}

// Each match is held back one position; the next position's match replaces it only when it
// is strictly longer, and the held position then becomes a literal.
void MaxPass(MatchFinder& f, BlockSymbols& s) {
    const Classes<false> classes;
    const uint8_t* const h = f.history;
    const uint32_t end = f.end;
    uint32_t cur = kChunkStart;
    bool holding = false;
    Match held;
    // With nothing held, the step at cur goes on to cur + 1 whatever it finds: the walk there
    // goes alongside, and the next step takes it.
    ChainWalk next;
    bool searchedAhead = false;
    for (;;) {
        EnterChainPositions(f, cur);
        if (cur >= end) break;
        if (s.matchCount == kMaxMatches) {  // nothing is held once the list is full
            ++s.literalCounts[h[cur]];
            ++cur;
            continue;
        }
        Match m;
        if (searchedAhead) {
            m = FinishSearch(f, cur, next);
            searchedAhead = false;
        } else if (!holding && cur + 1 < end) {
            m = ChainSearchPair(f, cur, kMaxCandidates, next);
            searchedAhead = true;
        } else {
            m = ChainSearch(f, cur, kMaxCandidates);
        }
        if (m.length < 2) {
            if (holding) {
                s.Record(classes, cur - 1, held);
                cur = cur - 1 + held.length;
                holding = false;
            } else {
                ++s.literalCounts[h[cur]];
                ++cur;
            }
        } else if (!holding) {
            held = m;
            holding = true;
            ++cur;
        } else {
            if (held.length >= m.length) {
                s.Record(classes, cur - 1, held);
                cur = cur - 1 + held.length;
            } else {
                ++s.literalCounts[h[cur - 1]];
                s.Record(classes, cur, m);
                cur += m.length;
            }
            holding = false;
        }
    }
}

// The second pass: table header, then the symbols in position order. The limit is tested
// before each symbol, after the block end.
uint32_t EmitBlock(const MatchFinder& f, BlockSymbols& s, uint8_t* output) {
    BitWriter out(output);
    LiteralCodes lt;
    DistanceCodes dt;
    if (!WriteTableHeader(out, s.literalCounts, s.distanceCounts, lt, dt)) return kGivenUpOffset;
    s.matches[s.matchCount].position = kEndMark;
    const uint8_t* const h = f.history;
    const uint32_t end = f.end;
    const MatchRecord* next = s.matches;
    uint32_t cur = kChunkStart;
    while (cur < end) {
        if (out.Offset() >= kOverflowLimit) return kGivenUpOffset;
        if (cur == next->position) {
            WriteMatch(out, lt, dt, next->v, next->k, next->w, next->j);
            cur += next->v + 2u;
            ++next;
        } else {
            WriteLiteral(out, lt, h[cur]);
            ++cur;
        }
    }
    return out.Finish();
}

}  // namespace

void PrepareHeads(Method method, MatchFinder& finder, bool firstBlock) {
    if (method == Method::Ultra)
        finder.insertMark = firstBlock ? kChunkStart : 0;  // Ultra builds its trees per block
    else if (method == Method::Normal || method == Method::Max)
        PrepareChainHeads(finder, firstBlock);
    else
        PrepareSingleProbeHeads(finder.heads, firstBlock);
}

void CarryHeads(Method method, MatchFinder& finder) {
    if (method == Method::Normal || method == Method::Max)
        CarryChainHeads(finder);
    else
        PrepareHeads(method, finder, false);
}

uint32_t CompressBlock(Method method, MatchFinder& finder, const CodecMemory& memory) {
    const Classes<true> lookup{memory.planeA, memory.planeB};
    if (method == Method::SuperFast) return SuperFastBlock(finder, lookup, memory.output);
    if (method == Method::Ultra) return UltraBlock(*memory.ultra, finder, memory.output);
    BlockSymbols symbols;
    symbols.Clear();
    switch (method) {
        case Method::Fast:
            SingleProbePass(finder, lookup, symbols);
            break;
        case Method::LessMem:
            SingleProbePass(finder, Classes<false>{}, symbols);
            break;
        case Method::Normal:
            NormalPass(finder, symbols);
            break;
        default:
            MaxPass(finder, symbols);
            break;
    }
    return EmitBlock(finder, symbols, memory.output);
}

void FillClassTables(uint8_t* planeA, uint8_t* planeB) {
    for (uint32_t v = 0; v < kChunkStart; ++v)
        planeA[v] = static_cast<uint8_t>(2 * LengthClassByWidth(v));
    for (uint32_t w = 0; w < kHistorySize; ++w)
        planeB[w] = static_cast<uint8_t>(2 * DistanceClassByWidth(w));
}

}  // namespace zeb
