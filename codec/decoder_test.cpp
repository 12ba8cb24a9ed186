// decoder_test.cpp — golden blocks, history rule, damage, and the fast decoder against its
// plain twin on random, mutated and corpus streams.
#include "codec/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "codec/testing/block_writer.h"
#include "codec/testing/codec_testing.h"
#include "codec/testing/reference_decoder.h"
#include "codec/unpack.h"

namespace zeb {
namespace {

using testing::Concat;
using testing::DecodingMemory;
using testing::Literal;
using testing::Match;
using testing::Symbol;
using ByteVector = std::vector<uint8_t>;
using namespace std::string_view_literals;

// Builds block streams by hand, from symbol lists or with the test encoder, unpacks them and
// checks the bytes or the damage flag. All Decoder tests but the truncation one go through
// UnpackBoth, which runs UnpackData and ReferenceUnpack on the same stream and fails where they
// differ. Many expected bytes follow from the history layout: a block is decoded from position
// 32003 on, and the next block finds its bytes from position 0, with older bytes left behind them.
// A distance of 32003 at a block's first byte thus reaches position 0. The RestoreText tests at
// the end call that function directly, on separate buffers and in place.
std::vector<uint8_t> FromHex(std::string_view hex) {
    std::vector<uint8_t> out;
    // A byte takes three characters, two digits and a separator, hence the step of 3. The test on
    // i + 1 lets the last byte go without a separator: "01 64" is read at i = 0 and i = 3.
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Both decoders on one stream; they must agree on everything, damaged or not.
UnpackResult UnpackBoth(const ByteVector& blocks, uint32_t size, bool fixed) {
    // Fresh memory for each stream, so that history or tables left by an earlier one cannot
    // influence the result.
    DecodingMemory m;
    UnpackResult fast = UnpackData(m.memory, blocks, size, fixed);
    const testing::ReferenceResult plain = testing::ReferenceUnpack(blocks, size, fixed);
    EXPECT_EQ(fast.damaged, plain.damaged);
    // On a damaged stream only the flags have to match; bytes and check value are compared when
    // both decoders accept it.
    if (!fast.damaged && !plain.damaged) {
        EXPECT_EQ(fast.bytes, plain.bytes);
        EXPECT_EQ(fast.checkValue, plain.checkValue);
    }
    return fast;
}

// Literal bytes pin the format itself, without the block writer other tests rely on. In the first
// case the header 01 01 00 means flags 1 and length 1, and 89, read from its lowest bit up, gives
// 10010001, the fixed code of 'a'. The closing 00 is there because that code ends on a byte
// boundary. Flags 0 mark a stored block, which must decode alike with either setting of fixed.
TEST(Decoder, GoldenBlocksDecode) {
    const struct {
        const char* hex;
        bool fixed;
        ByteVector expected;
    } cases[] = {
        {"01 01 00 89 00", true, ByteVector{0x61}},
        {"01 64 00 8E 8E 8E 8E 54 07 00", true, ByteVector(100, 0x41)},
        {"01 64 00 11 11 40 0B 00 00 40 21 00 00 00 00 00 00 00 00 20 74 00", false,
         ByteVector(100, 0x41)},
        {"00 01 00 7A", false, ByteVector{0x7A}},
        {"00 01 00 7A", true, ByteVector{0x7A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const ByteVector blocks = FromHex(c.hex);
        const UnpackResult r =
            UnpackBoth(blocks, static_cast<uint32_t>(c.expected.size()), c.fixed);
        EXPECT_FALSE(r.damaged);
        EXPECT_EQ(r.bytes, c.expected);
    }
}

TEST(Decoder, BlockEndingOnAByteBoundaryIsFollowedByAZeroByte) {
    // Fixed codes: literal 'a' (8 bits) ends on the boundary; the next block follows one zero.
    const ByteVector blocks = Concat({FromHex("01 01 00 89 00"), FromHex("00 02 00 62 63")});
    const UnpackResult r = UnpackBoth(blocks, 3, true);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(r.bytes, testing::ToBytes("abc"));
    // Without the zero byte the second header is read from the wrong place.
    const ByteVector cut = Concat({FromHex("01 01 00 89"), FromHex("00 02 00 62 63")});
    // With the 00 gone, the next block's first byte is taken as the end of this payload. The
    // following header is then read as 02 00 62, a compressed block of length 0x6200 = 25088.
    EXPECT_NE(UnpackBoth(cut, 3, true).bytes, testing::ToBytes("abc"));
}

// A match that reaches in front of its own block reads the lower part of the history, which is
// zero before the first block. After one literal the position is 32004, so Match(800, 32004)
// copies from position 0, the farthest a distance can reach from there.
TEST(Decoder, MatchesRepeatPatternsAndReachTheZerosBehindTheFirstBlock) {
    const struct {
        std::vector<Symbol> symbols;
        ByteVector expected;
    } cases[] = {
        {{Match(3, 1)}, ByteVector(3, 0)},  // distance 1 first repeats byte 32002
        {{Literal('x'), Match(2, 1)}, testing::ToBytes("xxx")},
        {{Literal('a'), Literal('b'), Match(10, 2)}, testing::ToBytes("abababababab")},
        {{Match(1000, 1)}, ByteVector(1000, 0)},  // class 31, the literal table has L = 0
        {{Literal('q'), Match(4, 5000)}, testing::ToBytes("q\0\0\0\0"sv)},
        {{Literal('q'), Match(800, 32004)},
         [] {  // from position 0 of the history
             ByteVector v(801, 0);
             v[0] = 'q';
             return v;
         }()},
    };
    for (bool fixed : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::ToHex(c.expected).substr(0, 30));
            const ByteVector block =
                fixed ? testing::FixedBlock(c.symbols) : testing::DynamicBlock(c.symbols);
            ASSERT_FALSE(block.empty());
            const UnpackResult r =
                UnpackBoth(block, static_cast<uint32_t>(c.expected.size()), fixed);
            EXPECT_FALSE(r.damaged);
            EXPECT_EQ(r.bytes, c.expected);
        }
    }
}

TEST(Decoder, LaterBlocksSeeThePreviousBlockAndStaleBytesBehindIt) {
    ByteVector first(32000);
    // i * 13 alone repeats after 256 bytes. Adding i / 256 shifts the pattern from page to page,
    // so a copy taken 256 bytes off gives different bytes.
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i * 13 + i / 256);
    const ByteVector second(100, 'B');
    // Before the third block: positions 0-99 hold the second block, 100-31999 the first
    // block's bytes 100-31999 left behind, 32000-32002 zeros.
    const std::vector<Symbol> third = {Match(50, 1000), Match(5, 103), Match(3, 58),
                                       Match(20, 32003)};
    // The third block starts at 32003 and each match moves the position on. Match(50, 1000) reads
    // from 31003, Match(5, 103) at 32053 from 31950, Match(3, 58) at 32058 from 32000, which are
    // the zeros, and Match(20, 32003) at 32061 from 58, inside the 100 bytes of 'B'.
    ByteVector expected = Concat({first, second});
    expected.insert(expected.end(), first.begin() + 31003, first.begin() + 31053);
    expected.insert(expected.end(), first.begin() + 31950, first.begin() + 31955);
    expected.insert(expected.end(), 3, 0);
    expected.insert(expected.end(), 20, 'B');
    for (bool fixed : {false, true}) {
        const ByteVector blocks =
            Concat({testing::StoredBlock(first), testing::StoredBlock(second),
                    fixed ? testing::FixedBlock(third) : testing::DynamicBlock(third)});
        const UnpackResult r = UnpackBoth(blocks, static_cast<uint32_t>(expected.size()), fixed);
        EXPECT_FALSE(r.damaged);
        EXPECT_EQ(r.bytes, expected);
    }
}

TEST(Decoder, MatchCopiesNeverTouchTheHistoryPastTheBlockEnd) {
    ByteVector first(32000);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i * 7 + 3);
    // The second block ends in a long match; the third reads the stale bytes just behind it.
    std::vector<Symbol> second;
    for (uint8_t c = 'a'; c < 'a' + 8; ++c) second.push_back(Literal(c));
    // Eight literals and 92 copied bytes make exactly 100, so the match ends on the block end,
    // where a copy in larger units would spill over.
    second.push_back(Match(92, 8));
    // 32003 - 31903 = 100, the first position behind the second block's bytes, so first[100] to
    // first[115] must still be there.
    const std::vector<Symbol> third = {Match(16, 31903)};
    ByteVector expected = first;
    for (int i = 0; i < 100; ++i) expected.push_back(static_cast<uint8_t>('a' + i % 8));
    expected.insert(expected.end(), first.begin() + 100, first.begin() + 116);
    for (bool fixed : {false, true}) {
        const ByteVector blocks =
            Concat({testing::StoredBlock(first),
                    fixed ? testing::FixedBlock(second) : testing::DynamicBlock(second),
                    fixed ? testing::FixedBlock(third) : testing::DynamicBlock(third)});
        const UnpackResult r = UnpackBoth(blocks, static_cast<uint32_t>(expected.size()), fixed);
        EXPECT_FALSE(r.damaged);
        EXPECT_TRUE(r.bytes == expected);
    }
}

TEST(Decoder, FastCopiesNearTheBlockEndKeepTheBytesBehindIt) {
    // A match whose whole-word copy would run past the block end, for every short distance,
    // a short and a long match and every room left behind it: the stale bytes behind a short block
    // must stay as they were, and the third block copies them. A stored block behind keeps the
    // input long enough for the fast loop.
    ByteVector first(32000);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i * 11 + 5);
    for (const uint32_t distance : {1u, 2u, 3u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 40u})
        for (const uint32_t matchLength : {2u, 30u})
            for (uint32_t after = 0; after <= 48; ++after) {
                SCOPED_TRACE(std::to_string(distance) + " " + std::to_string(matchLength) + " " +
                             std::to_string(after));
                std::vector<Symbol> second;
                // Sixty literals give even distance 40 a source inside the block. Their period of
                // 23 is none of the distances tried, so a copy from a wrong distance changes the
                // output.
                for (uint32_t i = 0; i < 60; ++i)
                    second.push_back(Literal(static_cast<uint8_t>('a' + i % 23)));
                second.push_back(Match(matchLength, distance));
                for (uint32_t i = 0; i < after; ++i) second.push_back(Literal('z'));
                const uint32_t length = testing::DecodedLength(second);
                // length is also the history position just behind the second block, and 32003 -
                // length is the distance to it from the third block's first byte. For distance 5,
                // match length 30 and after = 4, length is 60 + 30 + 4 = 94, and the match copies
                // first[94] to first[133] with distance 31909.
                const std::vector<Symbol> third = {Match(40, 32003 - length)};
                for (bool fixed : {false, true}) {
                    const ByteVector blocks =
                        Concat({testing::StoredBlock(first),
                                fixed ? testing::FixedBlock(second) : testing::DynamicBlock(second),
                                fixed ? testing::FixedBlock(third) : testing::DynamicBlock(third),
                                testing::StoredBlock(ByteVector(100, 'x'))});
                    const UnpackResult r = UnpackBoth(blocks, 32000 + length + 40 + 100, fixed);
                    // The comparison below counts back 140 bytes from the end, which needs a
                    // result of full size, so the test must stop here on damage rather than go on.
                    ASSERT_FALSE(r.damaged);
                    const ByteVector stale(first.begin() + length, first.begin() + length + 40);
                    // The last 140 bytes are the 40 copied by the third block and the 100 stored
                    // 'x' behind them.
                    EXPECT_TRUE(ByteVector(r.bytes.end() - 140, r.bytes.end() - 100) == stale);
                }
            }
}

TEST(Decoder, ShortMatchesAtEveryDistanceClassDecode) {
    // Lengths without extra bits (2-9) and the first ones with (10, 11) at the first and last
    // distance of every class, each behind a literal, in the fast loop and near the block end.
    ByteVector first(32000);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i * 13 + i / 251);
    std::vector<Symbol> symbols;
    for (uint32_t j = 0; j < kClassCount; ++j) {
        // The base counts from 0, so class j covers the distances base + 1 to base + 2^extraBits.
        // Trying both ends gives extra bits that are all 0 and all 1, unless the cap of 32000
        // lowers the upper end.
        const uint32_t low = kDistanceClasses[j].base + 1u;
        if (low > 32000) continue;  // reaches past the history's start
        const uint32_t high = std::min(low + (1u << kDistanceClasses[j].extraBits) - 1, 32000u);
        for (const uint32_t distance : {low, high})
            for (uint32_t length = 2; length <= 11; ++length) {
                symbols.push_back(Literal(static_cast<uint8_t>('a' + length)));
                symbols.push_back(Match(length, distance));
            }
    }
    const uint32_t length = testing::DecodedLength(symbols);
    // Each distance adds ten literals and 2 + 3 + ... + 11 = 65 matched bytes, 75 in all. The
    // whole list has to fit one block, since it is written as one.
    ASSERT_LE(length, kMaxBlockLength);
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed" : "dynamic");
        const ByteVector blocks =
            Concat({testing::StoredBlock(first),
                    fixed ? testing::FixedBlock(symbols) : testing::DynamicBlock(symbols)});
        const UnpackResult r = UnpackBoth(blocks, 32000 + length, fixed);
        EXPECT_FALSE(r.damaged);
        // Only the size is stated here; the contents are checked against the plain decoder inside
        // UnpackBoth.
        EXPECT_EQ(r.bytes.size(), 32000 + length);
    }
}

TEST(Decoder, StreamsEndingInsideTheFastLoopsMarginDecode) {
    // Blocks whose payload ends 0 to 60 bytes before the end of the held input, and whose
    // block length leaves 0 to 20 bytes after the last match: the fast loop hands over to the
    // careful one at every point, and a payload cut short stays damage.
    for (uint32_t literals = 0; literals <= 60; ++literals) {
        std::vector<Symbol> symbols;
        for (uint32_t i = 0; i < literals; ++i)
            symbols.push_back(Literal(static_cast<uint8_t>('A' + i % 26)));
        // The distance stays inside the block as soon as there is a literal: 60 literals give 31.
        // With no literal it is 1 and repeats a zero in front of the block.
        symbols.push_back(Match(20, 1 + literals / 2));
        // The tail runs through 0 to 20 and starts again while the payload keeps growing, so the
        // block end and the input end shift against each other.
        for (uint32_t i = 0; i < literals % 21; ++i) symbols.push_back(Literal('q'));
        const uint32_t length = testing::DecodedLength(symbols);
        for (bool fixed : {false, true}) {
            SCOPED_TRACE(std::to_string(literals) + (fixed ? " fixed" : " dynamic"));
            const ByteVector block =
                fixed ? testing::FixedBlock(symbols) : testing::DynamicBlock(symbols);
            const UnpackResult whole = UnpackBoth(block, length, fixed);
            EXPECT_FALSE(whole.damaged);
            EXPECT_EQ(whole.bytes.size(), length);
            // A payload takes bits / 8 + 1 bytes. Dropping two of them therefore removes at least
            // 8 bits that belong to codes, not just the padding, and damage is certain.
            const ByteVector cut(block.begin(), block.end() - 2);
            EXPECT_TRUE(UnpackBoth(cut, length, fixed).damaged);
        }
    }
}

TEST(Decoder, TextBlocksRestoreLineFeedsStoredOnesStayRaw) {
    const ByteVector crs(700, 13);
    ByteVector restored;
    for (int i = 0; i < 700; ++i) restored.insert(restored.end(), {13, 10});
    // The block length counts the reduced bytes, here 4, while the size given to the decoders
    // counts the restored ones, 6 when the block is a text block.
    const std::vector<Symbol> line = {Literal('a'), Literal(13), Literal('b'), Literal(13)};
    // One literal and one match give 700 carriage returns, so those that come from a copy must be
    // restored too, and the output doubles to 1400 bytes.
    const std::vector<Symbol> onlyCrs = {Literal(13), Match(699, 1)};
    const struct {
        ByteVector blocks;
        ByteVector expected;
    } cases[] = {
        {testing::DynamicBlock(line, kTextBlock), testing::ToBytes("a\r\nb\r\n")},
        {testing::DynamicBlock(onlyCrs, kTextBlock), restored},
        {testing::DynamicBlock(line, 0x02), testing::ToBytes("a\r\nb\r\n")},  // bit 1 alone
        {testing::DynamicBlock(line, 0x81), testing::ToBytes("a\rb\r")},      // no text bit
        {testing::StoredBlock(testing::ToBytes("a\rb\r")), testing::ToBytes("a\rb\r")},
        {[] {
             ByteVector b = testing::StoredBlock(testing::ToBytes("a\rb\r"));
             b[0] = 0;  // a stored block is never restored
             return b;
         }(),
         testing::ToBytes("a\rb\r")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::ToHex(c.blocks).substr(0, 20));
        const UnpackResult r =
            UnpackBoth(c.blocks, static_cast<uint32_t>(c.expected.size()), false);
        EXPECT_FALSE(r.damaged);
        EXPECT_EQ(r.bytes, c.expected);
    }
}

TEST(Decoder, TextBlockHistoryHoldsTheReducedForm) {
    // The second block copies the first block's reduced bytes "a\rb\r" from position 0.
    const std::vector<Symbol> line = {Literal('a'), Literal(13), Literal('b'), Literal(13)};
    const ByteVector blocks = Concat(
        {testing::DynamicBlock(line, kTextBlock), testing::DynamicBlock({{Match(4, 32003)}})});
    // Six restored bytes and four copied ones make 10. If the history held the restored form, the
    // copy from position 0 would give "a\r\nb" instead.
    const UnpackResult r = UnpackBoth(blocks, 10, false);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(r.bytes, testing::ToBytes("a\r\nb\r\na\rb\r"));
}

TEST(Decoder, FixedTablesSurviveAStoredBlockBetween) {
    // The first block yields "xxxxx", then "yz" takes history positions 0 and 1, and Match(2,
    // 32003) reads them back: 5 + 2 + 3 = 10 bytes. The third block's codes need the fixed tables
    // again, although the stored block before it used none.
    const ByteVector blocks = Concat({testing::FixedBlock({{Literal('x'), Match(4, 1)}}),
                                      testing::StoredBlock(testing::ToBytes("yz")),
                                      testing::FixedBlock({{Match(2, 32003), Literal('!')}})});
    const UnpackResult r = UnpackBoth(blocks, 10, true);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(r.bytes, testing::ToBytes("xxxxxyzyz!"));
}

TEST(Decoder, LongCodesUpToThirtyBitsDecode) {
    // Length classes take lengths 1..15 (an almost full code), literals 16..30: every length
    // from 1 to 30 occurs, and the literal table uses base 15.
    testing::DynamicCode code;
    // A code of n bits takes 2^-n of the code space. Lengths 1 to 15 leave 2^-15 free, and the
    // literals' 16 to 30 below fill that up to a single unused 30-bit code.
    for (uint32_t k = 0; k < 15; ++k) code.literal[256 + k] = static_cast<uint8_t>(k + 1);
    for (uint32_t i = 0; i < 15; ++i) code.literal['A' + i] = static_cast<uint8_t>(16 + i);
    // Two codes of one bit each make the distance code complete, although the matches here use
    // distance 1 alone.
    code.distance[0] = 1;
    code.distance[31] = 1;
    std::vector<Symbol> symbols;
    ByteVector expected;
    for (uint32_t i = 0; i < 15; ++i) {
        symbols.push_back(Literal(static_cast<uint8_t>('A' + i)));
        expected.push_back(static_cast<uint8_t>('A' + i));
        // Distance 1 repeats the literal just written, so letter number i appears i + 3 times.
        // That makes 150 bytes in all, and a wrong length shifts everything behind it.
        symbols.push_back(Match(i + 2, 1));  // length class i
        expected.insert(expected.end(), i + 2, static_cast<uint8_t>('A' + i));
    }
    const ByteVector block = testing::DynamicBlock(symbols, code);
    const UnpackResult r = UnpackBoth(block, static_cast<uint32_t>(expected.size()), false);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(r.bytes, expected);
}

TEST(Decoder, LongCodesCarryTheirExtraBits) {
    // Length classes 16..31 take lengths 16..30 (class 31 also 30: 15 extra bits behind a
    // 30-bit code), distance classes 0..13 lengths 1..14 and 30, 31 length 15.
    testing::DynamicCode code;
    for (uint32_t i = 0; i < 15; ++i) code.literal['A' + i] = static_cast<uint8_t>(i + 1);
    // The letters take lengths 1 to 15 and the classes 16 to 30, and the second 30-bit code for
    // class 31 fills the last gap, so the code is complete. The distance code closes in the same
    // way with its two codes of 15 bits.
    for (uint32_t k = 16; k < 32; ++k)
        code.literal[256 + k] = static_cast<uint8_t>(k < 31 ? k : 30);
    for (uint32_t j = 0; j < 14; ++j) code.distance[j] = static_cast<uint8_t>(j + 1);
    code.distance[30] = 15;
    code.distance[31] = 15;
    std::vector<Symbol> symbols;
    for (uint32_t i = 0; i < 15; ++i) symbols.push_back(Literal(static_cast<uint8_t>('A' + i)));
    // The reach of a match depends on the bytes before it. Fifteen letters and 800 copied bytes
    // put the second match at 32003 + 815 = 32818, so distance 32800 reads from position 18. The
    // third starts 300 bytes later with a distance 300 greater and reads from 18 again.
    for (const auto& [length, distance] : std::vector<std::pair<uint32_t, uint32_t>>{
             {800, 1},      // class 31, distance class 0
             {300, 32800},  // class 28 behind a 28-bit code, distance class 31
             {706, 33100},  // class 31, distance class 31 reaching 18 bytes from the start
             {40, 24600},   // class 16, distance class 30
             {20000, 90}})  // class 31 with most of its 15 bits set, distance class 13
        symbols.push_back(Match(length, distance));
    ASSERT_LE(testing::DecodedLength(symbols), kMaxBlockLength);
    // The long distances reach the zeros before the first block.
    const ByteVector block = testing::DynamicBlock(symbols, code);
    ASSERT_FALSE(block.empty());
    const UnpackResult r = UnpackBoth(block, testing::DecodedLength(symbols), false);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(r.bytes.size(), testing::DecodedLength(symbols));
}

TEST(Decoder, DamageIsReportedNeverTrusted) {
    testing::DynamicCode oneLiteral;
    oneLiteral.literal['a'] = 1;
    ByteVector emptyEntry = testing::DynamicBlock({{Literal('a'), Literal('a')}}, oneLiteral);
    // The table header takes 4 + 64 + 6 + 6 + 9 + 4 + 98 * 4 = 485 bits; the second literal's
    // bit (486) becomes a 1, a code that does not exist.
    EXPECT_EQ(emptyEntry.size(), 64u);
    emptyEntry[63] |= 1 << 6;
    ByteVector overfull = FromHex("01 01 00 00");
    {
        // N = 2, code-length lengths 1 1 1: no prefix code.
        testing::BitWriter w;
        w.Put(2, 4);
        // Three codes of one bit would need 3/2 of the code space; there are just two such codes,
        // 0 and 1.
        for (int i = 0; i < 3; ++i) w.Put(1, 4);
        const ByteVector payload = w.Finish();
        overfull.resize(3);
        overfull.insert(overfull.end(), payload.begin(), payload.end());
        // The zeros keep the input from ending right behind the table, so the bad code is met
        // before the data runs out.
        overfull.insert(overfull.end(), 8, 0);
    }
    ByteVector distanceCount33;
    {
        testing::BitWriter w;
        w.Put(15, 4);
        // Sixteen lengths of 4 make each 4-bit code equal to its symbol. Codes are read from their
        // top bit while numbers go out lowest bit first, hence ReverseBits below: symbol 1 is
        // written as the bits 0, 0, 0, 1.
        for (int i = 0; i < 16; ++i) w.Put(4, 4);
        w.Put(33, 6);
        w.Put(0, 4);
        for (int i = 0; i < 33; ++i) w.Put(ReverseBits(1, 4), 4);
        w.Put(0, 6);
        w.Put(0, 9);
        distanceCount33 = Concat({FromHex("01 01 00"), w.Finish(), ByteVector(8, 0)});
    }
    // Size and fixed go to both decoders unchanged. Header lengths are low byte first, so 01 7D is
    // 0x7D01 = 32001, one above the limit. In the distance case the match starts at 32004, and
    // distance 32005 would read from position -1.
    const struct {
        const char* what;
        ByteVector blocks;
        uint32_t size;
        bool fixed;
    } cases[] = {
        {"block length 0", FromHex("00 00 00 41"), 1, false},
        {"block length 32001", Concat({FromHex("00 01 7D"), ByteVector(32001, 1)}), 32001, false},
        {"header cut", FromHex("01 01"), 1, true},
        {"no data at all", {}, 1, false},
        {"stored payload short", FromHex("00 05 00 61 62"), 5, false},
        {"code-length code overfull", overfull, 1, false},
        {"empty tree entry", emptyEntry, 2, false},
        {"distance count above 32", distanceCount33, 1, false},
        {"distance before the buffer", testing::FixedBlock({{Literal('a'), Match(3, 32005)}}), 4,
         true},
        {"match past the block end",
         [] {
             ByteVector b = testing::FixedBlock({{Literal('a'), Match(9, 1)}});
             b[1] = 5;  // the block claims 5 bytes, the match needs 9
             return b;
         }(),
         5, true},
        {"final zero byte missing", FromHex("01 01 00 89"), 1, true},
        {"payload runs past the input", FromHex("01 02 00 89"), 2, true},
        {"match without a distance code",
         testing::DynamicBlock({{Literal('a')}},
                               [] {
                                   testing::DynamicCode c;
                                   c.literal['a'] = 1;
                                   c.literal[256] = 1;
                                   return c;
                               }()),
         1, false},
        {"blocks yield more than the size", FromHex("00 02 00 61 62"), 1, false},
        {"stream ends before the size", FromHex("00 02 00 61 62"), 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteVector blocks = c.blocks;
        if (std::string_view(c.what) == "match without a distance code") {
            // The header takes 4 + 64 + 6 + (6 + 4 + 4) + (9 + 4 + 98 * 4) = 493 bits; the
            // literal's code 0 at bit 493 becomes code 1, symbol 256: a match, but D = 0.
            ASSERT_EQ(blocks.size(), 65u);
            blocks[64] |= 1 << 5;
        }
        const UnpackResult r = UnpackBoth(blocks, c.size, c.fixed);
        // UnpackBoth shows that the decoders agree, which they would also do if both missed the
        // damage, so the flag itself is checked here.
        EXPECT_TRUE(r.damaged);
    }
}

TEST(Decoder, AgreesWithThePlainTwinOnEncodedStreams) {
    const struct {
        const char* what;
        ByteVector data;
    } inputs[] = {
        {"text", testing::SampleText(70000, 1)},
        {"random", testing::RandomBytes(40000, 2)},
        {"runs",
         [] {
             ByteVector v;
             // The fixed seed makes a failure repeatable. A run length of 0 is possible and adds
             // nothing; the loop goes on until 90000 bytes are reached.
             std::mt19937 rng(3);
             while (v.size() < 90000) v.insert(v.end(), rng() % 3000, static_cast<uint8_t>(rng()));
             return v;
         }()},
        {"mixed", Concat({testing::SampleText(33000, 4), testing::RandomBytes(5000, 5),
                          testing::SampleText(33000, 4)})},
    };
    for (const auto& in : inputs) {
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(std::string(in.what) + " mode " + std::to_string(mode));
            // Mode 0 takes fixed tables, mode 1 dynamic ones and mode 2 dynamic ones with text
            // handling. Fixed tables with text handling are not combined here.
            const bool fixed = mode == 0, text = mode == 2;
            const ByteVector blocks = testing::EncodeEntry(in.data, fixed, text);
            const UnpackResult r = UnpackBoth(blocks, static_cast<uint32_t>(in.data.size()), fixed);
            EXPECT_FALSE(r.damaged);
            EXPECT_TRUE(r.bytes == in.data);
        }
    }
}

TEST(Decoder, AgreesWithThePlainTwinOnCorpusFiles) {
    for (const char* name : {"CALGARY/PAPER1", "CALGARY/OBJ1", "CANTRBRY/SUM", "ARTIFIC/AAA.TXT",
                             "CANTRBRY/FIELDS.C"}) {
        SCOPED_TRACE(name);
        const ByteVector data = testing::CorpusFile(name);
        // An empty result skips the file, so the test also passes where none of the files is
        // present.
        if (data.empty()) continue;
        // Text handling is asked for whatever the file holds; the unpacked bytes must equal the
        // input in any case.
        const ByteVector blocks = testing::EncodeEntry(data, false, true);
        const UnpackResult r = UnpackBoth(blocks, static_cast<uint32_t>(data.size()), false);
        EXPECT_FALSE(r.damaged);
        EXPECT_TRUE(r.bytes == data);
    }
}

TEST(Decoder, AgreesWithThePlainTwinOnMutatedAndRandomStreams) {
    // One seeded generator feeds both loops, so a failing round comes back on the next run. An
    // extra draw anywhere changes the rounds after it.
    std::mt19937 rng(99);
    const ByteVector text = testing::SampleText(40000, 7);
    const ByteVector dynamic = testing::EncodeEntry(text, false, true);
    const ByteVector fixed = testing::EncodeEntry(text, true, false);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const bool useFixed = round % 2 == 1;
        ByteVector blocks = useFixed ? fixed : dynamic;
        // One to four bits change, and two flips may hit the same bit and cancel. A changed stream
        // may also still decode, so neither damage nor success is demanded.
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i)
            blocks[rng() % blocks.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        // The result is dropped on purpose: the checks are the comparisons in UnpackBoth.
        UnpackBoth(blocks, static_cast<uint32_t>(text.size()), useFixed);
    }
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // At least 3 bytes, a full header, so bytes 0 and 2 can be set below.
        ByteVector blocks = testing::RandomBytes(3 + rng() % 3000, static_cast<uint32_t>(round));
        blocks[0] = static_cast<uint8_t>(rng() % 4);
        // This is the high byte of the first block length. Below 0x7E the length is at most 0x7DFF
        // = 32255, so few rounds end at the limit of 32000 and the others get as far as the
        // payload.
        blocks[2] = static_cast<uint8_t>(rng() % 0x7E);
        UnpackBoth(blocks, static_cast<uint32_t>(1 + rng() % 40000), round % 3 == 0);
    }
}

// Tries the prefixes of 0 to size - 1 bytes. A cut must be reported or leave the output complete;
// wrong or short bytes without the damage flag fail the test, which then prints the prefix length.
TEST(Decoder, EveryTruncationIsCaughtOrHarmless) {
    const ByteVector data = testing::SampleText(40000, 11);
    for (bool fixed : {false, true}) {
        const ByteVector blocks = testing::EncodeEntry(data, fixed, !fixed);
        // One memory serves all prefixes, unlike in UnpackBoth, so a run also starts on whatever
        // the cut stream before it left behind.
        DecodingMemory m;
        for (size_t n = 0; n < blocks.size(); ++n) {
            const UnpackResult r = UnpackData(m.memory, std::span<const uint8_t>(blocks.data(), n),
                                              static_cast<uint32_t>(data.size()), fixed);
            ASSERT_TRUE(r.damaged || r.bytes == data) << n;
        }
    }
}

TEST(RestoreText, InsertsALineFeedAfterEveryCarriageReturn) {
    const struct {
        std::string_view in, out;
    } cases[] = {{"", ""}, {"abc", "abc"}, {"\r", "\r\n"}, {"a\rb\r\rc", "a\r\nb\r\n\r\nc"}};
    for (const auto& c : cases) {
        // A text made of carriage returns alone doubles, hence twice the input size. The extra
        // byte keeps the buffer non-empty for the empty text.
        std::vector<uint8_t> out(2 * c.in.size() + 1);
        const uint32_t n = RestoreText(reinterpret_cast<const uint8_t*>(c.in.data()),
                                       static_cast<uint32_t>(c.in.size()), out.data());
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(out.data()), n), c.out);
    }
}

// In place as the unpacking does it, from the block in the history's upper half to its start:
// every history byte as a byte-by-byte restoration leaves it, for lines of every length.
TEST(RestoreText, InPlaceLeavesTheWholeHistoryAsTheBytewiseRule) {
    const struct {
        uint32_t length;
        uint32_t crEvery;  // 0: no carriage return
    } cases[] = {{1, 1},      {15, 0},    {16, 16},    {17, 16},   {33, 2},    {100, 15},
                 {1000, 17},  {1000, 41}, {32000, 0},  {32000, 1}, {32000, 3}, {32000, 16},
                 {32000, 40}, {31999, 7}, {20000, 63}, {32000, 97}};
    for (const auto& c : cases) {
        std::vector<uint8_t> history(kHistorySize);
        // The top bit rules out the value 13, so the carriage returns are exactly those the next
        // loop places.
        for (size_t i = 0; i < history.size(); ++i)
            history[i] = static_cast<uint8_t>(i * 29 + 5) | 0x80;  // never a carriage return
        // A crEvery of 16 puts them at offsets 15, 31 and so on, so the case {16, 16} ends in a
        // carriage return and {17, 16} has one byte behind it.
        for (uint32_t i = 0; i < c.length; ++i)
            if (c.crEvery != 0 && i % c.crEvery == c.crEvery - 1) history[kChunkStart + i] = 13;
        std::vector<uint8_t> expected = history;
        uint32_t w = 0;
        // After k input bytes the output ends at 2 * k or before, while the next unread byte is at
        // kChunkStart + k. As long as k does not exceed kChunkStart, nothing unread is
        // overwritten. With 32000 carriage returns the output is 64000 bytes long and runs into
        // the block's own place, but over bytes already read.
        for (uint32_t i = 0; i < c.length; ++i) {
            const uint8_t b = expected[kChunkStart + i];
            expected[w++] = b;
            if (b == 13) expected[w++] = 10;
        }
        const uint32_t n = RestoreText(history.data() + kChunkStart, c.length, history.data());
        EXPECT_EQ(n, w) << c.length << " " << c.crEvery;
        // Comparing the whole history also finds bytes changed behind the end of the output, which
        // the returned count cannot show.
        EXPECT_TRUE(history == expected) << c.length << " " << c.crEvery;
    }
}

}  // namespace
}  // namespace zeb
