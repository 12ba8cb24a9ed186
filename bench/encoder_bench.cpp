// encoder_bench.cpp — packing speed and size of the five methods over files.
//
// encoder_bench FILE... : for each method, packs every file from memory (PackData) and prints
// megabytes per second and the packed size in percent of the input.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/codec_memory.h"
#include "codec/memory_budget.h"
#include "codec/pack.h"

int main(int argc, char** argv) {
    using namespace zeb;
    std::vector<std::vector<uint8_t>> files;
    size_t total = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        total += files.back().size();
    }
    if (total == 0) {
        std::fprintf(stderr, "usage: encoder_bench FILE...\n");
        return 1;
    }
    static const char* const names[] = {"Super Fast", "Fast", "LessMem", "Normal", "Max"};
    for (int m = 0; m <= 4; ++m) {
        CodecMemory memory;
        BlockPool pool(1u << 30);
        if (CodecMemorySetup(memory, static_cast<Method>(m), true, pool) != SetupResult::Ready)
            return 1;
        size_t packed = 0;
        const auto start = std::chrono::steady_clock::now();
        PackedEntry entry;  // one block buffer for all, as a packer would keep it
        for (const auto& f : files) {
            PackData(memory, f, entry);
            packed += entry.blocks.size();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-10s %8.1f MB/s  %6.2f %%  (%zu -> %zu bytes, %.3f s)\n", names[m],
                    static_cast<double>(total) / seconds / 1e6,
                    100.0 * static_cast<double>(packed) / static_cast<double>(total), total, packed,
                    seconds);
    }
    return 0;
}
