// code_emission.cpp — Huffman code lengths, canonical codes, the table header, fixed tables.
#include "codec/code_emission.h"

namespace zeb {

namespace {

// A tree with n used leaves gains n - 1 inner nodes, so twice the largest alphabet holds the
// leaves and every merge.
constexpr uint32_t kMaxNodes = 2 * kLiteralCodeSlots;

// Keeps list sorted by rising weight. The scan stops at the first equal weight, so a new node goes
// before its equals: weight 3 put into 1, 3, 3 lands at index 1. This tie rule decides which nodes
// merge first, and so the lengths.
void InsertNode(uint16_t* list, uint32_t& size, const uint32_t* weight, uint16_t node) {
    uint32_t i = 0;
    while (i < size && weight[list[i]] < weight[node]) ++i;
    std::memmove(list + i + 1, list + i, (size - i) * sizeof(uint16_t));
    list[i] = node;
    ++size;
}

// Smallest and largest used length among lengths[0 .. count - 1]; count 0 when none is used.
struct LengthRange {
    uint32_t smallest = 0, largest = 0;
};
// With no used length the result stays {255, 0}; MakeSentTable returns before the call in that
// case.
LengthRange RangeOf(const uint8_t* lengths, uint32_t count) {
    LengthRange r{255, 0};
    for (uint32_t i = 0; i < count; ++i) {
        if (lengths[i] == 0) continue;
        if (lengths[i] < r.smallest) r.smallest = lengths[i];
        if (lengths[i] > r.largest) r.largest = lengths[i];
    }
    return r;
}

// Count: one past the highest used symbol of lengths[0 .. symbols - 1], or 0.
uint32_t UsedCount(const uint8_t* lengths, uint32_t symbols) {
    uint32_t count = symbols;
    while (count > 0 && lengths[count - 1] == 0) --count;
    return count;
}

// Borrows the caller's lengths, which must outlive it.
struct SentTable {
    const uint8_t* lengths;
    uint32_t count;  // symbols sent
    uint32_t base;   // smallest used length - 1
};

// Only ever clears sendable, so one flag can gather the verdict on several tables. An empty table
// leaves it alone.
SentTable MakeSentTable(const uint8_t* lengths, uint32_t symbols, bool& sendable) {
    SentTable t{lengths, UsedCount(lengths, symbols), 0};
    if (t.count == 0) return t;
    const LengthRange r = RangeOf(lengths, t.count);
    if (r.largest > kLongestSentCode || r.largest - r.smallest > kMaxLengthSpread) sendable = false;
    // Lengths 5 and 7 give base 4 and are sent as 1 and 3, which keeps 0 free for unused symbols.
    t.base = r.smallest - 1;
    return t;
}

uint32_t CodeLengthSymbol(const SentTable& t, uint32_t i) {
    return t.lengths[i] == 0 ? 0 : t.lengths[i] - t.base;
}

}  // namespace

// Needs symbols <= kLiteralCodeSlots. Counts 1, 1, 2 give lengths 2, 2, 1. Lengths are not capped
// here; MakeSentTable detects those that cannot be sent.
void HuffmanLengths(const uint16_t* counts, uint32_t symbols, LeafOrder order, uint8_t* lengths) {
    uint32_t weight[kMaxNodes];
    int32_t parent[kMaxNodes];
    uint16_t list[kMaxNodes];
    uint32_t size = 0, used = 0;
    for (uint32_t s = 0; s < symbols; ++s) lengths[s] = 0;
    for (uint32_t i = 0; i < symbols; ++i) {
        // Among equal counts the leaf inserted last stands first and merges first, so the order
        // picks which symbol that is.
        const uint32_t s = order == LeafOrder::Ascending ? i : symbols - 1 - i;
        weight[s] = counts[s];
        parent[s] = -1;
        if (counts[s] == 0) continue;
        InsertNode(list, size, weight, static_cast<uint16_t>(s));
        ++used;
    }
    if (used == 0) return;
    // A lone leaf would be the root at depth 0, which reads as unused, so it gets one bit.
    if (used == 1) {
        lengths[list[0]] = 1;
        return;
    }
    // Inner nodes are numbered after all symbols, so n < symbols tells a leaf.
    uint32_t nodes = symbols;
    while (size >= 2) {
        const uint16_t a = list[0], b = list[1];
        size -= 2;
        std::memmove(list, list + 2, size * sizeof(uint16_t));
        weight[nodes] = weight[a] + weight[b];
        parent[nodes] = -1;
        parent[a] = parent[b] = static_cast<int32_t>(nodes);
        InsertNode(list, size, weight, static_cast<uint16_t>(nodes));
        ++nodes;
    }
    // Parents are made after their children: walk from the root down.
    uint32_t depth[kMaxNodes];
    for (uint32_t n = nodes; n-- > 0;) {
        depth[n] = parent[n] < 0 ? 0 : depth[parent[n]] + 1;
        if (n < symbols && counts[n] != 0) lengths[n] = static_cast<uint8_t>(depth[n]);
    }
}

// On false the lengths are already filled in, but no bits are written.
bool WriteTableHeader(BitWriter& writer, const uint16_t* literalCounts,
                      const uint16_t* distanceCounts, LiteralCodes& literals,
                      DistanceCodes& distances) {
    HuffmanLengths(literalCounts, kLiteralCodeSlots, LeafOrder::Ascending, literals.lengths.data());
    HuffmanLengths(distanceCounts, kDistanceSymbols, LeafOrder::Descending,
                   distances.lengths.data());
    return WriteCodeTables(writer, literals, distances);
}

bool TableSendable(const uint8_t* lengths, uint32_t symbols) {
    bool sendable = true;
    MakeSentTable(lengths, symbols, sendable);
    return sendable;
}

// Works from the lengths alone and overwrites the codes. Refusal comes before either is touched,
// so the caller can still write something else.
bool WriteCodeTables(BitWriter& writer, LiteralCodes& literals, DistanceCodes& distances) {
    bool sendable = true;
    const SentTable distanceTable =
        MakeSentTable(distances.lengths.data(), kDistanceSymbols, sendable);
    // The literal lengths travel as two tables with a base each, yet CanonicalCodes numbers the
    // whole array as one code.
    const SentTable lengthTable =
        MakeSentTable(literals.lengths.data() + kFirstLengthSymbol, kClassCount, sendable);
    const SentTable literalTable = MakeSentTable(literals.lengths.data(), 256, sendable);
    if (!sendable) return false;
    CanonicalCodes(literals.lengths, literals.codes);
    CanonicalCodes(distances.lengths, distances.codes);

    // The sending order; countWidth below must list its widths in the same order.
    const SentTable* const order[3] = {&distanceTable, &lengthTable, &literalTable};
    uint16_t counts[kCodeLengthSymbols] = {};
    for (const SentTable* t : order)
        for (uint32_t i = 0; i < t->count; ++i) ++counts[CodeLengthSymbol(*t, i)];
    EncodeTable<kCodeLengthSymbols> cl;
    HuffmanLengths(counts, kCodeLengthSymbols, LeafOrder::Descending, cl.lengths.data());
    CanonicalCodes(cl.lengths, cl.codes);

    // The highest used symbol is sent, not the count: 4 means five lengths follow. At least one
    // table must be non-empty.
    const uint32_t n = UsedCount(cl.lengths.data(), kCodeLengthSymbols) - 1;
    writer.Put(n, kCodeLengthCountBits);
    for (uint32_t s = 0; s <= n; ++s) writer.Put(cl.lengths[s], kCodeLengthBits);
    const uint32_t countWidth[3] = {kDistanceCountBits, kLengthClassCountBits, kLiteralCountBits};
    for (uint32_t k = 0; k < 3; ++k) {
        const SentTable& t = *order[k];
        writer.Put(t.count, countWidth[k]);
        // A zero count ends the table: neither base nor lengths follow.
        if (t.count == 0) continue;
        writer.Put(t.base, kTableBaseBits);
        for (uint32_t i = 0; i < t.count; ++i) {
            const uint32_t symbol = CodeLengthSymbol(t, i);
            writer.Put(cl.codes[symbol], cl.lengths[symbol]);
        }
    }
    return true;
}

}  // namespace zeb
