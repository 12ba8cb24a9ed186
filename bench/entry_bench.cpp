// entry_bench.cpp — what packing costs per entry for many small inputs: every method packs the
// same set of small entries from memory with one packing memory, as the entry driver does, and
// the time per entry is printed with a digest of all blocks (the same digest: the same bytes).
//
//   entry_bench [COUNT [LARGEST [ROUNDS]]]   (default: 20000 entries of 1 to 100 bytes, 5 rounds)
//
// The entries are text lines, CR LF text, runs of one byte and bytes with bit 7 set, mixed. The
// best round of each method is shown.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/codec_memory.h"
#include "codec/memory_budget.h"
#include "codec/pack.h"

namespace {

std::vector<uint8_t> EntryOf(uint32_t i, uint32_t size) {
    std::vector<uint8_t> bytes;
    uint32_t state = i * 2654435761u + 1;
    while (bytes.size() < size) {
        state = state * 1103515245u + 12345u;
        const std::string line = "line " + std::to_string(state >> 20) + " of entry " +
                                 std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
        switch (i % 4) {
            case 0:
            case 1:
                bytes.insert(bytes.end(), line.begin(), line.end());
                break;
            case 2:
                bytes.insert(bytes.end(), 1 + (state >> 28), static_cast<uint8_t>(state >> 8));
                break;
            default:
                bytes.push_back(static_cast<uint8_t>(state >> 16));
                break;
        }
    }
    bytes.resize(size);
    return bytes;
}

uint64_t Digest(uint64_t digest, const std::vector<uint8_t>& bytes) {
    for (const uint8_t b : bytes) digest = (digest ^ b) * 1099511628211ull;
    return digest;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zeb;
    const long count = argc > 1 ? std::atol(argv[1]) : 20000;
    const long largest = argc > 2 ? std::atol(argv[2]) : 100;
    const long rounds = argc > 3 ? std::atol(argv[3]) : 5;
    if (count <= 0 || largest <= 0 || largest > 1000000 || rounds <= 0) {
        std::fprintf(stderr, "usage: entry_bench [COUNT [LARGEST [ROUNDS]]]\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> entries;
    size_t total = 0;
    for (long i = 0; i < count; ++i) {
        entries.push_back(
            EntryOf(static_cast<uint32_t>(i), 1 + static_cast<uint32_t>(i % largest)));
        total += entries.back().size();
    }
    std::printf("%ld entries of 1 to %ld bytes (%zu bytes), best of %ld rounds\n\n", count, largest,
                total, rounds);
    std::printf("| method | per entry | packed | digest |\n|---|---|---|---|\n");
    static const char* const names[] = {"Super Fast", "Fast", "LessMem", "Normal", "Max"};
    for (int m = 0; m <= 4; ++m) {
        CodecMemory memory;
        BlockPool pool(1u << 20);
        if (CodecMemorySetup(memory, static_cast<Method>(m), true, pool) != SetupResult::Ready)
            return 1;
        double best = 1e30;
        size_t packed = 0;
        uint64_t digest = 0;
        PackedEntry entry;  // one block buffer for all, as the driver keeps it
        for (long r = 0; r < rounds; ++r) {
            const auto start = std::chrono::steady_clock::now();
            for (const auto& e : entries) PackData(memory, e, entry);
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        // The bytes, outside the timed rounds.
        digest = 14695981039346656037ull;
        for (const auto& e : entries) {
            PackData(memory, e, entry);
            packed += entry.blocks.size();
            digest = Digest(digest, entry.blocks);
        }
        std::printf("| %s | %.2f us | %zu | %016llx |\n", names[m],
                    best * 1e6 / static_cast<double>(count), packed,
                    static_cast<unsigned long long>(digest));
    }
    return 0;
}
