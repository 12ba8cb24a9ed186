// code_emission_test.cpp — node-list tie-breaks, table limits, classes, the bit writer, and
// the long length and distance classes in whole entries.
#include "codec/code_emission.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/encoder_testing.h"
#include "codec/methods.h"
#include "codec/pack.h"

namespace zeb {
namespace {

using encoder_test::Bytes;
using encoder_test::Join;
using encoder_test::ParseBlocks;
using encoder_test::Ref;
using encoder_test::Repeat;

std::vector<uint8_t> Lengths(std::vector<uint16_t> counts, LeafOrder order) {
    std::vector<uint8_t> lengths(counts.size(), 99);
    HuffmanLengths(counts.data(), static_cast<uint32_t>(counts.size()), order, lengths.data());
    return lengths;
}

TEST(HuffmanLengths, EqualCountsFollowTheLeafOrder) {
    using V = std::vector<uint8_t>;
    const struct {
        std::vector<uint16_t> counts;
        V ascending, descending;
    } cases[] = {
        // Among equal leaves the literal alphabet lists the higher symbol first, the others
        // the lower one, and the first two nodes of the list are joined first.
        {{1, 1, 1}, V{1, 2, 2}, V{2, 2, 1}},
        // A joined node goes in front of nodes of equal weight: 1+1 joins a leaf of 2 next.
        {{1, 1, 2, 2}, V{3, 3, 1, 2}, V{3, 3, 2, 1}},
        {{0, 5, 0, 5}, V{0, 1, 0, 1}, V{0, 1, 0, 1}},
        {{0, 0, 7, 0}, V{0, 0, 1, 0}, V{0, 0, 1, 0}},  // one used symbol: length 1
        {{0, 0, 0}, V{0, 0, 0}, V{0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.counts));
        EXPECT_EQ(Lengths(c.counts, LeafOrder::Ascending), c.ascending);
        EXPECT_EQ(Lengths(c.counts, LeafOrder::Descending), c.descending);
    }
}

TEST(HuffmanLengths, HasNoLengthLimit) {
    std::vector<uint16_t> counts;
    for (uint16_t a = 1, b = 1; counts.size() < 20; b = static_cast<uint16_t>(a + b), a = b - a)
        counts.push_back(a);
    const auto lengths = Lengths(counts, LeafOrder::Descending);
    EXPECT_EQ(lengths.front(), 19);
    EXPECT_EQ(lengths.back(), 1);
}

struct Header {
    bool sent;
    encoder_test::ParsedBlock block;
};

// Table header for the counts, then one literal of each used literal symbol, parsed back.
Header WriteHeader(const std::vector<std::pair<uint32_t, uint16_t>>& literalCounts,
                   const std::vector<std::pair<uint32_t, uint16_t>>& distanceCounts) {
    uint16_t lit[kLiteralCodeSlots] = {}, dist[kDistanceSymbols] = {};
    for (const auto& [s, n] : literalCounts) lit[s] = n;
    for (const auto& [s, n] : distanceCounts) dist[s] = n;
    std::vector<uint8_t> out(kOutputBlock, 0xEE);
    BitWriter w(out.data());
    LiteralCodes lt;
    DistanceCodes dt;
    Header h{WriteTableHeader(w, lit, dist, lt, dt), {}};
    if (!h.sent) {
        EXPECT_EQ(w.Offset(), kPayloadStart);  // nothing written
        return h;
    }
    uint32_t n = 0;
    for (const auto& [s, count] : literalCounts)
        if (s < 256) {
            WriteLiteral(w, lt, s);
            ++n;
        }
    const uint32_t o = w.Finish();
    out[0] = 1;
    out[1] = static_cast<uint8_t>(n);
    out[2] = 0;
    out.resize(o + 1);
    const auto parsed = ParseBlocks(out, false);
    EXPECT_TRUE(parsed.ok);
    if (!parsed.blocks.empty()) h.block = parsed.blocks[0];
    return h;
}

// Counts 1, 1, 2, 3, 5 ... give a caterpillar tree: lengths 1 to n - 1.
std::vector<std::pair<uint32_t, uint16_t>> Fibonacci(uint32_t firstSymbol, uint32_t n) {
    std::vector<std::pair<uint32_t, uint16_t>> counts;
    uint16_t a = 1, b = 1;
    for (uint32_t i = 0; i < n; ++i) {
        counts.push_back({firstSymbol + i, a});
        const uint16_t next = static_cast<uint16_t>(a + b);
        a = b;
        b = next;
    }
    return counts;
}

TEST(TableHeader, EachTableIsJudgedOnItsOwn) {
    // 16 literals of lengths 2 to 16 and one length class of length 1: the literal/length
    // code spans 15 lengths, but each table sent spans at most 14.
    auto counts = Fibonacci(1, 16);
    counts.push_back({256 + 5, 3000});
    const Header h = WriteHeader(counts, {{0, 3000}});
    ASSERT_TRUE(h.sent);
    EXPECT_EQ(h.block.literalCount, 17u);
    EXPECT_EQ(h.block.lengthClassCount, 6u);
    EXPECT_EQ(h.block.distanceCount, 1u);
    EXPECT_EQ(h.block.tokens.size(), 16u);
}

TEST(TableHeader, UnsendableTablesGiveTheBlockUp) {
    // The same lengths within the literal table alone span 15.
    auto literalsOnly = Fibonacci(1, 16);
    literalsOnly.push_back({200, 3000});
    EXPECT_FALSE(WriteHeader(literalsOnly, {}).sent);
    // Literal lengths 3 to 17 span 14 but a code of 17 bits cannot be written.
    auto longCodes = Fibonacci(1, 16);
    longCodes.push_back({256 + 1, 3000});
    longCodes.push_back({256 + 2, 6000});
    EXPECT_FALSE(WriteHeader(longCodes, {{0, 9000}}).sent);
    // The distance table is judged as well.
    EXPECT_FALSE(WriteHeader({{65, 10}, {256, 4180}}, Fibonacci(0, 17)).sent);
    EXPECT_TRUE(WriteHeader({{65, 10}, {256, 2583}}, Fibonacci(0, 16)).sent);
}

TEST(TableHeader, BlockWithoutMatchesSendsNoDistanceOrLengthTable) {
    // 16 byte values without a repeated three-byte string: literals only, and compressible.
    const Bytes data = encoder_test::NoRepeats(3000, 4, 'a', 16);
    const PackedEntry e = PackData(encoder_test::PackingMemory(Method::Fast), data);
    const auto parsed = ParseBlocks(e.blocks, false);
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.blocks.size(), 1u);
    EXPECT_EQ(parsed.blocks[0].flags, 1);
    EXPECT_EQ(parsed.blocks[0].distanceCount, 0u);
    EXPECT_EQ(parsed.blocks[0].lengthClassCount, 0u);
    EXPECT_EQ(parsed.blocks[0].literalCount, 'a' + 16u);
}

TEST(Classes, BitWidthFormsAgreeWithTheRangeTables) {
    for (uint32_t v = 0; v <= kMaxLengthValue; ++v)
        ASSERT_EQ(LengthClassByWidth(v), LengthClass(v)) << v;
    for (uint32_t w = 0; w < kHistorySize; ++w)
        ASSERT_EQ(DistanceClassByWidth(w), DistanceClass(w)) << w;
    std::vector<uint8_t> a(kPlaneBlock), b(kPlaneBlock);
    FillClassTables(a.data(), b.data());
    for (uint32_t v = 0; v < kChunkStart; ++v) ASSERT_EQ(a[v], 2 * LengthClass(v)) << v;
    for (uint32_t w = 0; w < kHistorySize; ++w) ASSERT_EQ(b[w], 2 * DistanceClass(w)) << w;
}

TEST(Classes, SmallDistanceTableAgreesWithTheClasses) {
    for (uint32_t w = 0; w < kHistorySize; ++w)
        ASSERT_EQ(DistanceClassOf(w), DistanceClass(w)) << w;
}

// Super Fast's one-word symbols against the general writer with the fixed tables.
TEST(FixedCodeWords, WriteWhatTheFixedTablesWrite) {
    std::vector<uint8_t> one(kOutputBlock, 0), two(kOutputBlock, 0);
    BitWriter a(one.data()), b(two.data());
    for (uint32_t c = 0; c < 256; ++c) {
        WriteFixedLiteral(a, c);
        WriteLiteral(b, kFixedLiteralCodeTable, c);
    }
    const uint32_t lengths[] = {0, 1, 7, 8, 9, 255, 256, 319, 320, 703, 704, 32767};
    const uint32_t distances[] = {0, 4, 5, 6, 255, 256, 257, 383, 384, 32767, 32768, 32769, 64005};
    for (const uint32_t v : lengths) {
        for (const uint32_t w : distances) {
            WriteFixedMatch(a, v, LengthClass(v), w);
            WriteMatch(b, kFixedLiteralCodeTable, kFixedDistanceCodeTable, v, LengthClass(v), w,
                       DistanceClass(w));
            ASSERT_EQ(a.Offset(), b.Offset()) << v << ' ' << w;
        }
    }
    const uint32_t o = a.Finish();
    ASSERT_EQ(o, b.Finish());
    EXPECT_TRUE(std::equal(one.begin(), one.begin() + o + 1, two.begin()));
}

TEST(BitWriter, MatchesABitByBitWriter) {
    std::vector<uint8_t> fast(kOutputBlock, 0x5A), plain(kOutputBlock, 0);
    BitWriter w(fast.data());
    uint32_t bit = 0;  // plain writer position in bits from offset 3
    uint64_t state = 99;
    while (w.Offset() < kOverflowLimit) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const auto width = static_cast<uint32_t>((state >> 40) % 57);
        const uint64_t value = (state * 0x9E3779B97F4A7C15ull) & ((1ull << width) - 1);
        w.Put(value, width);
        for (uint32_t i = 0; i < width; ++i, ++bit)
            plain[3 + bit / 8] |= static_cast<uint8_t>(((value >> i) & 1) << (bit % 8));
        ASSERT_EQ(w.Offset(), 3 + bit / 8);
    }
    const uint32_t o = w.Finish();
    EXPECT_EQ(o, 3 + bit / 8);
    EXPECT_TRUE(std::equal(fast.begin() + 3, fast.begin() + o + 1, plain.begin() + 3));
}

std::vector<encoder_test::Token> BlockTokens(Method m, const Bytes& data, size_t block) {
    const PackedEntry e = PackData(encoder_test::PackingMemory(m), data);
    const auto parsed = ParseBlocks(e.blocks, m == Method::SuperFast);
    EXPECT_TRUE(parsed.ok);
    if (parsed.blocks.size() <= block) return {};
    return parsed.blocks[block].tokens;
}

TEST(Classes, LongestLengthClassCarriesTheWholeValue) {
    // One literal, then a run of L - 1 ... at distance 1.
    for (const uint32_t length : {705u, 706u, 32000u - 1}) {
        SCOPED_TRACE(length);
        for (const Method m : {Method::Normal, Method::Max, Method::Fast, Method::SuperFast}) {
            const auto tokens = BlockTokens(m, Repeat('r', length + 1), 0);
            ASSERT_FALSE(tokens.empty());
            const bool chains = m == Method::Normal || m == Method::Max;
            EXPECT_EQ(tokens.back(), Ref(chains ? length : length - 3, 1));
        }
    }
}

TEST(Classes, DistancesAroundTheLastDistanceClass) {
    // Unique three-byte strings, so the only match of the second block reaches back into the
    // first block's first bytes: distance 32003 + k for a match at block offset k.
    for (const uint32_t distance : {32769u, 32770u}) {
        SCOPED_TRACE(distance);
        const uint32_t k = distance - kChunkStart;
        const Bytes unique = encoder_test::NoRepeats(32000 + k, 21);
        const Bytes data = Join({unique, Bytes(unique.begin(), unique.begin() + 40)});
        for (const Method m : {Method::Normal, Method::Max}) {
            const auto tokens = BlockTokens(m, data, 1);
            ASSERT_EQ(tokens.size(), k + 1);
            EXPECT_EQ(tokens.back(), Ref(40, distance));
        }
    }
}

TEST(BlockEnd, CodesEndingOnAByteBoundaryAddAZeroByte) {
    int found = 0;
    for (uint32_t n = 40; n < 200 && found < 3; ++n) {
        const Bytes data = encoder_test::NoRepeats(n, 5, 'a', 16);
        const PackedEntry e = PackData(encoder_test::PackingMemory(Method::Fast), data);
        const auto parsed = ParseBlocks(e.blocks, false);
        ASSERT_TRUE(parsed.ok);
        if (parsed.blocks[0].flags == 0 || parsed.blocks[0].bits % 8 != 0) continue;
        ++found;
        EXPECT_EQ(e.blocks.size(), 3 + parsed.blocks[0].bits / 8 + 1);
        EXPECT_EQ(e.blocks.back(), 0);
    }
    EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace zeb
