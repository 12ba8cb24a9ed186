// pack.cpp — the text chunk reader, the checksum, and packing from memory.
#include "codec/pack.h"

namespace zeb {

Chunk PlaceTextChunk(const uint8_t* staging, uint32_t rawSize, MatchFinder& finder) {
    uint8_t* const to = finder.history + kChunkStart;
    uint32_t copied = 0;
    bool plain = false;
    uint8_t highBits = 0;
    for (uint32_t i = 0; i < rawSize; ++i) highBits |= staging[i];
    finder.twoByteReach = (highBits & 0x80) != 0 ? kTwoByteReach : 0;
    for (uint32_t i = 0; i < rawSize; ++i) {
        const uint8_t c = staging[i];
        to[copied++] = c;
        if (c != 13) continue;
        if (i + 1 == rawSize || staging[i + 1] != 10) {
            plain = true;
            break;
        }
        ++i;  // the line feed stays out
    }
    if (plain) {
        std::memcpy(to, staging, rawSize);
        finder.end = kChunkStart + rawSize;
        return {rawSize, false};
    }
    finder.end = kChunkStart + copied;
    return {rawSize, true};
}

namespace {

struct MemorySource {
    std::span<const uint8_t> input;
    size_t position = 0;

    bool AtEnd() const { return position >= input.size(); }
    uint32_t Read(uint8_t* to, uint32_t max) {
        const size_t count = std::min<size_t>(max, input.size() - position);
        std::memcpy(to, input.data() + position, count);
        position += count;
        return static_cast<uint32_t>(count);
    }
    void ReadAgain(uint8_t* to, uint32_t count) {
        std::memcpy(to, input.data() + position - count, count);
    }
};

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
    entry.flags = memory.superFastMark ? kFixedTablesFlag : 0;
    MemorySource source{input};
    MemorySink sink{entry.blocks};
    PackBlocks(memory, source, sink, entry.checkValue);
    return entry;
}

}  // namespace zeb
