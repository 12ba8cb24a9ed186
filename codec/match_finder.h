// match_finder.h — hash heads, chain links, the single probe and the chain search.
//
// Everything works on the history buffer: the current block stands at 32003 .. end - 1, the
// bytes before it at 0 .. 32002 (position 32002 is zero when a block begins). The hot routines
// are inline so that the block procedures get them without a call per position.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/codec_memory.h"

namespace zeb {

inline constexpr uint16_t kEmptyMark = 64006;  // any head or link of 64006 or more: no position
inline constexpr uint32_t kHeadCount = 32768;
inline constexpr uint32_t kMaxMatches = 5999;  // per block, all methods but Super Fast
inline constexpr uint32_t kNormalCandidates = 50;
inline constexpr uint32_t kMaxCandidates = 3000;
inline constexpr uint32_t kTwoByteReach = 126;               // for chunks with a byte of bit 7 set
inline constexpr uint32_t kLinksPerPlane = kPlaneBlock / 2;  // 16-bit links in one plane

static_assert(std::endian::native == std::endian::little, "word compares assume little-endian");

// 15-bit hash of the three bytes at p: only the low 7 bits of the middle byte reach the high
// byte. Reads p + 2, so the hash of a block's last position reads two bytes past the block.
inline uint32_t HashAt(const uint8_t* history, uint32_t p) {
    const uint32_t b0 = history[p], b1 = history[p + 1], b2 = history[p + 2];
    return ((b1 & 0x7F) << 8) | (((b0 + b2) & 0xFF) ^ b1);
}

struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;
};

// Views into the codec memory for one entry plus the per-block search state.
struct MatchFinder {
    uint8_t* history = nullptr;
    uint16_t* heads = nullptr;
    // Chain methods: the 16-bit link of every position, those below 32016 in plane A, the
    // others in plane B, so that a step along a chain is one load.
    uint16_t* linksA = nullptr;
    uint16_t* linksB = nullptr;
    uint32_t end = kChunkStart;  // one past the block's last position
    // Next position to enter: chain methods; Super Fast after a block (short of end - 3 when
    // the block was given up).
    uint32_t insertMark = kChunkStart;
    uint32_t twoByteReach = 0;  // 126 or 0, set per chunk by the text reader
};

MatchFinder MakeMatchFinder(const CodecMemory& memory);

// Single-probe methods: all heads empty at an entry's first block; at later blocks every head
// follows the history down by 32003, and a head at or below 32003 is dropped.
void PrepareSingleProbeHeads(uint16_t* heads, bool firstBlock);
// Chain methods: all heads empty at every block; the chains are rebuilt from position 32003 at
// the first block of an entry and from 0 at later ones.
void PrepareChainHeads(MatchFinder& finder, bool firstBlock);
// Chain methods at a later block, in place of PrepareChainHeads and the rebuild, when the
// previous block's positions were entered with this finder over the bytes that are now at
// 0 .. 32002: its chains, moved down with the history and cut below it, are the rebuilt ones.
// The positions the rebuild enters beyond them are left to EnterChainPositions.
void CarryChainHeads(MatchFinder& finder);

// The four bytes at p as a little-endian word.
inline uint32_t Word(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// HashAt from the little-endian word holding the three bytes in its low end: one load.
inline uint32_t HashOfWord(uint32_t w) {
    return (w & 0x7F00) | (((w + (w >> 16)) ^ (w >> 8)) & 0xFF);
}

// Number of equal bytes at a and b, at most limit. Reads up to 7 bytes past a + limit and
// b + limit: the history block has 10 spare bytes behind the highest position read.
inline uint32_t EqualBytes(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t n = 0;
    while (n < limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        const uint64_t diff = x ^ y;
        if (diff != 0) {
            n += static_cast<uint32_t>(std::countr_zero(diff)) >> 3;
            return n < limit ? n : limit;
        }
        n += 8;
    }
    return limit;
}

// Number of bytes from p on that equal x, at most limit; reads like EqualBytes.
inline uint32_t RunBytes(const uint8_t* p, uint8_t x, uint32_t limit) {
    const uint64_t pattern = 0x0101010101010101ull * x;
    uint32_t n = 0;
    while (n < limit) {
        uint64_t w;
        std::memcpy(&w, p + n, 8);
        const uint64_t diff = w ^ pattern;
        if (diff != 0) {
            n += static_cast<uint32_t>(std::countr_zero(diff)) >> 3;
            return n < limit ? n : limit;
        }
        n += 8;
    }
    return limit;
}

// Single-probe methods enter a position into the head table alone (no links).
inline void EnterHead(const uint8_t* history, uint16_t* heads, uint32_t p) {
    heads[HashOfWord(Word(history + p))] = static_cast<uint16_t>(p);
}

// The link of position p.
inline uint32_t LinkOf(const uint16_t* linksA, const uint16_t* linksB, uint32_t p) {
    return p < kLinksPerPlane ? linksA[p] : linksB[p - kLinksPerPlane];
}

// Enters positions from .. to - 1, all in one plane of links (links: the plane, indexed from
// base on).
inline void EnterChainRange(const uint8_t* history, uint16_t* heads, uint16_t* links, uint32_t base,
                            uint32_t from, uint32_t to) {
    for (uint32_t p = from; p < to; ++p) {
        const uint32_t h = HashAt(history, p);
        links[p - base] = heads[h];
        heads[h] = static_cast<uint16_t>(p);
    }
}

// Chain methods, before each step: enters insertMark .. cur - 3 into heads and links.
inline void EnterChainPositions(MatchFinder& f, uint32_t cur) {
    const uint32_t from = f.insertMark;
    if (from + 3 > cur) return;
    const uint32_t to = cur - 2;
    if (from < kLinksPerPlane)
        EnterChainRange(f.history, f.heads, f.linksA, 0, from,
                        to < kLinksPerPlane ? to : kLinksPerPlane);
    if (to > kLinksPerPlane)
        EnterChainRange(f.history, f.heads, f.linksB, kLinksPerPlane,
                        from > kLinksPerPlane ? from : kLinksPerPlane, to);
    f.insertMark = to;
}

// The nearest p in [lowest, highest] with history[p] == c0 and history[p + 1] == c1, or 0.
// Reads from lowest - 15 to highest + 1.
inline uint32_t NearestPair(const uint8_t* h, uint32_t lowest, uint32_t highest, uint8_t c0,
                            uint8_t c1) {
#if defined(__SSE2__)
    // Sixteen positions per step: bit i of hits is set where the pair stands at s + i.
    const __m128i p0 = _mm_set1_epi8(static_cast<char>(c0));
    const __m128i p1 = _mm_set1_epi8(static_cast<char>(c1));
    for (uint32_t s = highest - 15;; s -= 16) {
        const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + s));
        const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + s + 1));
        uint32_t hits = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(w0, p0), _mm_cmpeq_epi8(w1, p1))));
        if (s < lowest) hits &= ~0u << (lowest - s);
        if (hits != 0) return s + 31 - static_cast<uint32_t>(std::countl_zero(hits));
        if (s <= lowest) return 0;
    }
#else
    // Eight positions per step: a byte of x is zero where both bytes of the pair agree.
    constexpr uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t p0 = kOnes * c0, p1 = kOnes * c1;
    for (uint32_t s = highest - 7;; s -= 8) {
        uint64_t w0, w1;
        std::memcpy(&w0, h + s, 8);
        std::memcpy(&w1, h + s + 1, 8);
        const uint64_t x = (w0 ^ p0) | (w1 ^ p1);
        uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);  // bit 7 of each zero byte
        if (s < lowest) zero &= ~0ull << (8 * (lowest - s));
        if (zero != 0) return s + ((63 - static_cast<uint32_t>(std::countl_zero(zero))) >> 3);
        if (s <= lowest) return 0;
    }
#endif
}

// The candidate check of the single probe: q is the head of cur's hash, w the word at cur.
// The run replaces the candidate whatever the lengths. A length below 3 is no match.
[[gnu::always_inline]] inline Match SingleProbeAt(const MatchFinder& f, uint32_t cur, uint32_t q,
                                                  uint32_t w) {
    const uint8_t* h = f.history;
    // The first two bytes in one compare.
    if (q >= kEmptyMark || static_cast<uint16_t>(Word(h + q) ^ w) != 0) return {};
    const uint32_t rest = f.end - cur;
    const uint32_t distance = cur - q;
    Match m{EqualBytes(h + q, h + cur, distance < rest ? distance : rest), distance};
    const auto x = static_cast<uint8_t>(w);
    if (h[cur - 1] == x && static_cast<uint8_t>(w >> 8) == x) m = {RunBytes(h + cur, x, rest), 1};
    return m;
}

// One look at the newest position with cur's hash, then the run check.
[[gnu::always_inline]] inline Match SingleProbe(const MatchFinder& f, uint32_t cur) {
    const uint32_t w = Word(f.history + cur);
    return SingleProbeAt(f, cur, f.heads[HashOfWord(w)], w);
}

// One walk along a chain: the candidate to look at next and the best match so far.
struct ChainWalk {
    uint32_t q = kEmptyMark;
    uint32_t limit = 0;
    uint32_t best = 0, distance = 0;
    // A candidate can win only if its first three bytes agree and, once there is a best, the
    // four bytes up to cur + best: one compare of the word at `at` under `mask` says so.
    uint32_t at = 0, mask = 0xFFFFFF, word = 0;
};

inline ChainWalk StartWalk(const MatchFinder& f, uint32_t cur, uint32_t limit) {
    ChainWalk w;
    w.q = f.heads[HashAt(f.history, cur)];
    w.limit = limit;
    w.word = Word(f.history + cur) & w.mask;
    return w;
}

// Looks at the walk's candidate and moves to the next one; false when the walk is over.
[[gnu::always_inline]] inline bool WalkStep(const MatchFinder& f, uint32_t cur, uint32_t rest,
                                            ChainWalk& w) {
    const uint8_t* h = f.history;
    if ((Word(h + w.q + w.at) & w.mask) == w.word) {
        const uint32_t reach = cur - w.q;
        const uint32_t length = EqualBytes(h + w.q, h + cur, reach < rest ? reach : rest);
        if (length > 2 && length > w.best) {
            w.best = length;
            w.distance = reach;
            if (length == rest) return false;  // no later candidate can be longer
            w.at = length - 3;
            w.mask = 0xFFFFFFFF;
            w.word = Word(h + cur + w.at);
        }
    }
    if (--w.limit == 0) return false;
    w.q = LinkOf(f.linksA, f.linksB, w.q);
    return w.q < kEmptyMark;
}

// After the walk: the run check, and for short results the two-byte search. A length below 2
// is no match.
inline Match FinishSearch(const MatchFinder& f, uint32_t cur, const ChainWalk& w) {
    const uint8_t* h = f.history;
    const uint32_t rest = f.end - cur;
    uint32_t best = w.best, distance = w.distance;
    const uint8_t x = h[cur + best];
    if (x == h[cur - 1]) {
        const uint32_t run = RunBytes(h + cur, x, rest);
        if (run >= best) {
            best = run;
            distance = 1;
        }
    }
    if (best <= 2 && f.twoByteReach != 0 && rest >= 2) {
        // Of the reach's positions cur - 2 .. cur - 127 the last is never taken: a pair there
        // leaves the result as it was, like no pair at all.
        const uint32_t p = NearestPair(h, cur - kTwoByteReach, cur - 2, h[cur], h[cur + 1]);
        if (p != 0) {
            best = 2;
            distance = cur - p;
        }
    }
    return {best, distance};
}

// Chain walk over at most limit candidates, run check, and for short results the two-byte
// search. A length below 2 is no match. The walk is WalkStep's written out as one loop, which
// Normal packs with faster than with the steps of a walk kept in a struct.
inline Match ChainSearch(const MatchFinder& f, uint32_t cur, uint32_t limit) {
    const uint8_t* h = f.history;
    const uint16_t* const linksA = f.linksA;
    const uint16_t* const linksB = f.linksB;
    const uint32_t rest = f.end - cur;
    ChainWalk w;
    uint32_t best = 0, distance = 0;
    uint32_t at = 0, mask = 0xFFFFFF, word = Word(h + cur) & mask;
    uint32_t q = f.heads[HashAt(h, cur)];
    while (q < kEmptyMark) {
        if ((Word(h + q + at) & mask) == word) {
            const uint32_t reach = cur - q;
            const uint32_t length = EqualBytes(h + q, h + cur, reach < rest ? reach : rest);
            if (length > 2 && length > best) {
                best = length;
                distance = reach;
                if (best == rest) break;  // no later candidate can be longer
                at = best - 3;
                mask = 0xFFFFFFFF;
                word = Word(h + cur + at);
            }
        }
        if (--limit == 0) break;
        q = LinkOf(linksA, linksB, q);
    }
    w.best = best;
    w.distance = distance;
    return FinishSearch(f, cur, w);
}

// The walks of the chain searches at cur and at cur + 1 (cur + 1 < end) side by side, so that
// the loads of one overlap the other's. Expects the positions up to cur - 3 entered and enters
// cur - 2, which only the search at cur + 1 sees. Returns the search at cur; `next` is left
// for FinishSearch at cur + 1.
inline Match ChainSearchPair(MatchFinder& f, uint32_t cur, uint32_t limit, ChainWalk& next) {
    ChainWalk w = StartWalk(f, cur, limit);
    EnterChainPositions(f, cur + 1);
    next = StartWalk(f, cur + 1, limit);
    const uint32_t rest = f.end - cur;
    bool more = w.q < kEmptyMark, moreNext = next.q < kEmptyMark;
    while (more && moreNext) {
        more = WalkStep(f, cur, rest, w);
        moreNext = WalkStep(f, cur + 1, rest - 1, next);
    }
    while (more) more = WalkStep(f, cur, rest, w);
    while (moreNext) moreNext = WalkStep(f, cur + 1, rest - 1, next);
    return FinishSearch(f, cur, w);
}

}  // namespace zeb
