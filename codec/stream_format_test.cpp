// stream_format_test.cpp — classes, canonical codes, fixed tables, history step, check value.
#include "codec/stream_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeb {
namespace {

// Covers the full range of length values. Besides checking that base + extra gives v back, it
// checks that the extra value fits the class's bit count, since a wider one would lose its top
// bits when written.
TEST(LengthClasses, EveryValueRoundTripsThroughItsClass) {
    for (uint32_t v = 0; v <= kMaxLengthValue; ++v) {
        const uint32_t k = LengthClass(v);
        const CodeClass c = kLengthClasses[k];
        ASSERT_LT(LengthExtra(v), 1u << c.extraBits) << v;
        ASSERT_EQ(c.base + LengthExtra(v), v) << v;
    }
    EXPECT_EQ(LengthClass(0), 0u);
    EXPECT_EQ(LengthClass(7), 7u);
    EXPECT_EQ(LengthClass(8), 8u);
    // 447 is the last value of class 29: base 320 plus the largest 7-bit extra, 127.
    EXPECT_EQ(LengthClass(447), 29u);
}

// w runs over the offsets of a whole history buffer, so class 31, which starts at 32769, is
// exercised as well as the regular classes.
TEST(DistanceClasses, EveryValueRoundTripsThroughItsClass) {
    for (uint32_t w = 0; w < kHistorySize; ++w) {
        const uint32_t j = DistanceClass(w);
        const CodeClass c = kDistanceClasses[j];
        ASSERT_LT(DistanceExtra(w), 1u << c.extraBits) << w;
        ASSERT_EQ(c.base + DistanceExtra(w), w) << w;
    }
    // Pairs on both sides of class edges: class 7 has base 9 and 2 extra bits, so it ends at 12
    // and 13 opens class 8.
    const struct {
        uint32_t w, j;
    } cases[] = {{4, 4}, {5, 5},  {6, 5},  {7, 6},      {8, 6},
                 {9, 7}, {12, 7}, {13, 8}, {24576, 29}, {24577, 30}};
    for (const auto& c : cases) EXPECT_EQ(DistanceClass(c.w), c.j) << c.w;
}

TEST(CanonicalCodes, FollowTheDeflateRuleBitReversed) {
    // The example of RFC 1951 3.2.2: lengths 3 3 3 3 3 2 4 4 give 010 011 100 101 110 00
    // 1110 1111.
    const std::array<uint8_t, 8> lengths{3, 3, 3, 3, 3, 2, 4, 4};
    std::array<uint32_t, 8> codes{};
    ASSERT_TRUE(CanonicalCodes(lengths, codes));
    // Written most significant bit first, while CanonicalCodes returns them reversed: symbol 4 has
    // code 110 and comes back as 011.
    const uint32_t expected[] = {0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111};
    for (size_t s = 0; s < 8; ++s) EXPECT_EQ(codes[s], ReverseBits(expected[s], lengths[s])) << s;
}

TEST(CanonicalCodes, OneUsedSymbolGetsCodeZero) {
    const std::array<uint8_t, 4> lengths{0, 0, 1, 0};
    // The 9s show that unused symbols are overwritten with 0 and not merely left alone.
    std::array<uint16_t, 4> codes{9, 9, 9, 9};
    EXPECT_TRUE(CanonicalCodes(lengths, codes));
    EXPECT_EQ(codes, (std::array<uint16_t, 4>{0, 0, 0, 0}));
}

TEST(CanonicalCodes, RejectOverfullLengthsAcceptIncompleteOnes) {
    std::array<uint32_t, 3> codes{};
    // Three codes of length 1 need more than the two available, so the code space goes negative.
    // The next case has room, but 31 is over the length limit.
    EXPECT_FALSE(CanonicalCodes(std::array<uint8_t, 3>{1, 1, 1}, codes));
    EXPECT_FALSE(CanonicalCodes(std::array<uint8_t, 3>{1, 2, 31}, codes));
    EXPECT_TRUE(CanonicalCodes(std::array<uint8_t, 3>{1, 2, 0}, codes));
    EXPECT_TRUE(CanonicalCodes(std::array<uint8_t, 3>{1, 30, 30}, codes));
}

// The stored codes are already reversed, so reversing them again gives the numeric value. The 24
// seven-bit codes start at 0, hence the eight-bit ones at 24 * 2 = 0x30 and the nine-bit ones at
// (0x30 + 152) * 2 = 0x190.
TEST(FixedTables, AreDeflatesFixedCode) {
    EXPECT_EQ(ReverseBits(kFixedLiteralCodes[0], 8), 0x30u);
    EXPECT_EQ(ReverseBits(kFixedLiteralCodes[143], 8), 0xBFu);
    EXPECT_EQ(ReverseBits(kFixedLiteralCodes[144], 9), 0x190u);
    EXPECT_EQ(ReverseBits(kFixedLiteralCodes[255], 9), 0x1FFu);
    EXPECT_EQ(ReverseBits(kFixedLiteralCodes[256], 7), 0x00u);
    EXPECT_EQ(ReverseBits(kFixedLiteralCodes[279], 7), 0x17u);
    EXPECT_EQ(ReverseBits(kFixedLiteralCodes[280], 8), 0xC0u);
    EXPECT_EQ(ReverseBits(kFixedLiteralCodes[287], 8), 0xC7u);
    for (uint32_t j = 0; j < kDistanceSymbols; ++j)
        EXPECT_EQ(ReverseBits(kFixedDistanceCodes[j], 5), j);
}

TEST(BlockHeader, IsFlagsThenLittleEndianLength) {
    const std::array<uint8_t, 3> bytes{3, 0x00, 0x7D};
    const BlockHeader h = DecodeBlockHeader(bytes);
    EXPECT_EQ(h.flags, 3);
    EXPECT_EQ(h.length, 32000);
    std::array<uint8_t, 3> out{};
    EncodeBlockHeader(h, out);
    EXPECT_EQ(out, bytes);
    EXPECT_TRUE(IsTextBlock(3));
    EXPECT_TRUE(IsTextBlock(2));
    EXPECT_FALSE(IsTextBlock(1));
    EXPECT_FALSE(IsTextBlock(0));
    EXPECT_TRUE(IsStoredBlock(0));
    EXPECT_FALSE(IsStoredBlock(0x80));
}

TEST(HistoryStep, MovesTheUpperHalfDownAndZeroesTheByteBeforeTheBlock) {
    std::vector<uint8_t> history(kHistoryBlock);
    // Bytes 32003 apart differ by 21 in this pattern, so a move that did not happen or was off by
    // one shows up.
    for (size_t i = 0; i < history.size(); ++i) history[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::vector<uint8_t> before = history;
    HistoryStep(history.data());
    for (uint32_t i = 0; i < kChunkStart - 1; ++i) ASSERT_EQ(history[i], before[i + kChunkStart]);
    EXPECT_EQ(history[kChunkStart - 1], 0);
    for (uint32_t i = kChunkStart; i < kHistorySize; ++i) ASSERT_EQ(history[i], before[i]);
}

TEST(CheckValue, XorsEachByteIntoItsLane) {
    CheckValue value{};
    const std::string_view text = "abcde";
    UpdateCheckValue(value, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    // Lane 0 takes both 'a' and 'e': 0x61 ^ 0x65 = 0x04. The other lanes take one byte each.
    EXPECT_EQ(value, (CheckValue{0x04, 0x62, 0x63, 0x64}));

    std::vector<uint8_t> bytes(32003);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + i / 251);
    // Start 3 shifts the data within the buffer; lanes must still count from the first byte of the
    // span.
    for (size_t start : {0, 3})
        for (size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 200, 999, 32000}) {
            // Non-zero starting values show that the update folds into the value instead of
            // replacing it.
            CheckValue fast{1, 2, 3, 4};
            CheckValue plain{1, 2, 3, 4};
            UpdateCheckValue(fast, {bytes.data() + start, n});
            for (size_t i = 0; i < n; ++i) plain[i % 4] ^= bytes[start + i];
            EXPECT_EQ(fast, plain) << start << " " << n;
        }
}

}  // namespace
}  // namespace zeb
