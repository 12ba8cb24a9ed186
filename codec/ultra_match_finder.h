// ultra_match_finder.h — Ultra's match finder: a binary tree per three-byte hash over every
// position of the history buffer, so that a search sees every earlier occurrence in reach, and
// the nearest position of each two-byte pair.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/codec_memory.h"

namespace zeb {

// A match at a block position: length and distance, both below 65536 in a 64006-byte buffer.
struct UltraMatch {
    uint16_t length = 0;
    uint16_t distance = 0;
};

inline constexpr uint32_t kUltraNoPosition = 0xFFFFFFFF;
inline constexpr uint32_t kUltraHashBits = 16;

// Positions are entered in increasing order; each tree holds the earlier positions of its hash
// ordered by the bytes that start there, so a walk from the root meets every longer match
// before it is given up at the depth limit. Positions and lengths stay inside the history
// buffer: a match never reaches past the block end, its source lies before its start.
class UltraMatchFinder {
  public:
    UltraMatchFinder();

    // Starts a block: every tree empty. The buffer holds the block at 32003 .. end - 1.
    void Reset(const uint8_t* history, uint32_t end);
    // Enters p. With out set, also writes the matches at p, shortest first, each longer than
    // the one before and no longer than niceLength (a longer match stops at niceLength);
    // returns how many. Distances are the smallest found for their length.
    uint32_t Advance(uint32_t p, UltraMatch* out);

    uint32_t niceLength = 258;
    uint32_t depth = 64;

  private:
    const uint8_t* history_ = nullptr;
    uint32_t end_ = 0;
    std::vector<uint32_t> heads_;     // tree roots by three-byte hash
    std::vector<uint32_t> pairs_;     // newest position of each two-byte pair
    std::vector<uint32_t> children_;  // 2 p: smaller strings, 2 p + 1: greater ones
};

}  // namespace zeb
