// ultra.cpp — Ultra's block procedure: matches of every position, minimum-cost parses with
// costs from the block's own codes, the smallest parse written.
#include "codec/ultra.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codec/code_emission.h"
#include "codec/ultra_match_finder.h"

namespace zeb {

namespace {

constexpr uint32_t kCostScale = 16;                // costs in sixteenths of a bit
constexpr uint32_t kMatchSlots = kChunkSize * 12;  // matches of one block, all positions
constexpr uint32_t kParses = 8;                    // at most, after the first
constexpr uint32_t kInfinite = 0xFFFFFFFF;

// One step of a parse: a literal (length 1) or a match.
struct Step {
    uint16_t length = 1;
    uint16_t distance = 0;
};

struct BlockCodes {
    LiteralCodes literals;
    DistanceCodes distances;
};

}  // namespace

struct UltraWorkspace {
    UltraMatchFinder finder;
    std::vector<uint32_t> matchStart = std::vector<uint32_t>(kChunkSize + 1);
    std::vector<UltraMatch> matches = std::vector<UltraMatch>(kMatchSlots);
    std::vector<uint32_t> cost = std::vector<uint32_t>(kChunkSize + 1);
    std::vector<Step> reachedBy = std::vector<Step>(kChunkSize + 1);
    std::vector<uint32_t> lengthCost = std::vector<uint32_t>(kChunkSize + 1);
    std::array<uint32_t, 256> literalCost{};
    std::array<uint32_t, kDistanceSymbols> distanceCost{};
    std::vector<Step> steps, best;
};

UltraWorkspace* NewUltraWorkspace() {
    auto* w = new UltraWorkspace;
    w->steps.reserve(kChunkSize);
    w->best.reserve(kChunkSize);
    return w;
}

namespace {

// The matches of every block position; inside a match that reaches the nice length only the
// trees are fed.
void FindMatches(UltraWorkspace& ws, const MatchFinder& f) {
    const uint8_t* const h = f.history;
    const uint32_t end = f.end;
    UltraMatchFinder& finder = ws.finder;
    finder.Reset(h, end);
    // Behind an entry's first block lies only zeros: the nearest of them serve every match.
    const uint32_t from = f.insertMark >= kChunkStart ? kChunkStart - (finder.niceLength + 2) : 0;
    for (uint32_t p = from; p < kChunkStart; ++p) finder.Advance(p, nullptr);
    uint32_t used = 0, skipTo = kChunkStart;
    for (uint32_t p = kChunkStart; p < end; ++p) {
        ws.matchStart[p - kChunkStart] = used;
        if (p < skipTo || used + finder.depth + 2 > kMatchSlots) {
            finder.Advance(p, nullptr);
            continue;
        }
        const uint32_t count = finder.Advance(p, ws.matches.data() + used);
        if (count != 0) {
            UltraMatch& longest = ws.matches[used + count - 1];
            if (longest.length >= finder.niceLength) {
                const uint32_t q = p - longest.distance, at = longest.length;
                const uint32_t length = at + EqualBytes(h + q + at, h + p + at, end - p - at);
                longest.length = static_cast<uint16_t>(length);
                skipTo = p + length;
            }
        }
        used += count;
    }
    ws.matchStart[end - kChunkStart] = used;
}

uint32_t CostOf(uint8_t length, uint32_t unused) {
    return (length != 0 ? length : unused) * kCostScale;
}

uint32_t LongestOf(const uint8_t* lengths, uint32_t count) {
    uint32_t longest = 0;
    for (uint32_t i = 0; i < count; ++i) longest = std::max<uint32_t>(longest, lengths[i]);
    return longest;
}

// Costs of the next parse from a code: a symbol the code leaves out costs one bit more than
// the longest code of its table.
void SetCosts(UltraWorkspace& ws, const LiteralCodes& lt, const DistanceCodes& dt, uint32_t n) {
    const uint32_t literalUnused = std::max(LongestOf(lt.lengths.data(), 256), 8u) + 1;
    const uint32_t lengthUnused =
        std::max(LongestOf(lt.lengths.data() + kFirstLengthSymbol, kClassCount), 6u) + 1;
    const uint32_t distanceUnused =
        std::max(LongestOf(dt.lengths.data(), kDistanceSymbols), 5u) + 1;
    for (uint32_t c = 0; c < 256; ++c) ws.literalCost[c] = CostOf(lt.lengths[c], literalUnused);
    for (uint32_t j = 0; j < kDistanceSymbols; ++j)
        ws.distanceCost[j] =
            CostOf(dt.lengths[j], distanceUnused) + kDistanceClasses[j].extraBits * kCostScale;
    for (uint32_t length = 2; length <= n; ++length) {
        const uint32_t k = LengthClassByWidth(length - 2);
        ws.lengthCost[length] = CostOf(lt.lengths[kFirstLengthSymbol + k], lengthUnused) +
                                kLengthClasses[k].extraBits * kCostScale;
    }
}

// The cheapest way through the block under the current costs, into ws.steps.
void Parse(UltraWorkspace& ws, const uint8_t* block, uint32_t n) {
    uint32_t* const cost = ws.cost.data();
    Step* const reachedBy = ws.reachedBy.data();
    std::fill(cost, cost + n + 1, kInfinite);
    cost[0] = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t here = cost[i];
        const uint32_t literal = here + ws.literalCost[block[i]];
        if (literal < cost[i + 1]) {
            cost[i + 1] = literal;
            reachedBy[i + 1] = {1, 0};
        }
        uint32_t shorter = 1;
        for (uint32_t m = ws.matchStart[i]; m < ws.matchStart[i + 1]; ++m) {
            const UltraMatch match = ws.matches[m];
            const uint32_t base = here + ws.distanceCost[DistanceClassByWidth(match.distance - 1u)];
            for (uint32_t length = shorter + 1; length <= match.length; ++length) {
                const uint32_t total = base + ws.lengthCost[length];
                if (total < cost[i + length]) {
                    cost[i + length] = total;
                    reachedBy[i + length] = {static_cast<uint16_t>(length), match.distance};
                }
            }
            shorter = match.length;
        }
    }
    ws.steps.clear();
    for (uint32_t i = n; i > 0; i -= reachedBy[i].length) ws.steps.push_back(reachedBy[i]);
    std::reverse(ws.steps.begin(), ws.steps.end());
}

void CountSymbols(const std::vector<Step>& steps, const uint8_t* block, uint16_t* literalCounts,
                  uint16_t* distanceCounts) {
    std::fill(literalCounts, literalCounts + kLiteralCodeSlots, uint16_t{0});
    std::fill(distanceCounts, distanceCounts + kDistanceSymbols, uint16_t{0});
    uint32_t i = 0;
    for (const Step s : steps) {
        if (s.length == 1) {
            ++literalCounts[block[i]];
        } else {
            ++literalCounts[kFirstLengthSymbol + LengthClassByWidth(s.length - 2u)];
            ++distanceCounts[DistanceClassByWidth(s.distance - 1u)];
        }
        i += s.length;
    }
}

// Halves the counts of a table (a used symbol keeps at least 1), which shortens its longest
// codes and lengthens its shortest ones.
void Flatten(uint16_t* counts, uint32_t symbols) {
    for (uint32_t s = 0; s < symbols; ++s)
        if (counts[s] != 0) counts[s] = static_cast<uint16_t>((counts[s] + 1) / 2);
}

// The Huffman code of the counts, flattened until each of its three tables can be sent.
void BuildCodes(const std::vector<Step>& steps, const uint8_t* block, BlockCodes& codes) {
    uint16_t literalCounts[kLiteralCodeSlots];
    uint16_t distanceCounts[kDistanceSymbols];
    CountSymbols(steps, block, literalCounts, distanceCounts);
    uint8_t* const lengths = codes.literals.lengths.data();
    for (;;) {
        HuffmanLengths(literalCounts, kLiteralCodeSlots, LeafOrder::Ascending, lengths);
        if (TableSendable(lengths, 256) && TableSendable(lengths + kFirstLengthSymbol, kClassCount))
            break;
        Flatten(literalCounts, kLiteralCodeSlots);
    }
    for (;;) {
        HuffmanLengths(distanceCounts, kDistanceSymbols, LeafOrder::Descending,
                       codes.distances.lengths.data());
        if (TableSendable(codes.distances.lengths.data(), kDistanceSymbols)) break;
        Flatten(distanceCounts, kDistanceSymbols);
    }
}

// Bits of the table header and the symbols of steps under codes; fills in the codes.
uint32_t BlockBits(const std::vector<Step>& steps, const uint8_t* block, BlockCodes& codes) {
    std::array<uint8_t, 2048> scratch;
    BitWriter header(scratch.data());
    WriteCodeTables(header, codes.literals, codes.distances);
    uint32_t bits =
        static_cast<uint32_t>(header.next - header.base - kPayloadStart) * 8 + header.count;
    const uint8_t* const lengths = codes.literals.lengths.data();
    uint32_t i = 0;
    for (const Step s : steps) {
        if (s.length == 1) {
            bits += lengths[block[i]];
        } else {
            const uint32_t k = LengthClassByWidth(s.length - 2u);
            const uint32_t j = DistanceClassByWidth(s.distance - 1u);
            bits += lengths[kFirstLengthSymbol + k] + kLengthClasses[k].extraBits +
                    codes.distances.lengths[j] + kDistanceClasses[j].extraBits;
        }
        i += s.length;
    }
    return bits;
}

}  // namespace

uint32_t UltraBlock(UltraWorkspace& ws, const MatchFinder& f, uint8_t* output) {
    const uint8_t* const block = f.history + kChunkStart;
    const uint32_t n = f.end - kChunkStart;
    FindMatches(ws, f);

    // The first parse prices symbols by the fixed code; each later one by the code of the
    // parse before it, as long as the block shrinks.
    SetCosts(ws, kFixedLiteralCodeTable, kFixedDistanceCodeTable, n);
    BlockCodes codes, bestCodes;
    uint32_t bestBits = kInfinite;
    for (uint32_t round = 0; round <= kParses; ++round) {
        Parse(ws, block, n);
        BuildCodes(ws.steps, block, codes);
        const uint32_t bits = BlockBits(ws.steps, block, codes);
        if (bits >= bestBits) break;
        bestBits = bits;
        bestCodes = codes;
        std::swap(ws.best, ws.steps);
        SetCosts(ws, codes.literals, codes.distances, n);
    }
    if (kPayloadStart + bestBits / 8 >= n) return kGivenUpOffset;

    BitWriter out(output);
    WriteCodeTables(out, bestCodes.literals, bestCodes.distances);
    const LiteralCodes& lt = bestCodes.literals;
    const DistanceCodes& dt = bestCodes.distances;
    uint32_t i = 0;
    for (const Step s : ws.best) {
        if (s.length == 1) {
            WriteLiteral(out, lt, block[i]);
        } else {
            const uint32_t v = s.length - 2u, w = s.distance - 1u;
            WriteMatch(out, lt, dt, v, LengthClassByWidth(v), w, DistanceClassByWidth(w));
        }
        i += s.length;
    }
    return out.Finish();
}

}  // namespace zeb
