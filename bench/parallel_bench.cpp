// parallel_bench.cpp — packing on threads: the same bytes, how much faster.
//
// parallel_bench METHODS FILE... : for each method letter (s f l n m u), packs every file from
// memory as one entry each, and then all files joined into one, on 1, 2, 4, 8 and every core;
// prints MB/s, the speed-up over one thread and whether the blocks equal the one-thread blocks.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "codec/codec_memory.h"
#include "codec/memory_budget.h"
#include "codec/pack.h"
#include "codec/parallel_pack.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Appender {
    Bytes& to;
    bool WriteBlock(const uint8_t* block, uint32_t size) {
        to.insert(to.end(), block, block + size);
        return true;
    }
    bool BlockDone(uint32_t) { return true; }
};

// Packs the inputs one after the other; the time in seconds, the blocks into out.
double Pack(zeb::CodecMemory& memory, zeb::BlockThreads* threads, const std::vector<Bytes>& inputs,
            Bytes& out) {
    out.clear();
    const auto start = std::chrono::steady_clock::now();
    for (const Bytes& input : inputs) {
        zeb::MemorySource source{input};
        Appender sink{out};
        zeb::CheckValue check{};
        if (threads == nullptr)
            zeb::PackBlocks(memory, source, sink, check);
        else
            zeb::ParallelPackBlocks(*threads, memory, source, sink, check);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zeb;
    if (argc < 3) {
        std::fprintf(stderr, "usage: parallel_bench METHODS FILE...\n");
        return 1;
    }
    std::vector<Bytes> files;
    Bytes joined;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        joined.insert(joined.end(), files.back().begin(), files.back().end());
    }
    std::vector<Bytes> one{joined};
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::string letters = "sflnmu";
    static const char* const names[] = {"Super Fast", "Fast", "LessMem", "Normal", "Max", "Ultra"};
    for (const char letter : std::string(argv[1])) {
        const size_t m = letters.find(letter);
        if (m == std::string::npos) return 1;
        CodecMemory memory;
        BlockPool pool(1u << 22);
        if (CodecMemorySetup(memory, static_cast<Method>(m), true, pool) != SetupResult::Ready)
            return 1;
        for (const std::vector<Bytes>* inputs :
             std::initializer_list<const std::vector<Bytes>*>{&files, &one}) {
            Bytes serial, parallel;
            const double base = Pack(memory, nullptr, *inputs, serial);
            std::printf("%-10s %-6s 1 thread  %7.1f MB/s\n", names[m],
                        inputs == &files ? "files" : "joined",
                        static_cast<double>(joined.size()) / base / 1e6);
            for (const unsigned count : {2u, 4u, 8u, cores}) {
                BlockThreads threads(count);
                const double seconds = Pack(memory, &threads, *inputs, parallel);
                std::printf("%-10s %-6s %2u threads %7.1f MB/s  %5.2fx  %s\n", names[m],
                            inputs == &files ? "files" : "joined", count,
                            static_cast<double>(joined.size()) / seconds / 1e6, base / seconds,
                            parallel == serial ? "same bytes" : "DIFFERENT BYTES");
            }
        }
    }
    return 0;
}
