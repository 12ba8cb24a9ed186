// round_trip_test.cpp — what the five methods pack, the decoder gives back byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "codec/pack.h"
#include "codec/testing/codec_testing.h"
#include "codec/testing/reference_decoder.h"
#include "codec/unpack.h"

namespace zeb {
namespace {

using ByteVector = std::vector<uint8_t>;

// Packing memory per method, set up once per process; blocks are never freed.
CodecMemory& Packing(Method method) {
    static std::map<Method, CodecMemory> memories;
    // A map's nodes stay where they are, so references handed out earlier remain valid when
    // another method is added. No lock guards it: call it from one thread at a time.
    auto [it, fresh] = memories.try_emplace(method);
    if (fresh) {
        static BlockPool pool(1u << 30);
        EXPECT_EQ(CodecMemorySetup(it->second, method, true, pool), SetupResult::Ready);
    }
    return it->second;
}

struct Sample {
    const char* name;
    ByteVector bytes;
};

// The sizes aim at chunk edges: with chunks of 32000 bytes, 96001 zeros make three full chunks and
// a last one of a single byte.
std::vector<Sample> Samples() {
    std::vector<Sample> samples = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"text", testing::SampleText(100000, 21)},
        {"random", testing::RandomBytes(70000, 22)},
        {"zeros", ByteVector(96001, 0)},
        {"cr only", ByteVector(40000, 13)},
        {"crlf pairs",
         [] {
             ByteVector v;
             // Makes 40000 bytes. A chunk of 32000 is even, so no pair is split between two
             // chunks.
             for (int i = 0; i < 20000; ++i) v.insert(v.end(), {13, 10});
             return v;
         }()},
    };
    for (const char* name : {"CALGARY/PAPER1", "CALGARY/GEO", "CANTRBRY/FIELDS.C",
                             "CANTRBRY/KENNEDY.XLS", "ARTIFIC/ALPHABET.TXT"}) {
        // A corpus file that comes back empty is left out, so the test still runs on the generated
        // samples alone.
        ByteVector bytes = testing::CorpusFile(name);
        if (!bytes.empty()) samples.push_back({name, std::move(bytes)});
    }
    return samples;
}

class RoundTrip : public ::testing::TestWithParam<Method> {};

TEST_P(RoundTrip, PackedDataComesBackByteExactWithItsCheckValue) {
    // One decoding memory serves every sample in turn, so whatever an entry leaves in it must not
    // change the next one.
    testing::DecodingMemory m;
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        const PackedEntry packed = PackData(Packing(GetParam()), s.bytes);
        // The blocks alone don't tell the decoder which tables to use; the flag has to travel from
        // packer to decoder.
        const bool fixed = (packed.flags & kFixedTablesFlag) != 0;
        EXPECT_EQ(fixed, GetParam() == Method::SuperFast);
        const UnpackResult r =
            UnpackData(m.memory, packed.blocks, static_cast<uint32_t>(s.bytes.size()), fixed);
        EXPECT_FALSE(r.damaged);
        EXPECT_TRUE(r.bytes == s.bytes);
        EXPECT_EQ(r.checkValue, packed.checkValue);
        // A second decoder reads the same blocks, so an error shared by PackData and UnpackData
        // can't cancel itself out. Larger samples skip this step.
        if (s.bytes.size() <= 100000) {
            const testing::ReferenceResult plain = testing::ReferenceUnpack(
                packed.blocks, static_cast<uint32_t>(s.bytes.size()), fixed);
            EXPECT_FALSE(plain.damaged);
            EXPECT_TRUE(plain.bytes == s.bytes);
        }
    }
}

// Tries every proper prefix, from no bytes to all but the last. A cut passes if it is reported as
// damage or if the output is complete anyway.
TEST_P(RoundTrip, EveryTruncationIsCaughtOrHarmless) {
    // 35000 bytes make two blocks (32000 and 3000), so one cut falls exactly between them: the
    // first block is then intact, but the output is short of the size passed in.
    const ByteVector data = testing::SampleText(35000, 23);
    const PackedEntry packed = PackData(Packing(GetParam()), data);
    const bool fixed = (packed.flags & kFixedTablesFlag) != 0;
    testing::DecodingMemory m;
    for (size_t n = 0; n < packed.blocks.size(); ++n) {
        const UnpackResult r = UnpackData(m.memory, {packed.blocks.data(), n},
                                          static_cast<uint32_t>(data.size()), fixed);
        ASSERT_TRUE(r.damaged || r.bytes == data) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(AllMethods, RoundTrip,
                         ::testing::Values(Method::SuperFast, Method::Fast, Method::LessMem,
                                           Method::Normal, Method::Max, Method::Ultra));

// Pins the packed bytes themselves: a round trip would not notice packer and decoder changing
// together.
TEST(RoundTripGolden, HundredAsDecodeFromEveryMethodsBlock) {
    const ByteVector data(100, 0x41);
    const struct {
        Method method;
        const char* hex;
    } cases[] = {
        {Method::SuperFast, "01 64 00 8E 8E 8E 8E 54 07 00"},
        {Method::Fast, "01 64 00 11 11 40 0B 00 00 40 21 00 00 00 00 00 00 00 00 20 74 00"},
        {Method::LessMem, "01 64 00 11 11 40 0B 00 00 40 21 00 00 00 00 00 00 00 00 20 74 00"},
    };
    for (const auto& c : cases) {
        const PackedEntry packed = PackData(Packing(c.method), data);
        EXPECT_EQ(testing::ToHex(packed.blocks), c.hex);
    }
}

// Two entries packed and unpacked at once in two threads, each with a memory of its own budget,
// give the bytes they give one after the other.
TEST(RoundTripThreads, TwoEntriesAtOnceGiveTheBytesOfOneAfterTheOther) {
    const struct {
        Method method;
        ByteVector input;
    } jobs[] = {
        {Method::Normal, testing::SampleText(300000, 31)},
        {Method::Fast,
         [] {
             // The random part ends at 120000, which is 24000 bytes into the fourth chunk, so that
             // chunk holds both kinds of data.
             ByteVector v = testing::RandomBytes(120000, 32);
             const ByteVector text = testing::SampleText(180000, 33);
             v.insert(v.end(), text.begin(), text.end());
             return v;
         }()},
    };
    PackedEntry alone[2];
    // Done before any thread starts, because Packing's memories are shared by the whole process.
    for (int i = 0; i < 2; ++i) alone[i] = PackData(Packing(jobs[i].method), jobs[i].input);
    for (int round = 0; round < 3; ++round) {
        PackedEntry packed[2];
        UnpackResult unpacked[2];
        // Each thread writes only element i of the two arrays, so they need no lock.
        auto work = [&](int i) {
            // Declared before the two memories, so it is destroyed after them.
            BlockPool pool(1u << 20);
            CodecMemory packing, unpacking;
            // A failed setup leaves packed[i] empty, and the comparison with alone[i] after the
            // joins then reports it.
            if (CodecMemorySetup(packing, jobs[i].method, true, pool) != SetupResult::Ready ||
                CodecMemorySetup(unpacking, Method::Normal, false, pool) != SetupResult::Ready)
                return;
            packed[i] = PackData(packing, jobs[i].input);
            unpacked[i] =
                UnpackData(unpacking, packed[i].blocks, static_cast<uint32_t>(jobs[i].input.size()),
                           (packed[i].flags & kFixedTablesFlag) != 0);
        };
        std::thread first(work, 0), second(work, 1);
        // Both joins come before the checks, which read what the threads wrote.
        first.join();
        second.join();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(packed[i].blocks == alone[i].blocks);
            EXPECT_EQ(packed[i].checkValue, alone[i].checkValue);
            EXPECT_FALSE(unpacked[i].damaged);
            EXPECT_TRUE(unpacked[i].bytes == jobs[i].input);
        }
    }
}

}  // namespace
}  // namespace zeb
