// ultra_test.cpp — Ultra's streams stay inside the format, come back through the fast decoder
// and its plain twin, and are smaller than Max's.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "codec/decoder.h"
#include "codec/pack.h"
#include "codec/testing/codec_testing.h"
#include "codec/testing/reference_decoder.h"
#include "codec/unpack.h"

namespace zeb {
namespace {

using ByteVector = std::vector<uint8_t>;

CodecMemory& Packing(Method method) {
    static CodecMemory memories[6];
    CodecMemory& m = memories[static_cast<int>(method)];
    if (m.history == nullptr) {
        static BlockPool pool(1u << 30);
        EXPECT_EQ(CodecMemorySetup(m, method, true, pool), SetupResult::Ready);
    }
    return m;
}

ByteVector CrLfText(size_t n, uint32_t seed) { return testing::SampleText(n, seed); }

// What the format lets a reader accept, block by block: flags 0, 1 or 3, a block length of 1
// to 32000, at most 32003 bytes per block, every block but the last yielding 32000 bytes, a
// compressed block only where it is smaller than its stored form.
void ExpectInsideTheFormat(const ByteVector& blocks, const ByteVector& original) {
    testing::DecodingMemory m;
    Decoder decoder;
    StartEntry(decoder, false);
    std::fill(m.history.begin(), m.history.end(), uint8_t{0});
    size_t at = 0, done = 0;
    while (done < original.size()) {
        ASSERT_LT(at + 3, blocks.size() + 1);
        const uint8_t flags = blocks[at];
        EXPECT_TRUE(flags == kStoredBlock || flags == kCompressedBlock || flags == kTextBlock)
            << int{flags};
        const uint32_t held = static_cast<uint32_t>(std::min<size_t>(32003, blocks.size() - at));
        const BlockOutput block = UnpackBlock(decoder, blocks.data() + at, held, m.history.data());
        ASSERT_EQ(block.status, BlockStatus::Ok) << "block at " << at;
        EXPECT_LE(block.next, kMaxBlockBytes);
        const uint32_t rest = static_cast<uint32_t>(original.size() - done);
        EXPECT_EQ(block.count, std::min<uint32_t>(rest, kChunkSize));
        if (flags != kStoredBlock) {
            EXPECT_LT(block.next - 3u, block.header.length);
        }
        ASSERT_TRUE(std::equal(block.bytes, block.bytes + block.count, original.begin() + done));
        done += block.count;
        at += block.next;
    }
    EXPECT_EQ(at, blocks.size());
}

void ExpectComesBack(const ByteVector& input) {
    const PackedEntry packed = PackData(Packing(Method::Ultra), input);
    EXPECT_EQ(packed.flags, 0);  // read as a Normal or Max entry is
    ExpectInsideTheFormat(packed.blocks, input);
    testing::DecodingMemory m;
    const uint32_t size = static_cast<uint32_t>(input.size());
    const UnpackResult fast = UnpackData(m.memory, packed.blocks, size, false);
    EXPECT_FALSE(fast.damaged);
    EXPECT_TRUE(fast.bytes == input);
    EXPECT_EQ(fast.checkValue, packed.checkValue);
    const testing::ReferenceResult plain = testing::ReferenceUnpack(packed.blocks, size, false);
    EXPECT_FALSE(plain.damaged);
    EXPECT_TRUE(plain.bytes == input);
    EXPECT_EQ(plain.checkValue, packed.checkValue);
}

TEST(Ultra, EdgeInputsComeBackThroughBothDecoders) {
    ByteVector runs;
    for (int i = 0; i < 300; ++i) runs.insert(runs.end(), 1 + i % 700, static_cast<uint8_t>(i));
    ByteVector loneCr = CrLfText(40000, 3);
    loneCr[33000] = 13;
    loneCr[33001] = 'x';
    ByteVector crAtChunkEnd = CrLfText(40000, 4);
    crAtChunkEnd[31999] = 13;
    crAtChunkEnd[32000] = 10;
    const struct {
        const char* name;
        ByteVector bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", {0, 0}},
        {"zeros", ByteVector(96001, 0)},
        {"one run of 0x41", ByteVector(70000, 0x41)},
        {"runs of growing length", runs},
        {"random", testing::RandomBytes(70000, 5)},
        {"random then its copy",
         [] {
             ByteVector v = testing::RandomBytes(30000, 6);
             v.insert(v.end(), v.begin(), v.end());
             return v;
         }()},
        {"cr lf text", CrLfText(100000, 7)},
        {"cr lf pairs only",
         [] {
             ByteVector v;
             for (int i = 0; i < 20000; ++i) v.insert(v.end(), {13, 10});
             return v;
         }()},
        {"a chunk with a lone cr", loneCr},
        {"cr at a chunk's end, lf after it", crAtChunkEnd},
        {"31999", CrLfText(31999, 8)},
        {"32000", CrLfText(32000, 9)},
        {"32001", CrLfText(32001, 10)},
        {"63999", testing::RandomBytes(63999, 11)},
        {"64000", CrLfText(64000, 12)},
        {"64001", CrLfText(64001, 13)},
        {"95999", CrLfText(95999, 14)},
        {"96001", CrLfText(96001, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectComesBack(c.bytes);
    }
}

// Byte counts like the Fibonacci numbers give Huffman codes far beyond 16 bits and a spread
// far beyond 14: Max gives such a block up and stores it, Ultra limits its codes and still
// compresses it.
TEST(Ultra, SkewedCountsAreSentWithinTheTableLimits) {
    ByteVector bytes;
    uint32_t a = 1, b = 1;
    for (uint8_t symbol = 0; bytes.size() + a <= 31000; ++symbol) {
        bytes.insert(bytes.end(), a, symbol);
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    std::mt19937 rng(17);
    std::shuffle(bytes.begin(), bytes.end(), rng);
    const PackedEntry max = PackData(Packing(Method::Max), bytes);
    const PackedEntry ultra = PackData(Packing(Method::Ultra), bytes);
    ASSERT_FALSE(ultra.blocks.empty());
    EXPECT_EQ(ultra.blocks[0], kCompressedBlock);
    EXPECT_LT(ultra.blocks.size(), max.blocks.size());
    ExpectComesBack(bytes);
}

// The corpus files where the corpus folder is at hand, the sample text always.
TEST(Ultra, CorpusFilesComeBackSmallerThanMaxWrites) {
    std::vector<std::pair<const char*, ByteVector>> files = {
        {"sample text", testing::SampleText(150000, 31)}};
    for (const char* name : {"CALGARY/PAPER1", "CALGARY/GEO", "CALGARY/OBJ1", "CANTRBRY/FIELDS.C",
                             "CANTRBRY/KENNEDY.XLS", "ARTIFIC/ALPHABET.TXT", "ARTIFIC/A.TXT"}) {
        ByteVector bytes = testing::CorpusFile(name);
        if (!bytes.empty()) files.emplace_back(name, std::move(bytes));
    }
    uint64_t ultraBytes = 0, maxBytes = 0;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const PackedEntry ultra = PackData(Packing(Method::Ultra), bytes);
        const PackedEntry max = PackData(Packing(Method::Max), bytes);
        EXPECT_LE(ultra.blocks.size(), max.blocks.size());
        ultraBytes += ultra.blocks.size();
        maxBytes += max.blocks.size();
        const testing::ReferenceResult plain =
            testing::ReferenceUnpack(ultra.blocks, static_cast<uint32_t>(bytes.size()), false);
        EXPECT_FALSE(plain.damaged);
        EXPECT_TRUE(plain.bytes == bytes);
        testing::DecodingMemory m;
        const UnpackResult fast =
            UnpackData(m.memory, ultra.blocks, static_cast<uint32_t>(bytes.size()), false);
        EXPECT_TRUE(fast.bytes == bytes);
        EXPECT_EQ(fast.checkValue, ultra.checkValue);
    }
    EXPECT_LT(ultraBytes * 100, maxBytes * 96);  // at least 4 % smaller together
}

TEST(Ultra, TakesOnlyTheHistoryAndTheOutputBlockFromTheBudget) {
    // Ultra takes the history and the output block from the budget and nothing else of it.
    CodecMemory& ultra = Packing(Method::Ultra);
    EXPECT_NE(ultra.ultra, nullptr);
    EXPECT_EQ(ultra.planeA, nullptr);
    EXPECT_EQ(ultra.heads, nullptr);
    EXPECT_EQ(Packing(Method::Max).ultra, nullptr);
}

}  // namespace
}  // namespace zeb
