// methods.h — the block procedures and the head preparation of each method.
#pragma once

#include <cstdint>

#include "codec/codec_memory.h"
#include "codec/match_finder.h"

namespace zeb {

// Heads for the next block: Super Fast, Fast and LessMem clear them at an entry's first block
// and move them with the history later; Normal and Max clear them at every block; Ultra only
// notes whether the block is an entry's first (its trees are built inside the block).
void PrepareHeads(Method method, MatchFinder& finder, bool firstBlock);
// Heads for a later block packed right after the previous one with the same finder, whose
// bytes stayed in the history as they were searched: Normal and Max take its chains over
// (the state a rebuild gives), the other methods prepare as PrepareHeads does.
void CarryHeads(Method method, MatchFinder& finder);

// Compresses history[32003 .. finder.end - 1] into memory.output from offset 3 (the header
// bytes 0 to 2 are left to the caller). Returns the final bit writer offset o (the block then
// takes o + 1 bytes), or 32003 when the block was given up and must be stored.
uint32_t CompressBlock(Method method, MatchFinder& finder, const CodecMemory& memory);

// Class lookup tables of Super Fast and Fast: byte v of plane A is 2 x the length class of v
// (v < 32003), byte w of plane B 2 x the distance class of w (w < 64006).
void FillClassTables(uint8_t* planeA, uint8_t* planeB);

}  // namespace zeb
