// pack.cpp — the text chunk reader, the checksum, and packing from memory.
#include "codec/pack.h"

namespace zeb {

// Packs an input held in memory into the blocks of one entry. PackData wraps the input in a source
// and the entry's buffer in a sink, and PackBlocks runs the loop between them, calling the other
// functions as it goes. The history is zeroed before the first chunk is placed, and the part
// behind the first block before a second one moves it down. Heads are emptied only after a short
// single block, so the next entry can start on them.
Chunk PlaceTextChunk(const uint8_t* staging, uint32_t rawSize, MatchFinder& finder) {
    uint64_t any = 0;
    uint32_t i = 0;
    for (; i + 8 <= rawSize; i += 8) {
        uint64_t word;
        std::memcpy(&word, staging + i, 8);
        any |= word;
    }
    for (; i < rawSize; ++i) any |= staging[i];
    finder.twoByteReach = (any & 0x8080808080808080ull) != 0 ? kTwoByteReach : 0;

    // Copies up to and including each CR, then drops its LF.
    uint8_t* const to = finder.history + kChunkStart;
    uint32_t copied = 0;
    // For the bytes a, CR, LF, b the first pass copies two and resumes at b, so copied ends at 3
    // while rawSize stays 4.
    for (i = 0; i < rawSize;) {
        const auto* cr = static_cast<const uint8_t*>(std::memchr(staging + i, 13, rawSize - i));
        const uint32_t stop = cr == nullptr ? rawSize : static_cast<uint32_t>(cr - staging) + 1;
        std::memcpy(to + copied, staging + i, stop - i);
        copied += stop - i;
        if (cr == nullptr) break;
        if (stop == rawSize || staging[stop] != 10) {
            // A CR without its LF (the last byte counts as without): the chunk stays plain.
            std::memcpy(to, staging, rawSize);
            finder.end = kChunkStart + rawSize;
            return {rawSize, false};
        }
        i = stop + 1;
    }
    finder.end = kChunkStart + copied;
    return {rawSize, true};
}

void ZeroEntryHistory(Method method, uint8_t* history) {
    if (method == Method::Ultra)
        std::memset(history, 0, kHistorySize);
    else
        std::memset(history + kChunkStart - kReadBelowChunk, 0, kReadBelowChunk);
}

void ZeroBehindFirstBlock(uint8_t* history, uint32_t written) {
    // PackBlocks passes kHistorySize once nothing is left to clear, which makes the call do
    // nothing.
    if (written < kHistorySize) std::memset(history + written, 0, kHistorySize - written);
}

void EmptyEnteredHeads(const MatchFinder& finder) {
    for (uint32_t p = kChunkStart - 3; p < finder.end; ++p)
        finder.heads[HashAt(finder.history, p)] = kEmptyMark;
}

namespace {

struct MemorySink {
    std::vector<uint8_t>& blocks;
    bool WriteBlock(const uint8_t* block, uint32_t size) {
        blocks.insert(blocks.end(), block, block + size);
        return true;
    }
    bool BlockDone(uint32_t) { return true; }
};

}  // namespace

PackedEntry PackData(CodecMemory& memory, std::span<const uint8_t> input) {
    PackedEntry entry;
    PackData(memory, input, entry);
    return entry;
}

void PackData(CodecMemory& memory, std::span<const uint8_t> input, PackedEntry& entry) {
    entry.flags = memory.superFastMark ? kFixedTablesFlag : 0;
    // The checksum is carried on from the value it finds, so a reused entry has to start from zero
    // again.
    entry.checkValue = {};
    entry.blocks.clear();
    // Every block is at most its chunk and a block header.
    const size_t chunks = (input.size() + kChunkSize - 1) / kChunkSize;
    // The chunk count is rounded up: 32001 bytes make two chunks and get room for two headers.
    entry.blocks.reserve(input.size() + chunks * kBlockHeaderSize);
    MemorySource source{input};
    MemorySink sink{entry.blocks};
    // This sink never stops the loop, so the result tells nothing.
    PackBlocks(memory, source, sink, entry.checkValue);
}

}  // namespace zeb
