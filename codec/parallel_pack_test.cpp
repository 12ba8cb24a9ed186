// parallel_pack_test.cpp — a block's start follows from the input alone but for the two
// exceptions, and the blocks packed on threads are the blocks packed on one.
#include "codec/parallel_pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codec/encoder_testing.h"

namespace zeb {
namespace {

using encoder_test::Bytes;
using encoder_test::Join;
using encoder_test::RandomBytes;
using encoder_test::Repeat;

constexpr Method kEveryMethod[] = {Method::SuperFast, Method::Fast, Method::LessMem,
                                   Method::Normal,    Method::Max,  Method::Ultra};

const char* NameOf(Method m) { return m == Method::Ultra ? "Ultra" : encoder_test::MethodName(m); }

// Every block on its own, as PackBlocks writes it.
struct BlockList {
    std::vector<Bytes> blocks;
    bool WriteBlock(const uint8_t* block, uint32_t size) {
        blocks.emplace_back(block, block + size);
        return true;
    }
    bool BlockDone(uint32_t) { return true; }
};

CodecMemory& Memory(Method method) {
    static std::array<std::optional<CodecMemory>, 6> memories;
    static BlockPool pool(1u << 30);
    auto& memory = memories[static_cast<size_t>(method)];
    if (!memory) {
        memory.emplace();
        EXPECT_EQ(CodecMemorySetup(*memory, method, true, pool), SetupResult::Ready);
    }
    return *memory;
}

BlockList SerialBlocks(Method method, const Bytes& data, CheckValue& check) {
    BlockList list;
    MemorySource source{data};
    PackBlocks(Memory(method), source, list, check);
    return list;
}

// Random bytes in which every CR is followed by a LF: a text chunk that packs no smaller.
Bytes StoredText(size_t count, uint32_t seed) {
    Bytes text;
    for (const uint8_t b : RandomBytes(count, seed)) {
        if (text.size() >= count) break;
        text.push_back(b);
        if (b == 13) text.push_back(10);
    }
    text.resize(count);
    if (text.back() == 13) text.back() = 'x';
    return text;
}

// Compressible CR LF lines.
Bytes Lines(size_t count, uint32_t seed, bool bit7 = false) {
    Bytes text;
    const Bytes words = RandomBytes(400, seed, 26);
    for (size_t i = 0; text.size() < count; ++i) {
        for (size_t j = 0; j < 7; ++j)
            text.push_back(
                static_cast<uint8_t>((bit7 && j == 3 ? 0xC4 : 'a') + words[(i * 7 + j) % 400]));
        text.insert(text.end(), {' ', 'z', 13, 10});
    }
    text.resize(count);
    return text;
}

// Every block of the input, started from the input alone (chunks placed, nothing packed):
// the same bytes as the serial loop's, unless an earlier block was given up or ended up stored
// as text; then packed again from the right start, the same bytes too.
struct PremiseCount {
    size_t blocks = 0, sameFromInput = 0, packedAgain = 0;
};
void CheckBlocksFromInput(Method method, const Bytes& data, PremiseCount& count) {
    CheckValue serialCheck{};
    const BlockList serial = SerialBlocks(method, data, serialCheck);
    CodecMemory& memory = Memory(method);
    BlockStarts starts(method);
    MemorySource source{data};
    BlockJob job;
    std::vector<uint8_t> history(kHistoryBlock);
    uint32_t entered = 0;
    bool exceptionBefore = false;  // a block before was given up or stored as text
    size_t k = 0;
    for (; starts.Next(source, job); ++k) {
        ASSERT_LT(k, serial.blocks.size());
        PackBlockJob(memory, job);
        const Bytes fromInput(job.block.begin(), job.block.begin() + job.blockSize);
        const bool again = SettleBlockJob(memory, job, history, entered);
        const Bytes settled(job.block.begin(), job.block.begin() + job.blockSize);
        ASSERT_EQ(settled, serial.blocks[k]) << "block " << k;
        if (!again) {
            ASSERT_EQ(fromInput, serial.blocks[k]) << "block " << k;
        } else {
            ASSERT_TRUE(exceptionBefore) << "block " << k << " started differently";
        }
        ++count.blocks;
        count.sameFromInput += fromInput == serial.blocks[k];
        count.packedAgain += again;
        const bool givenUp = method == Method::SuperFast && job.enteredAfter != job.end - 3;
        exceptionBefore = exceptionBefore || givenUp || job.storedText;
    }
    EXPECT_EQ(k, serial.blocks.size());
}

// The files of the shared corpus; where a machine has none, the project's own sources and
// documents, so that the test still has real text and binary data of many blocks to pack.
std::vector<std::filesystem::path> CorpusFiles() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    const bool corpus = fs::is_directory(ZEB_CORPUS_DIR);
    const std::vector<fs::path> roots =
        corpus ? std::vector<fs::path>{ZEB_CORPUS_DIR}
               : std::vector<fs::path>{fs::path(ZEB_SOURCE_DIR) / "codec",
                                       fs::path(ZEB_SOURCE_DIR) / "docs"};
    for (const fs::path& root : roots) {
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && (!corpus || e.path().extension() != ".md"))
                files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class BlockStart : public ::testing::TestWithParam<Method> {};

// Every block of the corpus for the quick methods; Max and Ultra take each file's first
// blocks.
TEST_P(BlockStart, FollowsFromTheInputAloneButAfterTheExceptions) {
    const Method method = GetParam();
    const size_t limit = method == Method::Ultra ? 160000
                         : method == Method::Max ? 640000
                                                 : ~size_t{0};
    const std::vector<std::filesystem::path> files = CorpusFiles();
    ASSERT_GT(files.size(), 30u);
    PremiseCount count;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (data.size() > limit) data.resize(limit);
        CheckBlocksFromInput(method, data, count);
    }
    EXPECT_GT(count.blocks, 100u);
    // Restarts are rare: the speed of the threads rests on it.
    EXPECT_LT(count.packedAgain * 50, count.blocks);
}

// The exceptions on purpose: stored text chunks and given-up blocks between packing ones.
TEST_P(BlockStart, ExceptionsArePackedAgainFromTheRightStart) {
    const Method method = GetParam();
    PremiseCount count;
    const Bytes data = Join({Lines(40000, 1), StoredText(64000, 2), Lines(70000, 3),
                             RandomBytes(32000, 4), Lines(20000, 5), StoredText(10, 6)});
    CheckBlocksFromInput(method, data, count);
    EXPECT_EQ(count.blocks, 8u);
    if (ReducesText(method) || method == Method::SuperFast) {
        EXPECT_GT(count.packedAgain, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, BlockStart, ::testing::ValuesIn(kEveryMethod),
                         [](const auto& param) { return std::string(NameOf(param.param)); });

// Inputs with every kind of block end.
struct Input {
    const char* name;
    Bytes bytes;
};
std::vector<Input> Inputs() {
    return {
        {"empty", {}},
        {"short", Lines(100, 7)},
        {"stored blocks", RandomBytes(100000, 8)},
        // Super Fast gives random bytes up at the overflow limit; a packing block follows.
        {"overflowed then packing",
         Join({RandomBytes(64000, 9), Repeat('a', 40000), Lines(50000, 10)})},
        {"stored text chunks", Join({Lines(32000, 11), StoredText(96000, 12), Lines(32000, 13),
                                     StoredText(32000, 14), Lines(33000, 15)})},
        // A short text block leaves the end of the chunk before it in the history; the next
        // chunk repeats those bytes, so its matches reach behind the short block's end.
        {"stale bytes",
         [] {
             const Bytes tail = RandomBytes(32000, 16, 64);
             Bytes lines;
             while (lines.size() < 32000) lines.insert(lines.end(), {'a', 'a', 13, 10});
             return Join({tail, lines, Bytes(tail.begin() + 20000, tail.end()), Lines(20000, 17)});
         }()},
        // The two-byte reach belongs to its chunk: bit-7 bytes in one, none in the next.
        {"two-byte reach",
         Join({Lines(32000, 18, true), Lines(32000, 19), Lines(32000, 20, true)})},
        {"short last block", Join({Lines(64000, 21), Lines(1234, 22)})},
        // The chunk after a stored text chunk repeats it: its matches reach the raw bytes.
        {"stored text repeated", Join({StoredText(32000, 23), StoredText(32000, 23),
                                       StoredText(32000, 23), Lines(32000, 24)})},
    };
}

struct Result {
    Bytes blocks;
    CheckValue check{};
    bool operator==(const Result&) const = default;
};
struct Appender {
    Bytes& to;
    std::vector<uint32_t>& done;
    bool WriteBlock(const uint8_t* block, uint32_t size) {
        to.insert(to.end(), block, block + size);
        return true;
    }
    bool BlockDone(uint32_t rawSize) {
        done.push_back(rawSize);
        return true;
    }
};

TEST(ParallelPackBlocks, TheSameBlocksCheckValueAndProgressForEveryThreadCount) {
    for (const unsigned count : {1u, 2u, 8u}) {
        BlockThreads threads(count);
        for (const Method method : kEveryMethod) {
            for (const Input& input : Inputs()) {
                SCOPED_TRACE(std::string(NameOf(method)) + " " + input.name + " on " +
                             std::to_string(count));
                Result serial, parallel;
                std::vector<uint32_t> serialDone, parallelDone;
                {
                    MemorySource source{input.bytes};
                    Appender sink{serial.blocks, serialDone};
                    EXPECT_TRUE(PackBlocks(Memory(method), source, sink, serial.check));
                }
                {
                    MemorySource source{input.bytes};
                    Appender sink{parallel.blocks, parallelDone};
                    EXPECT_TRUE(
                        ParallelPackBlocks(threads, Memory(method), source, sink, parallel.check));
                }
                EXPECT_EQ(parallel, serial);
                EXPECT_EQ(parallelDone, serialDone);
                CheckValue plain{};
                UpdateCheckValue(plain, input.bytes);
                EXPECT_EQ(parallel.check, plain);
            }
        }
    }
}

// A start taken from the chunk before alone (nothing behind it) misses the bytes behind a
// short block's end: the blocks then differ, so the stale bytes are carried for a reason.
TEST(BlockStarts, CarryTheBytesBehindAShortBlocksEnd) {
    const Bytes data = Inputs()[5].bytes;
    CheckValue check{};
    const BlockList serial = SerialBlocks(Method::Normal, data, check);
    ASSERT_GE(serial.blocks.size(), 3u);
    BlockStarts alone(Method::Normal);
    MemorySource source{{data.data() + 32000, 64000}};
    BlockJob job;
    ASSERT_TRUE(alone.Next(source, job));
    ASSERT_TRUE(alone.Next(source, job));
    PackBlockJob(Memory(Method::Normal), job);
    EXPECT_NE(Bytes(job.block.begin(), job.block.begin() + job.blockSize), serial.blocks[2]);
}

// A block packed with the memory of the entries leaves its heads behind: the next small entry
// packs as it does with a memory of its own.
TEST(PackBlockJob, LeavesNoHeadsTheNextEntryTakesForEmpty) {
    const Bytes small = Lines(200, 5);
    for (const Method m : encoder_test::kAllMethods) {
        CheckValue check{};
        const BlockList alone = SerialBlocks(m, small, check);
        BlockStarts starts(m);
        const Bytes text = Lines(32000, 5);
        MemorySource source{text};
        BlockJob job;
        ASSERT_TRUE(starts.Next(source, job));
        PackBlockJob(Memory(m), job);
        EXPECT_EQ(SerialBlocks(m, small, check).blocks, alone.blocks) << static_cast<int>(m);
    }
}

// The sink stops the entry: no block after it is written, and the threads are left idle.
TEST(ParallelPackBlocks, StopsWhereTheSinkStops) {
    struct StopAfterTwo {
        int blocks = 0;
        bool WriteBlock(const uint8_t*, uint32_t) { return true; }
        bool BlockDone(uint32_t) { return ++blocks < 2; }
    };
    BlockThreads threads(4);
    const Bytes data = Lines(320000, 23);
    MemorySource source{data};
    StopAfterTwo sink;
    CheckValue check{};
    EXPECT_FALSE(ParallelPackBlocks(threads, Memory(Method::Fast), source, sink, check));
    EXPECT_EQ(sink.blocks, 2);
}

}  // namespace
}  // namespace zeb
