// ultra_match_finder.cpp — the binary trees and pair heads of Ultra's match finder.
#include "codec/ultra_match_finder.h"

#include <algorithm>

#include "codec/match_finder.h"

namespace zeb {

namespace {

// Finds earlier occurrences of the bytes at a position and enters that position in the same pass.
// Reset comes first for each block; Advance then makes p the root of its hash's tree and splits
// the old tree into smaller and greater strings beneath it, reporting longer matches on the way
// down.
uint32_t Hash3(const uint8_t* p) {
    const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    return (v * 0x9E3779B1u) >> (32 - kUltraHashBits);
}

}  // namespace

UltraMatchFinder::UltraMatchFinder()
    : heads_(1u << kUltraHashBits), pairs_(1u << 16), children_(2 * kHistorySize) {}

void UltraMatchFinder::Reset(const uint8_t* history, uint32_t end) {
    history_ = history;
    end_ = end;
    // children_ needs no clearing: nodes are reached only from a head, and Advance sets both links
    // of each position it enters.
    std::fill(heads_.begin(), heads_.end(), kUltraNoPosition);
    std::fill(pairs_.begin(), pairs_.end(), kUltraNoPosition);
}

uint32_t UltraMatchFinder::Advance(uint32_t p, UltraMatch* out) {
    const uint8_t* const h = history_;
    const uint32_t rest = end_ - p;
    uint32_t count = 0;
    if (rest >= 2) {
        uint32_t& pair = pairs_[h[p] | (uint32_t{h[p + 1]} << 8)];
        // The older position has to be read before p replaces it.
        if (out != nullptr && pair != kUltraNoPosition)
            out[count++] = {2, static_cast<uint16_t>(p - pair)};
        pair = p;
    }
    uint32_t* lesser = &children_[2 * p];
    uint32_t* greater = &children_[2 * p + 1];
    if (rest < 3) {
        *lesser = *greater = kUltraNoPosition;
        return count;
    }
    const uint32_t maxLength = std::min(niceLength, rest);
    uint32_t& head = heads_[Hash3(h + p)];
    uint32_t node = head;
    head = p;
    uint32_t best = 2, lesserLength = 0, greaterLength = 0, length = 0;
    for (uint32_t left = depth; node != kUltraNoPosition; --left) {
        const uint8_t* const q = h + node;
        if (q[length] == h[p + length]) {
            length += 1 + EqualBytes(q + length + 1, h + p + length + 1, maxLength - length - 1);
            if (out != nullptr && length > best) {
                best = length;
                out[count++] = {static_cast<uint16_t>(length), static_cast<uint16_t>(p - node)};
            }
            if (length >= maxLength) {
                // p takes node's place: the strings agree as far as the tree looks.
                *lesser = children_[2 * node];
                *greater = children_[2 * node + 1];
                return count;
            }
        }
        if (q[length] < h[p + length]) {
            *lesser = node;
            // node and its smaller subtree stay below p; only its greater side still needs
            // splitting.
            lesser = &children_[2 * node + 1];
            node = *lesser;
            lesserLength = length;
        } else {
            *greater = node;
            greater = &children_[2 * node];
            node = *greater;
            greaterLength = length;
        }
        // What remains lies between both bounds and shares their common prefix: 5 bytes and 3
        // bytes let the comparison start at 3.
        length = std::min(lesserLength, greaterLength);
        // Stopping here drops the unvisited rest, since the two open links are then closed.
        if (left == 1) break;
    }
    *lesser = *greater = kUltraNoPosition;
    return count;
}

}  // namespace zeb
