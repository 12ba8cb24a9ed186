// methods_test.cpp — the five block procedures through whole entries: golden blocks, the
// methods' choices, the match limit and the overflow limit.
#include "codec/methods.h"

#include <gtest/gtest.h>

#include "codec/code_emission.h"
#include "codec/encoder_testing.h"
#include "codec/pack.h"

namespace zeb {
namespace {

using encoder_test::Bytes;
using encoder_test::Join;
using encoder_test::Lit;
using encoder_test::ParseBlocks;
using encoder_test::Ref;
using encoder_test::Repeat;
using encoder_test::ToHex;
using encoder_test::Token;
using encoder_test::ToText;

PackedEntry Pack(Method method, const Bytes& data) {
    return PackData(encoder_test::PackingMemory(method), data);
}

// The tokens that cover data, packed with a compressible tail so that the block is not stored.
std::vector<Token> TokensOf(Method method, const Bytes& data) {
    const PackedEntry e = Pack(method, Join({data, Repeat('~', 400)}));
    const auto parsed = ParseBlocks(e.blocks, method == Method::SuperFast);
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.blocks.size(), 1u);
    if (parsed.blocks.empty()) return {};
    std::vector<Token> tokens;
    size_t covered = 0;
    for (const Token& t : parsed.blocks[0].tokens) {
        if (covered >= data.size()) break;
        tokens.push_back(t);
        covered += t.length == 0 ? 1 : t.length;
    }
    EXPECT_EQ(covered, data.size()) << "a token runs into the tail";
    return tokens;
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(SuperFast, HundredAsGiveOneTenByteBlock) {
    const PackedEntry e = Pack(Method::SuperFast, Repeat('A', 100));
    EXPECT_EQ(ToHex(e.blocks), "01 64 00 8E 8E 8E 8E 54 07 00");
    EXPECT_EQ(e.flags, kFixedTablesFlag);
}

TEST(FastAndLessMem, HundredAsGiveOneTwentyTwoByteBlock) {
    for (const Method m : {Method::Fast, Method::LessMem}) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        const PackedEntry e = Pack(m, Repeat('A', 100));
        EXPECT_EQ(ToHex(e.blocks),
                  "01 64 00 11 11 40 0B 00 00 40 21 00 00 00 00 00 00 00 00 20 74 00");
        EXPECT_EQ(e.flags, 0);
    }
}

TEST(AllMethods, SingleByteIsStored) {
    for (const Method m : encoder_test::kAllMethods) {
        for (const uint8_t byte : std::initializer_list<uint8_t>{0x00, 0x61, 0xFF}) {
            SCOPED_TRACE(encoder_test::MethodName(m));
            EXPECT_EQ(Pack(m, Bytes{byte}).blocks, (Bytes{0, 1, 0, byte}));
        }
    }
}

TEST(AllMethods, HundredRandomBytesAreStored) {
    const Bytes data = encoder_test::RandomBytes(100, 7);
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        EXPECT_EQ(Pack(m, data).blocks, Join({Bytes{0, 100, 0}, data}));
    }
}

TEST(SingleProbe, FirstBlockOfOneByteValue) {
    // Position 32003 of the history enters the heads during the fourth step; the zero history
    // behind the block is entered from the first step on.
    for (const Method m : {Method::SuperFast, Method::Fast, Method::LessMem}) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        EXPECT_EQ(ToText(TokensOf(m, Repeat('x', 100))), "L78 L78 L78 L78 M96/1");
        EXPECT_EQ(ToText(TokensOf(m, Repeat(0, 100))), "L00 M99/1");
    }
}

TEST(SingleProbe, RunReplacesALongerCandidate) {
    // At the second a of "aaab" the candidate "aabcdefgh" gives 9, but the run check sees
    // a a a and replaces it with the run of 2: a literal. The next position takes "abcdefgh".
    const Bytes data = Text("XaabcdefghYaaabcdefgh");
    for (const Method m : {Method::SuperFast, Method::Fast, Method::LessMem})
        EXPECT_EQ(ToText(TokensOf(m, data)),
                  "L58 L61 L61 L62 L63 L64 L65 L66 L67 L68 L59 L61 L61 M8/11");
}

TEST(ChainSearch, FirstBlockOfOneByteValue) {
    for (const Method m : {Method::Normal, Method::Max}) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        EXPECT_EQ(ToText(TokensOf(m, Repeat('x', 100))), "L78 M99/1");
        // The run check reaches the zero byte before the block.
        EXPECT_EQ(ToText(TokensOf(m, Repeat(0, 100))), "M100/1");
    }
}

TEST(ChainSearch, BlockOfOneMatchReachesTheZerosBehindIt) {
    // A single match of class 31 at distance 1: the literal table is empty.
    for (const Method m : {Method::Normal, Method::Max}) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        const auto parsed = ParseBlocks(Pack(m, Repeat(0, 1000)).blocks, false);
        ASSERT_TRUE(parsed.ok);
        ASSERT_EQ(parsed.blocks.size(), 1u);
        EXPECT_EQ(ToText(parsed.blocks[0].tokens), "M1000/1");
        EXPECT_EQ(parsed.blocks[0].literalCount, 0u);
    }
}

TEST(ChainSearch, RunOfTwoGivesALengthTwoMatchInSevenBitChunks) {
    EXPECT_EQ(ToText(TokensOf(Method::Normal, Text("abzzzQ"))), "L61 L62 L7A M2/1 L51");
}

TEST(AllMethods, MatchIsCutAtItsDistance) {
    // The chain search at the second e finds distance 3 with length 3, not 6; the single
    // probe sees a position only four steps later.
    const Bytes data = Text("efgefgefg#");
    for (const Method m : {Method::Normal, Method::Max})
        EXPECT_EQ(ToText(TokensOf(m, data)), "L65 L66 L67 M3/3 M3/3 L23");
    for (const Method m : {Method::SuperFast, Method::Fast, Method::LessMem})
        EXPECT_EQ(ToText(TokensOf(m, data)), "L65 L66 L67 L65 L66 L67 M3/6 L23");
}

TEST(TwoByteSearch, OnlyInChunksWithBitSevenBytes) {
    // "ab" recurs 10 positions back; nothing else repeats.
    const Bytes plain = Text("abcdefghijabQRSTUVWXYZ");
    Bytes high = plain;
    high.back() = 0xE4;
    EXPECT_EQ(ToText(TokensOf(Method::Normal, plain)).find('M'), std::string::npos);
    const auto tokens = TokensOf(Method::Normal, high);
    ASSERT_GT(tokens.size(), 10u);
    EXPECT_EQ(tokens[10], Ref(2, 10));
    EXPECT_EQ(TokensOf(Method::Max, high)[10], Ref(2, 10));
    // The single-probe methods never take two-byte matches.
    EXPECT_EQ(ToText(TokensOf(Method::Fast, high)).find('M'), std::string::npos);
}

TEST(TwoByteSearch, ReachesBack126PositionsNot127) {
    for (const uint32_t gap : {126u, 127u}) {
        SCOPED_TRACE(gap);
        // A pair "\xC1\xC2", then distinct filler, then the pair again.
        Bytes data{0xC1, 0xC2};
        for (uint32_t i = 2; i < gap; ++i) data.push_back(static_cast<uint8_t>(i));
        data.push_back(0xC1);
        data.push_back(0xC2);
        data.push_back(0xFE);
        const auto tokens = TokensOf(Method::Normal, data);
        const bool found = tokens.size() == gap + 2 && tokens[gap] == Ref(2, gap);
        EXPECT_EQ(found, gap == 126) << ToText(tokens);
    }
}

TEST(TwoByteSearch, NearestPairWinsOverTwoByteRun) {
    // After the match "abz" the run check finds "zz" at distance 1; the two-byte search then
    // takes the pair "zz" at the block start, 11 back.
    const Bytes data = Join({Text("zz"), Bytes{0x80}, Text("PabzQabzzz"), Bytes{0x81}});
    EXPECT_EQ(ToText(TokensOf(Method::Normal, data)),
              "L7A L7A L80 L50 L61 L62 L7A L51 M3/4 M2/11 L81");
}

TEST(Max, LongerNextMatchDisplacesTheHeldOne) {
    // At the second "abc" a 3-byte match, one position later a 5-byte match.
    const Bytes data = Text("abcQbcdefZabcdefW");
    const auto tokens = TokensOf(Method::Max, data);
    ASSERT_EQ(tokens.size(), 13u) << ToText(tokens);
    EXPECT_EQ(tokens[10], Lit('a'));
    EXPECT_EQ(tokens[11], Ref(5, 7));
    EXPECT_EQ(tokens[12], Lit('W'));
    // Normal takes the first match it finds.
    EXPECT_EQ(TokensOf(Method::Normal, data)[10], Ref(3, 10));
}

TEST(Max, EqualNextMatchKeepsTheHeldOne) {
    const Bytes data = Text("abcdeQbcdefZabcdefW");
    const auto tokens = TokensOf(Method::Max, data);
    EXPECT_EQ(ToText(tokens), "L61 L62 L63 L64 L65 L51 M4/5 L66 L5A M5/12 L66 L57");
}

// Random bytes of few values: more than 5999 short repeats in one block for every method.
TEST(MatchLimit, TwoPassMethodsCodeTheRestAsLiterals) {
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        const bool chains = m == Method::Normal || m == Method::Max;
        Bytes data = encoder_test::RandomBytes(32000, 3, chains ? 8 : 4);
        for (uint8_t& b : data) b = static_cast<uint8_t>(b * 37);
        const PackedEntry e = Pack(m, data);
        const auto parsed = ParseBlocks(e.blocks, m == Method::SuperFast);
        ASSERT_TRUE(parsed.ok);
        ASSERT_EQ(parsed.blocks.size(), 1u);
        ASSERT_NE(parsed.blocks[0].flags, 0);
        const auto& tokens = parsed.blocks[0].tokens;
        size_t matches = 0, lastMatch = 0;
        for (size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].length != 0) {
                ++matches;
                lastMatch = i;
            }
        if (m == Method::SuperFast) {
            EXPECT_GT(matches, 5999u);
        } else {
            EXPECT_EQ(matches, 5999u);
            EXPECT_GT(tokens.size() - lastMatch, 100u);  // the block goes on in literals
        }
    }
}

TEST(OverflowLimit, SuperFastTestsItAfterTheLastSymbol) {
    // A run of 11 at the end gives four literals and a match of 7 at distance 1 (12 bits):
    // 31993 literals of 8 bits leave o = 31996 before the match and 31997 after it, below the
    // block's 32000 bytes but at the limit, so the block is stored. With a run of 40 it ends
    // at o = 31968 and stays compressed.
    for (const auto& [run, stored] : {std::pair{11u, true}, std::pair{40u, false}}) {
        SCOPED_TRACE(run);
        // Bytes 1..126 have 8-bit fixed codes; the single probe finds nothing in them.
        Bytes data = encoder_test::NoRepeats(32000 - run, 11);
        data.insert(data.end(), run, 0x7F);
        const PackedEntry e = Pack(Method::SuperFast, data);
        ASSERT_FALSE(e.blocks.empty());
        EXPECT_EQ(e.blocks[0], stored ? 0 : 1);
        EXPECT_EQ(e.blocks.size(), stored ? 32003u : 31969u);
    }
}

TEST(OverflowLimit, IncompressibleFullChunkIsStoredWithEveryMethod) {
    const Bytes data = encoder_test::RandomBytes(32000, 5);
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        EXPECT_EQ(Pack(m, data).blocks, Join({Bytes{0, 0x00, 0x7D}, data}));
    }
}

TEST(Methods, FastAndLessMemGiveIdenticalEntries) {
    std::vector<Bytes> inputs = {encoder_test::RandomBytes(70000, 1, 16),
                                 encoder_test::RandomBytes(50000, 2, 4)};
    for (auto& f : encoder_test::CorpusSample(200000)) inputs.push_back(std::move(f.bytes));
    for (const Bytes& data : inputs) {
        const PackedEntry fast = Pack(Method::Fast, data);
        const PackedEntry lessMem = Pack(Method::LessMem, data);
        EXPECT_EQ(fast.blocks, lessMem.blocks);
        EXPECT_EQ(fast.checkValue, lessMem.checkValue);
    }
}

TEST(Methods, TextBlocksOnlyFromNormalAndMax) {
    Bytes text;
    for (int i = 0; i < 1500; ++i) {  // one chunk
        const std::string line = "line " + std::to_string(i * 7 % 13) + " of text\r\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        const PackedEntry e = Pack(m, text);
        const auto parsed = ParseBlocks(e.blocks, m == Method::SuperFast);
        ASSERT_TRUE(parsed.ok);
        const bool reduces = m == Method::Normal || m == Method::Max;
        for (const auto& block : parsed.blocks) EXPECT_EQ(block.flags, reduces ? 3 : 1);
    }
}

TEST(Methods, PackingIsDeterministic) {
    const Bytes data = encoder_test::RandomBytes(90000, 9, 8);
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        const PackedEntry first = Pack(m, data);
        Pack(m, encoder_test::RandomBytes(40000, 10));  // leaves other bytes in the buffers
        EXPECT_EQ(Pack(m, data).blocks, first.blocks);
    }
}

}  // namespace
}  // namespace zeb
