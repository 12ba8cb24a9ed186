// match_finder_test.cpp — the hash, head preparation, and the word-at-a-time searches and
// Super Fast's block against their plain byte-by-byte twins on random and corpus data.
#include "codec/match_finder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "codec/code_emission.h"
#include "codec/encoder_testing.h"
#include "codec/methods.h"
#include "codec/stream_format.h"

namespace zeb {
namespace {

using encoder_test::Bytes;

// ---- Plain twins, written as the rules read -----------------------------------------------

uint32_t PlainEqual(const uint8_t* h, uint32_t a, uint32_t b, uint32_t limit) {
    // The limit is tested before the bytes, so nothing at or past a + limit or b + limit is read,
    // unlike the word reads of EqualBytes.
    uint32_t n = 0;
    while (n < limit && h[a + n] == h[b + n]) ++n;
    return n;
}

// Counts from cur, not from the byte before it. When h[cur] is not x the result is 0, which
// PlainChainSearch relies on when it passes the byte behind its best match as x.
uint32_t PlainRun(const uint8_t* h, uint32_t cur, uint32_t end, uint8_t x) {
    uint32_t n = 0;
    while (cur + n < end && h[cur + n] == x) ++n;
    return n;
}

Match PlainSingleProbe(const uint8_t* h, const uint16_t* heads, uint32_t cur, uint32_t end) {
    const uint32_t q = heads[HashAt(h, cur)];
    if (q >= kEmptyMark) return {};
    // Two equal bytes are enough: with b0 and b1 fixed, the low byte of the hash determines b2. So
    // a head whose bytes are unchanged since it was entered agrees in the third byte too.
    if (h[q] != h[cur] || h[q + 1] != h[cur + 1]) return {};
    // Capping at cur - q keeps the source from running into the bytes being matched, and capping
    // at end - cur keeps the match inside the block.
    Match m{PlainEqual(h, q, cur, std::min(cur - q, end - cur)), cur - q};
    // Reached only when the candidate passed the two-byte check, so a run behind an empty or
    // differing head goes unreported. The run may be shorter than the candidate and still replaces
    // it.
    if (h[cur - 1] == h[cur] && h[cur] == h[cur + 1]) m = {PlainRun(h, cur, end, h[cur]), 1};
    return m;
}

// k is the number of candidates looked at and must be at least 1: it is lowered before it is
// tested, so 0 would wrap around and leave the walk practically unlimited.
Match PlainChainSearch(const MatchFinder& f, uint32_t cur, uint32_t k) {
    const uint8_t* h = f.history;
    uint32_t best = 0, d = 0;
    uint8_t x = h[cur];
    uint32_t q = f.heads[HashAt(h, cur)];
    while (q < kEmptyMark) {
        // x is the byte at cur + best. A candidate that differs there cannot be longer than the
        // best so far, so its full compare is skipped, but it still uses up one of the k looks.
        if (h[q + best] == x) {
            const uint32_t l = PlainEqual(h, q, cur, std::min(cur - q, f.end - cur));
            // Only a strictly longer match wins, so among equal lengths the newest position, with
            // the smallest distance, stays.
            if (l > 2 && l > best) {
                best = l;
                d = cur - q;
                // When the best reaches the block's end this reads the byte just behind the block.
                // The walk goes on but can find nothing longer, so the early exit in ChainSearch
                // gives the same result.
                x = h[cur + best];
            }
        }
        k = k - 1;
        if (k == 0) break;
        q = q < kLinksPerPlane ? f.linksA[q] : f.linksB[q - kLinksPerPlane];
    }
    // With no match yet, x is still h[cur], so this asks whether cur continues the byte before it.
    // After a match it asks whether the byte behind the match equals h[cur - 1].
    if (x == h[cur - 1]) {
        const uint32_t r = PlainRun(h, cur, f.end, x);
        // A tie occurs only when the match ends at the block's end: anywhere else a run of best
        // bytes of x also takes in the byte at cur + best and is longer.
        if (r >= best) {
            best = r;
            d = 1;
        }
    }
    if (best <= 2 && f.twoByteReach != 0 && f.end - cur >= 2) {
        // Goes from the nearest pair outwards. With a reach of 126 it looks at cur - 2 down to cur
        // - 127.
        for (uint32_t i = 0; i < f.twoByteReach; ++i) {
            const uint32_t p = cur - 2 - i;
            if (h[p] == h[cur] && h[p + 1] == h[cur + 1]) {
                // A pair found only at cur - 127 fails this test and leaves the result alone,
                // which is why NearestPair is given cur - 126 as its lowest position.
                if (p >= cur - 126) {
                    best = 2;
                    d = cur - p;
                }
                break;
            }
        }
    }
    // May hold a length of 0 or 1, which is no match. The tests compare such results as well, so
    // both searches must agree on them exactly.
    return {best, d};
}

// ---- Fixture: a history holding a previous block and a current block ----------------------

struct History {
    std::vector<uint8_t> history = std::vector<uint8_t>(kHistoryBlock, 0);
    std::vector<uint16_t> heads = std::vector<uint16_t>(kHeadCount, kEmptyMark);
    std::vector<uint16_t> linksA = std::vector<uint16_t>(kLinksPerPlane), linksB = linksA;
    // Holds raw pointers into the vectors above. They must keep their storage while the finder is
    // in use, and a copied History would still point into the original's.
    MatchFinder finder;

    // previous at 32003 - previous.size() .. 32002 (then 32002 zeroed), block from 32003.
    History(const Bytes& previous, const Bytes& block) {
        // The previous bytes end at 32001, leaving 32002 for the zero: 32000 of them fill 2 ..
        // 32001. More than 32002 would start before the buffer.
        std::copy(previous.begin(), previous.end(),
                  history.begin() + kChunkStart - 1 - static_cast<long>(previous.size()));
        std::copy(block.begin(), block.end(), history.begin() + kChunkStart);
        // Stale bytes behind the block, as a later block sees them.
        for (size_t i = kChunkStart + block.size(); i < kHistorySize; ++i)
            history[i] = static_cast<uint8_t>(i * 31);
        history[kChunkStart - 1] = 0;
        finder.history = history.data();
        finder.heads = heads.data();
        finder.linksA = linksA.data();
        finder.linksB = linksB.data();
        finder.end = kChunkStart + static_cast<uint32_t>(block.size());
    }
};

// The generated inputs stress different paths: few values give long chains, the high ones set bit
// 7, which HashAt drops from the middle byte's high part, and the runs favour distance 1.
std::vector<std::pair<std::string, Bytes>> Samples() {
    std::vector<std::pair<std::string, Bytes>> samples = {
        {"random", encoder_test::RandomBytes(64000, 1)},
        {"few values", encoder_test::RandomBytes(64000, 2, 3)},
        {"high few values",
         [] {
             Bytes b = encoder_test::RandomBytes(64000, 3, 5);
             for (uint8_t& c : b) c = static_cast<uint8_t>(c | 0x80);
             return b;
         }()},
        {"runs",
         [] {
             Bytes b = encoder_test::RandomBytes(64000, 4, 40);
             // Writes 40 equal bytes every 97; the bound i + 50 keeps the last fill inside the
             // buffer.
             for (size_t i = 0; i + 50 < b.size(); i += 97) std::fill_n(b.begin() + i, 40, 'r');
             return b;
         }()},
    };
    for (auto& f : encoder_test::CorpusSample(64000)) samples.push_back({f.name, f.bytes});
    return samples;
}

TEST(Hash, FifteenBitsFromThreeBytes) {
    const uint8_t h[] = {0x41, 0x42, 0x43, 0x10, 0xC2, 0xF5};
    // 0x42 goes high unchanged; 0x41 + 0x43 = 0x84, and 0x84 ^ 0x42 = 0xC6. In the second case
    // 0x10 + 0xF5 overflows to 0x05, and 0x05 ^ 0xC2 = 0xC7.
    EXPECT_EQ(HashAt(h, 0), 0x42C6u);
    EXPECT_EQ(HashAt(h, 3), 0x42C7u);  // only the low 7 bits of the middle byte go high
}

TEST(Hash, OneWordGivesTheSameHash) {
    uint8_t h[4] = {0, 0, 0, 0xA5};  // the fourth byte must not count
    // An odd step takes the low byte through all 256 values while covering the 24-bit range with
    // about 2.4 million triples.
    for (uint32_t b = 0; b < (1u << 24); b += 7) {
        h[0] = static_cast<uint8_t>(b), h[1] = static_cast<uint8_t>(b >> 8);
        h[2] = static_cast<uint8_t>(b >> 16);
        ASSERT_EQ(HashOfWord(Word(h)), HashAt(h, 0)) << b;
    }
}

// Dropping 32003 is particular to the single probe: CarryChainHeads moves the same head to
// position 0 and keeps it.
TEST(PrepareHeads, SingleProbeHeadsFollowTheHistoryDown) {
    std::vector<uint16_t> heads(kHeadCount, 7);
    PrepareSingleProbeHeads(heads.data(), true);
    EXPECT_EQ(heads, std::vector<uint16_t>(kHeadCount, kEmptyMark));
    heads[1] = 32003;  // the previous block's first byte: dropped, not moved to 0
    heads[2] = 32004;
    heads[3] = 64002;
    // The last position of a full 32000-byte block, so the largest that has to move: 64002 - 32003
    // = 31999.
    heads[4] = 100;
    // heads[0] still holds the empty mark from the first call. It must stay 64006 and not be moved
    // down to 32003, which would look like a real position.
    PrepareSingleProbeHeads(heads.data(), false);
    EXPECT_EQ(heads[0], kEmptyMark);
    EXPECT_EQ(heads[1], kEmptyMark);
    EXPECT_EQ(heads[2], 1);
    EXPECT_EQ(heads[3], 31999);
    EXPECT_EQ(heads[4], kEmptyMark);
}

TEST(PrepareHeads, ChainsStartAtTheBlockOrAtZero) {
    History h({}, Bytes(10, 1));
    h.heads[5] = 3;
    PrepareChainHeads(h.finder, true);
    EXPECT_EQ(h.heads[5], kEmptyMark);
    EXPECT_EQ(h.finder.insertMark, kChunkStart);
    PrepareChainHeads(h.finder, false);
    EXPECT_EQ(h.finder.insertMark, 0u);
}

// Block after block over one input, some blocks short as a reduced text chunk leaves them:
// the chains taken over from the previous block are the chains a rebuild over its bytes gives,
// also after a block whose own chains were taken over and after a block too short to enter a
// position.
TEST(CarryChainHeads, GivesTheRebuiltChains) {
    // The 2-byte block enters none of its own positions and leaves the mark at 32003, so the next
    // carry starts again from 0. The 17000-byte block leaves a long tail for EnterChainPositions.
    const uint32_t sizes[] = {32000, 17000, 32000, 2, 32000, 31999, 9};
    for (const auto& [name, bytes] : Samples()) {
        SCOPED_TRACE(name);
        History carried({}, {}), rebuilt({}, {});
        size_t at = 0;
        for (size_t k = 0; k < std::size(sizes); ++k) {
            const uint32_t n = sizes[k];
            if (k > 0) HistoryStep(carried.history.data());
            for (uint32_t i = 0; i < n; ++i)
                carried.history[kChunkStart + i] = bytes[(at + i) % bytes.size()];
            at += n;
            // The hash of position 32000 reads this byte, so it has to be zero before either
            // finder enters positions.
            carried.history[kChunkStart - 1] = 0;
            carried.finder.end = kChunkStart + n;
            if (k == 0) {
                PrepareChainHeads(carried.finder, true);
            } else {
                // Copied before the carry, which rewrites heads and links in place; the rebuild
                // must work on the same bytes.
                rebuilt.history = carried.history;
                rebuilt.heads = carried.heads;
                rebuilt.linksA = carried.linksA;
                rebuilt.linksB = carried.linksB;
                rebuilt.finder.insertMark = carried.finder.insertMark;
                PrepareChainHeads(rebuilt.finder, false);
                EnterChainPositions(rebuilt.finder, kChunkStart);
                // Moves the mark down with the links: after the 17000-byte block from 49001 to
                // 16998. The call after it then enters 16998 .. 32000, where the rebuild entered
                // everything from 0.
                CarryChainHeads(carried.finder);
                EnterChainPositions(carried.finder, kChunkStart);
                ASSERT_EQ(carried.finder.insertMark, rebuilt.finder.insertMark) << k;
                ASSERT_EQ(carried.heads, rebuilt.heads) << k;
                // Compares 0 .. 32000, the positions entered so far. All of them lie below 32016,
                // so plane B needs no look.
                for (uint32_t p = 0; p < kChunkStart - 2; ++p)
                    ASSERT_EQ(carried.linksA[p], rebuilt.linksA[p]) << k << " at " << p;
            }
            EnterChainPositions(carried.finder, carried.finder.end);  // as the block's pass
        }
    }
}

TEST(EqualBytes, CountsLikeAByteLoop) {
    const Bytes data = encoder_test::RandomBytes(70000, 5, 2);
    std::vector<uint8_t> buffer(kHistoryBlock);
    std::copy_n(data.begin(), kHistorySize, buffer.begin());
    for (uint32_t i = 0; i < 20000; ++i) {
        // b is at most 62999, so at least 1004 bytes remain before 64003. The limit never exceeds
        // b - a, so the two stretches do not overlap, and it can also be 0.
        const uint32_t a = (i * 7919) % 60000, b = a + 1 + (i * 13) % 3000;
        const uint32_t limit = std::min<uint32_t>(b - a, 64003 - b) % 300;
        ASSERT_EQ(EqualBytes(buffer.data() + a, buffer.data() + b, limit),
                  PlainEqual(buffer.data(), a, b, limit));
        const uint32_t run = std::min<uint32_t>(64003 - b, 500);
        ASSERT_EQ(RunBytes(buffer.data() + b, buffer[b], run),
                  PlainRun(buffer.data(), b, b + run, buffer[b]));
    }
}

// Super Fast's block as the rules read: the limit before each symbol, the probe, the fixed
// codes, and every position entered once in increasing order. Returns o; heads and the
// insert mark as the block leaves them.
uint32_t PlainSuperFastBlock(const uint8_t* h, uint16_t* heads, uint32_t end, uint8_t* out,
                             uint32_t& insertMark) {
    BitWriter w(out);
    uint32_t cur = kChunkStart;
    for (;;) {
        // Tested before the end of the block, so a block whose last symbol takes the offset to the
        // limit is given up as well.
        if (w.Offset() >= kOverflowLimit) {
            insertMark = cur - 3;
            return kGivenUpOffset;
        }
        if (cur >= end) break;
        const Match m = PlainSingleProbe(h, heads, cur, end);
        if (m.length >= 3) {
            // Both fields are stored reduced: the shortest match, length 3, gives v = 1, and a
            // run's distance 1 gives d = 0.
            const uint32_t v = m.length - 2, d = m.distance - 1;
            WriteMatch(w, kFixedLiteralCodeTable, kFixedDistanceCodeTable, v, LengthClass(v), d,
                       DistanceClass(d));
            // Keeps the rule that a probe at cur sees the positions up to cur - 4. A match of 5 at
            // 33000 enters 32997 .. 33001, and the next probe is at 33005.
            for (uint32_t p = cur - 3; p <= cur + m.length - 4; ++p)
                heads[HashAt(h, p)] = static_cast<uint16_t>(p);
            cur += m.length;
        } else {
            heads[HashAt(h, cur - 3)] = static_cast<uint16_t>(cur - 3);
            WriteLiteral(w, kFixedLiteralCodeTable, h[cur]);
            ++cur;
        }
    }
    insertMark = cur - 3;
    return w.Finish();
}

TEST(SuperFastBlock, WritesWhatItsPlainTwinWrites) {
    CodecMemory& memory = encoder_test::PackingMemory(Method::SuperFast);
    auto samples = Samples();
    samples.push_back({"short block", Bytes(encoder_test::RandomBytes(64000, 9, 4))});
    // Gives a block shorter than a chunk: 32777 bytes are halved into 16388 before and 16388 in
    // the block.
    samples.back().second.resize(32000 + 777);
    for (const auto& [name, bytes] : samples) {
        SCOPED_TRACE(name);
        const size_t half = std::min<size_t>(bytes.size() / 2, kChunkSize);
        History h(Bytes(bytes.begin(), bytes.begin() + half),
                  Bytes(bytes.begin() + half, bytes.begin() + std::min(bytes.size(), 2 * half)));
        // Stops at 31999 because the block itself enters 32000, as cur - 3 of its first symbol.
        for (uint32_t p = kChunkStart - 1 - static_cast<uint32_t>(half); p < kChunkStart - 3; ++p)
            EnterHead(h.history.data(), h.heads.data(), p);
        // Taken before either block runs, since both write to their heads and must start from the
        // same ones.
        std::vector<uint16_t> plainHeads = h.heads;
        std::vector<uint8_t> plainOut(kOutputBlock, 0);
        uint32_t plainMark = 0;
        const uint32_t plain = PlainSuperFastBlock(h.history.data(), plainHeads.data(),
                                                   h.finder.end, plainOut.data(), plainMark);
        const uint32_t o = CompressBlock(Method::SuperFast, h.finder, memory);
        ASSERT_EQ(o, plain);
        EXPECT_EQ(h.finder.insertMark, plainMark);
        EXPECT_EQ(h.heads, plainHeads);
        if (o != kGivenUpOffset) {
            // The range includes the byte at o, so the returned offset is that of the last byte
            // compared, not one past it.
            EXPECT_TRUE(std::equal(plainOut.begin() + kPayloadStart, plainOut.begin() + o + 1,
                                   memory.output + kPayloadStart));
        }
    }
}

TEST(SingleProbe, MatchesItsPlainTwinAtEveryPosition) {
    for (const auto& [name, bytes] : Samples()) {
        SCOPED_TRACE(name);
        const size_t half = std::min<size_t>(bytes.size() / 2, kChunkSize);
        History h(Bytes(bytes.begin(), bytes.begin() + half),
                  Bytes(bytes.begin() + half, bytes.begin() + std::min(bytes.size(), 2 * half)));
        // Heads over the bytes before the block, as a previous block leaves them.
        for (uint32_t p = kChunkStart - 1 - static_cast<uint32_t>(half); p < kChunkStart - 3; ++p)
            EnterHead(h.history.data(), h.heads.data(), p);
        for (uint32_t cur = kChunkStart; cur < h.finder.end; ++cur) {
            const Match fast = SingleProbe(h.finder, cur);
            const Match plain =
                PlainSingleProbe(h.history.data(), h.heads.data(), cur, h.finder.end);
            ASSERT_EQ(fast.length, plain.length) << cur;
            ASSERT_EQ(fast.distance, plain.distance) << cur;
            // Entered after the probe, so that cur sees nothing nearer than cur - 4, as in the
            // block. Each position is probed here, including those a match would skip.
            EnterHead(h.history.data(), h.heads.data(), cur - 3);
        }
    }
}

TEST(ChainSearch, MatchesItsPlainTwinAtEveryPosition) {
    for (const auto& [name, bytes] : Samples()) {
        for (const uint32_t reach : {0u, kTwoByteReach}) {
            for (const uint32_t limit : {kNormalCandidates, kMaxCandidates}) {
                SCOPED_TRACE(name + " reach " + std::to_string(reach) + " limit " +
                             std::to_string(limit));
                // Long runs make every candidate a long compare: a shorter block will do.
                const size_t half = std::min<size_t>(bytes.size() / 2, 12000);
                History h(
                    Bytes(bytes.begin(), bytes.begin() + half),
                    Bytes(bytes.begin() + half, bytes.begin() + std::min(bytes.size(), 2 * half)));
                // Later-block mode puts the mark at 0, so the zeros in front of the previous half
                // are entered too and form one long chain.
                PrepareChainHeads(h.finder, false);
                h.finder.twoByteReach = reach;
                const uint32_t step = limit == kMaxCandidates ? 101 : 5;
                for (uint32_t cur = kChunkStart; cur < h.finder.end; cur += step) {
                    // Catches up on the positions the step jumped over, so the chains are complete
                    // whatever the step. Neither search changes them, so both walk the same
                    // chains.
                    EnterChainPositions(h.finder, cur);
                    ASSERT_EQ(h.finder.insertMark, cur - 2);
                    const Match fast = ChainSearch(h.finder, cur, limit);
                    const Match plain = PlainChainSearch(h.finder, cur, limit);
                    ASSERT_EQ(fast.length, plain.length) << cur;
                    ASSERT_EQ(fast.distance, plain.distance) << cur;
                }
            }
        }
    }
}

// The two walks side by side give the two searches, each seeing the positions its own search
// would see: the one at cur up to cur - 3, the one at cur + 1 up to cur - 2.
TEST(ChainSearchPair, GivesTheSearchesAtBothPositions) {
    for (const auto& [name, bytes] : Samples()) {
        for (const uint32_t limit : {kNormalCandidates, kMaxCandidates}) {
            SCOPED_TRACE(name + " limit " + std::to_string(limit));
            const size_t half = std::min<size_t>(bytes.size() / 2, 12000);
            History h(
                Bytes(bytes.begin(), bytes.begin() + half),
                Bytes(bytes.begin() + half, bytes.begin() + std::min(bytes.size(), 2 * half)));
            PrepareChainHeads(h.finder, false);
            h.finder.twoByteReach = kTwoByteReach;
            const uint32_t step = limit == kMaxCandidates ? 101 : 7;
            // The pair also searches cur + 1, which must still lie inside the block.
            for (uint32_t cur = kChunkStart; cur + 1 < h.finder.end; cur += step) {
                EnterChainPositions(h.finder, cur);
                // Must run before the pair, which enters cur - 2. Seen from cur, that position
                // allows at most 2 bytes and cannot win, but it would use up one of the
                // candidates.
                const Match first = PlainChainSearch(h.finder, cur, limit);
                ChainWalk next;
                const Match pairFirst = ChainSearchPair(h.finder, cur, limit, next);
                ASSERT_EQ(h.finder.insertMark, cur - 1);
                // Runs after the pair on purpose: the search at cur + 1 is meant to see cur - 2,
                // which the pair has entered by now.
                const Match second = PlainChainSearch(h.finder, cur + 1, limit);
                const Match pairSecond = FinishSearch(h.finder, cur + 1, next);
                ASSERT_EQ(pairFirst.length, first.length) << cur;
                ASSERT_EQ(pairFirst.distance, first.distance) << cur;
                ASSERT_EQ(pairSecond.length, second.length) << cur + 1;
                ASSERT_EQ(pairSecond.distance, second.distance) << cur + 1;
            }
        }
    }
}

}  // namespace
}  // namespace zeb
