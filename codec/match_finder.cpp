// match_finder.cpp — head preparation per block; the searches are inline in the header.
#include "codec/match_finder.h"

namespace zeb {

MatchFinder MakeMatchFinder(const CodecMemory& memory) {
    MatchFinder f;
    f.history = memory.history;
    f.heads = memory.heads;
    f.linksA = reinterpret_cast<uint16_t*>(memory.planeA);
    f.linksB = reinterpret_cast<uint16_t*>(memory.planeB);
    return f;
}

void PrepareSingleProbeHeads(uint16_t* heads, bool firstBlock) {
    if (firstBlock) {
        for (uint32_t i = 0; i < kHeadCount; ++i) heads[i] = kEmptyMark;
        return;
    }
    // The history has just moved its upper half down by 32003.
    // Without a branch, so that the loop runs over whole vectors: an empty head (64006) is
    // above every position and stays empty.
    for (uint32_t i = 0; i < kHeadCount; ++i) {
        const uint16_t head = heads[i];
        const bool kept = head > kChunkStart && head < kEmptyMark;
        heads[i] = kept ? static_cast<uint16_t>(head - kChunkStart) : kEmptyMark;
    }
}

void PrepareChainHeads(MatchFinder& finder, bool firstBlock) {
    for (uint32_t i = 0; i < kHeadCount; ++i) finder.heads[i] = kEmptyMark;
    // The first block's zero history is never entered; later blocks rebuild the chains over
    // the previous block's bytes.
    finder.insertMark = firstBlock ? kChunkStart : 0;
}

namespace {

// Positions 32003 and above move down by 32003; anything below them was entered by the
// previous block's own rebuild and is no position of the new chains.
uint16_t MovedDown(uint16_t p) {
    return p >= kChunkStart && p < kEmptyMark ? static_cast<uint16_t>(p - kChunkStart) : kEmptyMark;
}

// Separate source and target, so that the loop runs over whole vectors.
void MoveLinksDown(uint16_t* __restrict to, const uint16_t* __restrict from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) to[i] = MovedDown(from[i]);
}

}  // namespace

void CarryChainHeads(MatchFinder& finder) {
    for (uint32_t i = 0; i < kHeadCount; ++i) finder.heads[i] = MovedDown(finder.heads[i]);
    const uint32_t mark = finder.insertMark > kChunkStart ? finder.insertMark - kChunkStart : 0;
    // The new links all lie in plane A; the old ones from 32016 on in plane B. All 32003 are
    // moved, a fixed count the compiler turns into whole vectors: those from the mark on are
    // written again when their positions are entered, before any chain reaches them.
    constexpr uint32_t kFromA = kLinksPerPlane - kChunkStart;
    uint16_t* const linksA = finder.linksA;
    const uint16_t* const linksB = finder.linksB;
    for (uint32_t p = 0; p < kFromA; ++p) linksA[p] = MovedDown(linksA[p + kChunkStart]);
    MoveLinksDown(linksA + kFromA, linksB, kChunkStart - kFromA);
    finder.insertMark = mark;
}

}  // namespace zeb
