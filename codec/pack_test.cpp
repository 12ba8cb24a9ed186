// pack_test.cpp — the chunk and block loop: chunk boundaries, the text reader, the stored
// fallback, and round trips through the decoder.
#include "codec/pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codec/encoder_testing.h"
#include "codec/stream_format.h"
#include "codec/unpack.h"

namespace zeb {
namespace {

using encoder_test::Bytes;
using encoder_test::Join;
using encoder_test::ParseBlocks;
using encoder_test::Repeat;

PackedEntry Pack(Method method, const Bytes& data) {
    return PackData(encoder_test::PackingMemory(method), data);
}

CheckValue CheckOf(const Bytes& data) {
    CheckValue v{};
    UpdateCheckValue(v, data);
    return v;
}

// Compressible text: numbered lines with the given line end.
Bytes Lines(size_t bytes, std::string_view end) {
    Bytes text;
    for (int i = 0; text.size() < bytes; ++i) {
        const std::string line = "entry " + std::to_string(i % 37) + " of the list";
        text.insert(text.end(), line.begin(), line.end());
        text.insert(text.end(), end.begin(), end.end());
    }
    text.resize(bytes);
    return text;
}

struct BlockShape {
    uint8_t flags;
    uint32_t length;
    bool operator==(const BlockShape&) const = default;
};
std::vector<BlockShape> Shapes(Method m, const Bytes& data) {
    const auto parsed = ParseBlocks(Pack(m, data).blocks, m == Method::SuperFast);
    EXPECT_TRUE(parsed.ok);
    std::vector<BlockShape> shapes;
    for (const auto& b : parsed.blocks) shapes.push_back({b.flags, b.length});
    return shapes;
}

TEST(PackData, EmptyInputGivesNoBlocks) {
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        const PackedEntry e = Pack(m, {});
        EXPECT_TRUE(e.blocks.empty());
        EXPECT_EQ(e.checkValue, (CheckValue{}));
        EXPECT_EQ(e.flags, m == Method::SuperFast ? kFixedTablesFlag : 0);
    }
}

TEST(PackData, AReusedEntryHoldsOnlyTheLastInput) {
    const Bytes inputs[] = {
        Lines(70000, "\r\n"), encoder_test::RandomBytes(5000, 7), {}, Lines(9, "\n")};
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        PackedEntry reused;
        for (const Bytes& input : inputs) {
            PackData(encoder_test::PackingMemory(m), input, reused);
            const PackedEntry fresh = Pack(m, input);
            EXPECT_EQ(reused.blocks, fresh.blocks);
            EXPECT_EQ(reused.checkValue, CheckOf(input));
            EXPECT_EQ(reused.flags, fresh.flags);
        }
    }
}

// A packing memory of its own, its history zeroed as an entry's start has it.
struct FreshMemory {
    BlockPool pool{1u << 20};
    CodecMemory memory;
    explicit FreshMemory(Method method) {
        EXPECT_EQ(CodecMemorySetup(memory, method, true, pool), SetupResult::Ready);
        std::memset(memory.history, 0, kHistoryBlock);
    }
};

// Entries of every kind one after another, each packed with one memory reused from the entry
// before and with a fresh one: the same blocks. Short entries after long ones find their
// bytes and heads behind and below them, long ones after short ones the few heads emptied.
TEST(PackData, AReusedMemoryPacksLikeAFreshOne) {
    // Random bytes with CR LF pairs: a text chunk that ends up stored. Without its LFs, the
    // CRs left bare: the same bytes as a plain chunk, whose strings across a CR the reduced
    // chunk had.
    Bytes storedText = encoder_test::RandomBytes(300, 11);
    for (uint8_t& b : storedText) b = b == 13 || b == 10 ? 'x' : b;
    for (size_t i = 10; i + 1 < storedText.size(); i += 29) {
        storedText[i] = 13;
        storedText[i + 1] = 10;
    }
    Bytes bareCrs;
    for (size_t i = 0; i < storedText.size(); ++i)
        if (storedText[i] != 10) bareCrs.push_back(storedText[i]);
    // A stored text chunk and a second block made of its last bytes, which stand behind the
    // reduced chunk's end.
    Bytes storedFirst = encoder_test::RandomBytes(32000, 12);
    for (size_t i = 0; i < storedFirst.size(); ++i)
        if (storedFirst[i] == 13 || storedFirst[i] == 10) storedFirst[i] = 'x';
    for (size_t i = 100; i + 1 < storedFirst.size(); i += 1000) {
        storedFirst[i] = 13;
        storedFirst[i + 1] = 10;
    }
    storedFirst.back() = 'x';
    storedFirst.insert(storedFirst.end(), storedFirst.end() - 3000, storedFirst.end());
    // Two equal bytes after a candidate of three: only a zero behind the end keeps the
    // candidate's distance (the byte behind it is compared with the run's).
    const Bytes aaaTail = Join({Lines(300, "\n"), Bytes{'a', 'a', 'a', 'b', 'q', 'w', 'a', 'Z', 'q',
                                                        'w', 'a', 'a', 'a', 'a'}});
    Bytes aLong = Repeat('a', 40000);
    Bytes pairs;
    for (int i = 0; i < 35000; ++i) pairs.insert(pairs.end(), {0x84, 'e'});
    const std::pair<std::string, Bytes> inputs[] = {
        {"long text", Lines(70000, "\r\n")},
        {"9 bytes", Lines(9, "\n")},
        {"a run", aLong},
        {"aaa tail", aaaTail},
        {"bit-7 pairs", pairs},
        {"a bit-7 pair", Join({Bytes{0x84, 'e'}, Lines(300, "\n")})},
        {"one block of abc", Join({Repeat('a', 3000), Lines(2000, "\r\n")})},
        {"zero run", Repeat(0, 50)},
        {"random block", encoder_test::RandomBytes(32000, 5)},
        {"one byte", {0x41}},
        {"stored text", storedText},
        {"bare CRs", bareCrs},
        {"stored text first", storedFirst},
        {"8000", Lines(8000, "\r\n")},
        {"8001", Lines(8001, "\n")},
        {"zeros", Repeat(0, 3)},
        {"40000 random", encoder_test::RandomBytes(40000, 6, 7)},
        {"bare CR", Join({Lines(300, "\r\n"), Bytes{13}, Lines(30, "\n")})},
        {"text after text", Lines(70000, "\r\n")},
    };
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        FreshMemory reused(m);
        // Nothing of what stood in the memory before the first entry counts either: text like
        // the entries' everywhere, heads that look like positions.
        const Bytes before = Lines(kHistoryBlock, "\n");
        std::memcpy(reused.memory.history, before.data(), kHistoryBlock);
        std::memset(reused.memory.heads, 0x45, kHeadBlock);
        for (const auto& [name, input] : inputs) {
            SCOPED_TRACE(name);
            FreshMemory fresh(m);
            const PackedEntry expected = PackData(fresh.memory, input);
            const PackedEntry e = PackData(reused.memory, input);
            EXPECT_EQ(e.blocks, expected.blocks);
            EXPECT_EQ(e.checkValue, expected.checkValue);
            // And what the decoder sees: the raw bytes of a stored text chunk behind its end.
            const UnpackResult back =
                UnpackData(encoder_test::UnpackingMemory(), e.blocks,
                           static_cast<uint32_t>(input.size()), (e.flags & kFixedTablesFlag) != 0);
            EXPECT_TRUE(back.bytes == input);
        }
    }
}

// A stored text chunk whose raw bytes reach past its reduced end, then those last bytes again:
// the second block matches them to its end (500 bytes, 3 more back than the chunk is long).
TEST(TextReader, NextBlockMatchesTheStoredChunksBytesBehindItsReducedEnd) {
    Bytes data = encoder_test::RandomBytes(32000, 12);
    for (uint8_t& b : data) b = b == 13 || b == 10 ? 'x' : b;
    for (size_t i = 100; i + 1 < data.size(); i += 1000) {
        data[i] = 13;
        data[i + 1] = 10;
    }
    data.back() = 'x';
    data.insert(data.end(), data.end() - 500, data.end());
    for (const Method m : {Method::Normal, Method::Max}) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        const auto parsed = ParseBlocks(Pack(m, data).blocks, false);
        ASSERT_EQ(parsed.blocks.size(), 2u);
        EXPECT_EQ(parsed.blocks[0].flags, 0);
        ASSERT_FALSE(parsed.blocks[1].tokens.empty());
        EXPECT_EQ(encoder_test::ToText({parsed.blocks[1].tokens.back()}), "M500/503");
    }
}

TEST(PackData, EveryBlockButTheLastCovers32000Bytes) {
    const Bytes text = Lines(32001, "\n");
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        const uint8_t f = m == Method::Normal || m == Method::Max ? 3 : 1;
        EXPECT_EQ(Shapes(m, Bytes(text.begin(), text.begin() + 32000)),
                  (std::vector<BlockShape>{{f, 32000}}));
        const PackedEntry e = Pack(m, text);
        const Bytes lastBlock{0, 1, 0, text.back()};
        ASSERT_GT(e.blocks.size(), 4u);
        EXPECT_EQ(Bytes(e.blocks.end() - 4, e.blocks.end()), lastBlock);
        EXPECT_EQ(Shapes(m, text).size(), 2u);
    }
}

TEST(TextReader, ReducesChunksWhoseEveryCarriageReturnHasALineFeed) {
    const Bytes crlf = Lines(20000, "\r\n");
    size_t pairs = 0;
    for (size_t i = 0; i + 1 < crlf.size(); ++i) pairs += crlf[i] == 13 && crlf[i + 1] == 10;
    Bytes bareCr = crlf;
    bareCr[1000] = 13;
    bareCr[1001] = 'x';  // a CR LF pair whose LF is lost, so it stands alone
    Bytes crAtEnd = Lines(20000, "\r\n");
    if (crAtEnd.back() != 10) crAtEnd.back() = 'x';
    crAtEnd.back() = 13;
    const auto reducedLength = static_cast<uint32_t>(crlf.size() - pairs);
    const struct {
        const char* name;
        const Bytes& data;
        std::vector<BlockShape> shapes;
    } cases[] = {
        {"CR LF", crlf, {{3, reducedLength}}},
        {"bare CR", bareCr, {{1, 20000}}},
        {"CR last", crAtEnd, {{1, 20000}}},  // a CR at the end counts as without LF
    };
    const Bytes noCr = Lines(20000, "\n");
    for (const Method m : {Method::Normal, Method::Max}) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Shapes(m, c.data), c.shapes);
        }
        EXPECT_EQ(Shapes(m, noCr), (std::vector<BlockShape>{{3, 20000}}));  // nothing reduced
    }
    for (const Method m : {Method::SuperFast, Method::Fast, Method::LessMem})
        EXPECT_EQ(Shapes(m, crlf), (std::vector<BlockShape>{{1, 20000}}));
}

TEST(TextReader, CarriageReturnEndingAChunkIsNotText) {
    // The first chunk ends in CR, its LF opens the second chunk.
    Bytes data = Lines(40000, "\r\n");
    data[31998] = 'x';
    data[31999] = 13;
    data[32000] = 10;
    const auto shapes = Shapes(Method::Normal, data);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0], (BlockShape{1, 32000}));
    EXPECT_EQ(shapes[1].flags, 3);
}

TEST(TextReader, StoredTextChunkGoesBackIntoTheHistoryRaw) {
    // Random bytes in which every CR has its LF: a text chunk that does not compress. The
    // second chunk repeats its start, so its matches reach into the stored chunk.
    Bytes first = encoder_test::RandomBytes(32000, 41);
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] == 13) {
            if (i + 1 == first.size())
                first[i] = 'x';
            else
                first[i + 1] = 10;
        }
    const Bytes data = Join({first, Bytes(first.begin(), first.begin() + 8000)});
    for (const Method m : {Method::Normal, Method::Max}) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        const PackedEntry e = Pack(m, data);
        const auto parsed = ParseBlocks(e.blocks, false);
        ASSERT_TRUE(parsed.ok);
        ASSERT_EQ(parsed.blocks.size(), 2u);
        EXPECT_EQ(parsed.blocks[0].flags, 0);
        EXPECT_EQ(parsed.blocks[0].length, 32000u);
        EXPECT_NE(parsed.blocks[1].flags, 0);
        EXPECT_LT(parsed.blocks[1].size, 1000u);
        const UnpackResult back = UnpackData(encoder_test::UnpackingMemory(), e.blocks,
                                             static_cast<uint32_t>(data.size()), false);
        EXPECT_FALSE(back.damaged);
        EXPECT_TRUE(back.bytes == data);
    }
}

// The text reader as the rule reads, a byte at a time.
struct PlainText {
    Bytes placed;
    bool text;
};
PlainText PlainPlace(const Bytes& raw) {
    PlainText r{{}, true};
    for (size_t i = 0; i < raw.size(); ++i) {
        r.placed.push_back(raw[i]);
        if (raw[i] != 13) continue;
        if (i + 1 == raw.size() || raw[i + 1] != 10) return {raw, false};
        ++i;
    }
    return r;
}

TEST(TextReader, PlacesChunksLikeItsPlainTwin) {
    std::vector<uint8_t> history(kHistoryBlock);
    MatchFinder finder;
    finder.history = history.data();
    for (uint32_t seed = 0; seed < 300; ++seed) {
        // Mostly CR LF pairs, now and then a lone CR or LF, sometimes a byte with bit 7.
        Bytes raw = encoder_test::RandomBytes(1 + seed * 97 % 32000, seed, 6);
        for (uint8_t& b : raw)
            b = b == 0 ? 13 : b == 1 ? 10 : b == 2 && seed % 3 == 0 ? 0xE1 : 'a' + b;
        for (size_t i = 0; i + 1 < raw.size(); ++i)
            if (raw[i] == 13 && seed % 5 != 0) raw[i + 1] = 10;
        std::fill(history.begin(), history.end(), 0xA5);
        const Chunk chunk = PlaceTextChunk(raw.data(), static_cast<uint32_t>(raw.size()), finder);
        const PlainText plain = PlainPlace(raw);
        ASSERT_EQ(chunk.text, plain.text) << seed;
        ASSERT_EQ(chunk.rawSize, raw.size());
        ASSERT_EQ(finder.end, kChunkStart + plain.placed.size()) << seed;
        ASSERT_TRUE(
            std::equal(plain.placed.begin(), plain.placed.end(), history.begin() + kChunkStart));
        // Bytes behind the placed ones keep what they held.
        ASSERT_EQ(history[kChunkStart + plain.placed.size()], 0xA5);
        bool high = false;
        for (const uint8_t b : raw) high = high || b >= 0x80;
        ASSERT_EQ(finder.twoByteReach, high ? kTwoByteReach : 0u);
    }
}

std::vector<std::pair<std::string, Bytes>> EdgeInputs() {
    Bytes allValues;
    for (int i = 0; i < 20000; ++i) allValues.push_back(static_cast<uint8_t>(i * 7));
    Bytes crAcross = Lines(70000, "\r\n");
    crAcross[31999] = 13;
    crAcross[32000] = 10;
    Bytes highText = Lines(50000, "\r\n");
    for (size_t i = 0; i < highText.size(); i += 97) highText[i] = 0x84;  // German umlauts
    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"32000", Lines(32000, "\r\n")},
        {"32001", Lines(32001, "\r\n")},
        {"64000", encoder_test::RandomBytes(64000, 8, 5)},
        {"zero run", Repeat(0, 100000)},
        {"run", Join({encoder_test::RandomBytes(31990, 1), Repeat('q', 70000)})},
        {"CR LF text", Lines(100000, "\r\n")},
        {"bare CR", Join({Lines(10000, "\r\n"), Bytes{13}, Lines(10000, "\r\n")})},
        {"only CR", Repeat(13, 40000)},
        {"CR LF across chunks", crAcross},
        {"CR at the end", Join({Lines(1000, "\n"), Bytes{13}})},
        {"bit-7 text", highText},
        {"random", encoder_test::RandomBytes(100000, 2)},
        {"all values", allValues},
        {"few values", encoder_test::RandomBytes(70000, 3, 4)},
    };
}

TEST(RoundTrip, EdgeInputsComeBackWithEveryMethod) {
    const auto inputs = EdgeInputs();
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        for (const auto& [name, data] : inputs) {
            SCOPED_TRACE(name);
            const PackedEntry e = Pack(m, data);
            EXPECT_EQ(e.checkValue, CheckOf(data));
            const UnpackResult back =
                UnpackData(encoder_test::UnpackingMemory(), e.blocks,
                           static_cast<uint32_t>(data.size()), (e.flags & kFixedTablesFlag) != 0);
            EXPECT_FALSE(back.damaged);
            EXPECT_TRUE(back.bytes == data);
            // Blocks never exceed 32003 bytes.
            const auto parsed = ParseBlocks(e.blocks, m == Method::SuperFast);
            EXPECT_TRUE(parsed.ok);
            for (const auto& b : parsed.blocks) EXPECT_LE(b.size, 32003u);
        }
    }
}

TEST(RoundTrip, CorpusComesBackWithEveryMethod) {
    const auto files = encoder_test::CorpusSample(160000);
    for (const Method m : encoder_test::kAllMethods) {
        SCOPED_TRACE(encoder_test::MethodName(m));
        for (const auto& f : files) {
            SCOPED_TRACE(f.name);
            const PackedEntry e = Pack(m, f.bytes);
            const UnpackResult back = UnpackData(encoder_test::UnpackingMemory(), e.blocks,
                                                 static_cast<uint32_t>(f.bytes.size()),
                                                 (e.flags & kFixedTablesFlag) != 0);
            EXPECT_TRUE(back.bytes == f.bytes);
            EXPECT_EQ(back.checkValue, e.checkValue);
        }
    }
}

}  // namespace
}  // namespace zeb
