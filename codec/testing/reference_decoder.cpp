// reference_decoder.cpp — the plain twin of the decoder.
#include "codec/testing/reference_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zeb::testing {
namespace {

// Decodes a sequence of blocks into bytes and a check value, one bit and one byte at a time.
// ReferenceUnpack refills the input buffer, slides the history, then copies a stored block or
// hands a compressed one to DecodeCompressed, which builds its trees from the block's tables
// unless the fixed ones are in use. State carries input, history and trees from block to block.
// Damage comes back as false, -1 or 0 from the helpers and ends the loop with the damaged flag
// set.
constexpr uint16_t kEmpty = 0xFFFF;
// Entries below this are node numbers; 0x8041 is the leaf of symbol 65. kEmpty also lies above it,
// so a test for empty has to come before the test for a leaf.
constexpr uint16_t kLeaf = 0x8000;

// Two parallel arrays, as large as the worst incomplete code of 30-bit lengths needs.
struct Tree {
    std::vector<uint16_t> one = std::vector<uint16_t>(16384, kEmpty);
    std::vector<uint16_t> zero = std::vector<uint16_t>(16384, kEmpty);
};

// Codes by the sequential rule (ordered by length, then symbol; first 0; next =
// (previous + 1) << length difference), inserted symbol by symbol. False when a code runs
// into a leaf or lands on a taken entry.
bool BuildTree(Tree& tree, const uint16_t* lengths, uint32_t symbols) {
    std::vector<uint32_t> order;
    for (uint32_t s = 0; s < symbols; ++s)
        if (lengths[s] != 0) order.push_back(s);
    // Symbols were collected in ascending order, and the stable sort keeps that order within one
    // length. Lengths {2, 1, 2} order the symbols 1, 0, 2 and give them the codes 0, 10 and 11.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return lengths[a] < lengths[b]; });
    std::vector<uint64_t> code(symbols, 0);
    for (size_t i = 1; i < order.size(); ++i) {
        const uint64_t previous = code[order[i - 1]];
        const uint32_t shift = lengths[order[i]] - lengths[order[i - 1]];
        code[order[i]] = shift >= 40 ? ~uint64_t{0} : (previous + 1) << shift;
    }
    std::fill(tree.one.begin(), tree.one.end(), kEmpty);
    std::fill(tree.zero.begin(), tree.zero.end(), kEmpty);
    // Node 0 is the root. The array size caps node numbers at 16383, well below kLeaf, so a node
    // number is never taken for a leaf.
    uint32_t nextNode = 1;
    for (uint32_t s = 0; s < symbols; ++s) {
        const uint32_t n = lengths[s];
        if (n == 0) continue;
        uint32_t node = 0;
        for (uint32_t i = 0; i < n; ++i) {
            // The code goes out from its top bit: bit i of the walk is bit n-1-i of the code.
            const bool bit = (code[s] >> (n - 1 - i)) & 1;
            uint16_t& child = bit ? tree.one[node] : tree.zero[node];
            if (i + 1 == n) {
                if (child != kEmpty) return false;
                child = static_cast<uint16_t>(kLeaf + s);
            } else {
                if (child == kEmpty) {
                    if (nextNode >= tree.one.size()) return false;
                    child = static_cast<uint16_t>(nextNode++);
                }
                if (child >= kLeaf) return false;
                node = child;
            }
        }
        // The walk sees only the low n bits, so a code too large for its length may still find a
        // free entry. With lengths {2, 1, 1} symbol 0 gets code 4 and goes in first as 00 without
        // a collision; 4 >> 2 is 1, which exposes it.
        if ((code[s] >> n) != 0) return false;  // the code overflowed its length
    }
    // Incomplete codes pass, even one without symbols; decoding fails only if the bits lead to an
    // empty entry.
    return true;
}

struct Reader {
    const uint8_t* data;
    uint32_t held;
    // Bits start behind the flag byte and the two length bytes.
    uint32_t pos = 3;
    uint8_t mask = 1;
    uint32_t Bit() {
        uint32_t bit = 0;
        // Beyond the held bytes every bit reads as 0 while pos keeps counting, so the overrun
        // shows in the check at the end of DecodeCompressed.
        if (pos < held) bit = (data[pos] & mask) != 0;
        mask = static_cast<uint8_t>(mask << 1);
        if (mask == 0) {
            mask = 1;
            ++pos;
        }
        return bit;
    }
    // The first bit read is the lowest: bits 1, 0, 1, 1 give 13. With n = 0 nothing is consumed.
    uint32_t Number(uint32_t n) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i) v |= Bit() << i;
        return v;
    }
};

// Symbol number, or -1 at an empty entry.
int DecodeSymbol(const Tree& tree, Reader& r) {
    uint32_t node = 0;
    for (int steps = 0; steps < 64; ++steps) {
        const uint16_t entry = r.Bit() ? tree.one[node] : tree.zero[node];
        if (entry == kEmpty) return -1;
        if (entry >= kLeaf) return entry - kLeaf;
        node = entry;
    }
    return -1;
}

bool ReadTable(Reader& r, const Tree& codeLength, uint32_t countBits, uint16_t* lengths,
               uint32_t capacity) {
    const uint32_t count = r.Number(countBits);
    // An empty table has no base field, and the caller's zeroed lengths stay as they are.
    if (count == 0) return true;
    if (count > capacity) return false;
    const uint32_t base = r.Number(4);
    for (uint32_t i = 0; i < count; ++i) {
        const int v = DecodeSymbol(codeLength, r);
        if (v < 0) return false;
        // The base shifts used lengths only: with base 5, a 3 means length 8 and a 0 still means
        // unused. The largest result is 15 + 15 = 30.
        lengths[i] = static_cast<uint16_t>(v == 0 ? 0 : v + base);
    }
    return true;
}

struct State {
    std::vector<uint8_t> history = std::vector<uint8_t>(kHistoryBlock, 0);
    std::vector<uint8_t> input = std::vector<uint8_t>(kOutputBlock, 0);
    Tree literal, distance, codeLength;
    bool fixed = false;
};

// The next input offset, or 0 when the block is damaged.
uint32_t DecodeCompressed(State& st, uint32_t held, uint32_t length) {
    Reader r{st.input.data(), held};
    if (!st.fixed) {
        std::array<uint16_t, 16> cl{};
        std::array<uint16_t, 32> dist{};
        std::array<uint16_t, 512> lit{};
        const uint32_t n = r.Number(4);
        // The count is stored less one, so 1 to 16 lengths follow.
        for (uint32_t i = 0; i <= n; ++i) cl[i] = static_cast<uint16_t>(r.Number(4));
        if (!BuildTree(st.codeLength, cl.data(), 16)) return 0;
        if (!ReadTable(r, st.codeLength, 6, dist.data(), 32)) return 0;
        if (!ReadTable(r, st.codeLength, 6, lit.data() + 256, 256)) return 0;
        // This table has to be read last: its count can reach 511, and entries from 256 on then
        // replace length-symbol entries read just before.
        if (!ReadTable(r, st.codeLength, 9, lit.data(), 512)) return 0;
        if (!BuildTree(st.distance, dist.data(), 32)) return 0;
        if (!BuildTree(st.literal, lit.data(), 288)) return 0;
    }
    uint8_t* h = st.history.data();
    uint32_t out = kChunkStart;
    const uint32_t end = kChunkStart + length;
    while (out < end) {
        const int s = DecodeSymbol(st.literal, r);
        if (s < 0) return 0;
        if (s < 256) {
            h[out++] = static_cast<uint8_t>(s);
            continue;
        }
        const CodeClass lc = kLengthClasses[s - 256];
        const uint32_t len = lc.base + r.Number(lc.extraBits) + 2;
        const int j = DecodeSymbol(st.distance, r);
        if (j < 0) return 0;
        const CodeClass dc = kDistanceClasses[j];
        const uint32_t dist = dc.base + r.Number(dc.extraBits) + 1;
        // A source may reach back into the previous block's bytes but not before the buffer, and a
        // match may not run past the block's stated length.
        if (dist > out || len > end - out) return 0;
        if (dist == 1) {
            const uint8_t b = h[out - 1];
            for (uint32_t i = 0; i < len; ++i) h[out + i] = b;
        } else {
            // Ascending single-byte copies let a match read bytes it has just written: distance 2
            // and length 5 after "ab" append "ababa".
            for (uint32_t i = 0; i < len; ++i) h[out + i] = h[out - dist + i];
        }
        out += len;
    }
    // The byte at pos counts as used even if none of its bits were read: 16 payload bits leave pos
    // at 5, and the next block starts at 6. A valid result is at least 4, which leaves 0 free to
    // mean damage.
    if (r.pos + 1 > held) return 0;
    return r.pos + 1;
}

}  // namespace

ReferenceResult ReferenceUnpack(std::span<const uint8_t> blocks, uint32_t uncompressedSize,
                                bool fixedTables) {
    ReferenceResult result;
    State st;
    st.fixed = fixedTables;
    if (fixedTables) {
        std::array<uint16_t, 288> lit{};
        std::array<uint16_t, 32> dist{};
        // These are Deflate's fixed code lengths. They fill the code space exactly (152/256 +
        // 112/512 + 24/128 = 1), as do 32 distances of 5 bits, so neither build can fail.
        for (uint32_t s = 0; s < 288; ++s) lit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        dist.fill(5);
        BuildTree(st.literal, lit.data(), 288);
        BuildTree(st.distance, dist.data(), 32);
    }
    uint32_t offset = kMaxBlockBytes;  // the buffer counts as used up
    uint32_t held = kMaxBlockBytes;
    size_t source = 0;
    uint64_t done = 0;
    while (done < uncompressedSize) {
        // Refill as the driver does: move the unused bytes to the front, read behind them.
        const uint32_t keep = kMaxBlockBytes - offset;
        std::memmove(st.input.data(), st.input.data() + offset, keep);
        const size_t got = std::min<size_t>(offset, blocks.size() - source);
        std::copy_n(blocks.begin() + static_cast<ptrdiff_t>(source), got, st.input.begin() + keep);
        source += got;
        // A short read happens only at the end of the data, so the held bytes stay contiguous.
        held = held - offset + static_cast<uint32_t>(got);
        // Both block kinds check that their end lies within held, so subtracting offset cannot
        // wrap. Data that ends before the requested size is reached also stops here.
        if (held < 3) {
            result.damaged = true;
            break;
        }
        const uint8_t flags = st.input[0];
        const uint32_t length = st.input[1] | (st.input[2] << 8);
        if (length == 0 || length > 32000) {
            result.damaged = true;
            break;
        }
        uint8_t* h = st.history.data();
        // The shift is 32003 however short the last block was: a 100-byte block ends up at 0 to
        // 99, not directly before the new one.
        for (uint32_t i = 0; i < 32003; ++i) h[i] = h[i + 32003];
        h[32002] = 0;
        uint32_t next;
        if (flags == 0) {
            if (3 + length > held) {
                result.damaged = true;
                break;
            }
            for (uint32_t i = 0; i < length; ++i) h[32003 + i] = st.input[3 + i];
            next = 3 + length;
        } else {
            next = DecodeCompressed(st, held, length);
            if (next == 0) {
                result.damaged = true;
                break;
            }
        }
        std::vector<uint8_t> produced;
        for (uint32_t i = 0; i < length; ++i) {
            produced.push_back(h[32003 + i]);
            // The added LF goes only to the output. History keeps the bare CR, so distances count
            // bytes before this expansion.
            if (flags != 0 && (flags & 2) && h[32003 + i] == 13) produced.push_back(10);
        }
        // The index starts again with each block: the fifth byte of a block goes to slot 0, and so
        // does the first byte of the next block.
        for (size_t i = 0; i < produced.size(); ++i) result.checkValue[i % 4] ^= produced[i];
        result.bytes.insert(result.bytes.end(), produced.begin(), produced.end());
        done += produced.size();
        offset = next;
    }
    // Expansion or an overlong last block can overshoot the size; the bytes are still returned. A
    // size of 0 gives an empty, undamaged result without looking at the blocks.
    if (done > uncompressedSize) result.damaged = true;
    return result;
}

}  // namespace zeb::testing
