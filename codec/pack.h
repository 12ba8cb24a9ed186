// pack.h — the chunk and block loop that turns a file's bytes into blocks, shared by the entry
// driver (file source, archive sink) and by PackData (memory source and sink).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "codec/codec_memory.h"
#include "codec/match_finder.h"
#include "codec/methods.h"
#include "codec/stream_format.h"

namespace zeb {

struct PackedEntry {
    std::vector<uint8_t> blocks;
    uint8_t flags = 0;                    // entry flags: bit 3 for Super Fast
    std::array<uint8_t, 4> checkValue{};  // without password
};

// Packs a whole input as one entry with the memory's method (memory set up for packing).
PackedEntry PackData(CodecMemory& memory, std::span<const uint8_t> input);
// The same into entry, whose block buffer is reused: room for the largest entry the input can
// give is reserved once, so the blocks are appended without a reallocation.
void PackData(CodecMemory& memory, std::span<const uint8_t> input, PackedEntry& entry);

// What a chunk reader leaves: the raw size read, whether it was reduced as text.
struct Chunk {
    uint32_t rawSize = 0;
    bool text = false;
};

// Text reader's second half: copies staging[0 .. rawSize - 1] to history 32003 on, dropping
// each line feed after a carriage return; a carriage return without a line feed after it (the
// last byte counts as without) makes the chunk plain and it is copied unchanged. Sets the
// block end and the two-byte reach (126 when a raw byte has bit 7 set).
Chunk PlaceTextChunk(const uint8_t* staging, uint32_t rawSize, MatchFinder& finder);

inline bool ReducesText(Method method) {
    return method == Method::Normal || method == Method::Max || method == Method::Ultra;
}

// An entry's history starts as zeros. Of them the first block reads only the few below its
// chunk (the two-byte search's reach and what its loads take beside it, position 32000 on for
// the single probe) and the two behind its end; the rest is zeroed when a second block moves
// it down, and below 32003 that move overwrites everything. Ultra's history is zeroed whole.
inline constexpr uint32_t kReadBelowChunk = 256;
void ZeroEntryHistory(Method method, uint8_t* history);
// The zeros behind the first block's bytes (at 32003 .. written - 1), before the history moves.
void ZeroBehindFirstBlock(uint8_t* history, uint32_t written);

// A one-block entry of at most this many bytes empties the heads it entered when it is done,
// so that the next entry need not empty all 32768; a longer one leaves them for the next entry.
inline constexpr uint32_t kFewPositions = kChunkSize / 4;
// Sets the head of every position from 32000 to the block's end to the empty mark: every head
// a first block's positions entered, their bytes still as they were entered.
void EmptyEnteredHeads(const MatchFinder& finder);

// A PackBlocks source over bytes in memory.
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

// The block loop of one entry. Source: uint32_t Read(uint8_t* to, uint32_t max) (0 at the
// end), bool AtEnd(), void ReadAgain(uint8_t* to, uint32_t count) (the last count bytes once
// more). Sink: bool WriteBlock(const uint8_t* block, uint32_t size) and
// bool BlockDone(uint32_t rawSize); either returns false to stop (break). Returns false when
// the sink stopped the entry.
template <class Source, class Sink>
bool PackBlocks(CodecMemory& memory, Source& source, Sink& sink, CheckValue& checksum) {
    uint8_t* const history = memory.history;
    uint8_t* const output = memory.output;
    const Method method = memory.method;
    MatchFinder finder = MakeMatchFinder(memory);
    ZeroEntryHistory(method, history);
    uint32_t firstWritten = kHistorySize;  // one past the first block's bytes while they stand
    bool firstChunk = true;
    bool searchedBytesKept = false;  // the previous block's bytes stayed as it searched them
    while (!source.AtEnd()) {
        if (!firstChunk) {
            ZeroBehindFirstBlock(history, firstWritten);
            firstWritten = kHistorySize;
            HistoryStep(history);
        }
        Chunk chunk;
        if (ReducesText(method)) {
            // The output block buffer is free until the block procedure runs.
            uint8_t* const staging = output + 3;
            chunk.rawSize = source.Read(staging, kChunkSize);
            if (chunk.rawSize == 0) break;
            chunk = PlaceTextChunk(staging, chunk.rawSize, finder);
            UpdateCheckValue(checksum, {staging, chunk.rawSize});
        } else {
            chunk.rawSize = source.Read(history + kChunkStart, kChunkSize);
            if (chunk.rawSize == 0) break;
            finder.end = kChunkStart + chunk.rawSize;
            UpdateCheckValue(checksum, {history + kChunkStart, chunk.rawSize});
        }
        history[kChunkStart - 1] = 0;
        if (firstChunk && method != Method::Ultra) {
            history[finder.end] = 0;
            history[finder.end + 1] = 0;
        }
        if (searchedBytesKept)
            CarryHeads(method, finder);
        else if (firstChunk && memory.headsEmpty)
            finder.insertMark =
                kChunkStart;  // the heads are as a first block's preparation leaves them
        else
            PrepareHeads(method, finder, firstChunk);
        memory.headsEmpty = false;
        const uint32_t o = CompressBlock(method, finder, memory);
        const uint32_t n = finder.end - kChunkStart;
        if (firstChunk && method != Method::Ultra) {
            // Before a stored text chunk changes the bytes the heads were entered from.
            if (n <= kFewPositions && source.AtEnd()) {
                EmptyEnteredHeads(finder);
                memory.headsEmpty = true;
            }
            firstWritten = o >= n && chunk.text ? kChunkStart + chunk.rawSize : finder.end;
        }
        uint32_t size;
        if (o < n) {
            output[0] = static_cast<uint8_t>(kCompressedBlock + (chunk.text ? kTextBit : 0));
            output[1] = static_cast<uint8_t>(n);
            output[2] = static_cast<uint8_t>(n >> 8);
            size = o + 1;
        } else {
            output[0] = kStoredBlock;
            output[1] = static_cast<uint8_t>(chunk.rawSize);
            output[2] = static_cast<uint8_t>(chunk.rawSize >> 8);
            source.ReadAgain(output + 3, chunk.rawSize);
            size = chunk.rawSize + 3;
            // A stored text chunk goes back into the history raw, as the decoder will see it.
            if (chunk.text) std::memcpy(history + kChunkStart, output + 3, chunk.rawSize);
        }
        searchedBytesKept = !(o >= n && chunk.text);
        if (!sink.WriteBlock(output, size)) return false;
        if (!sink.BlockDone(chunk.rawSize)) return false;
        firstChunk = false;
    }
    return true;
}

}  // namespace zeb
