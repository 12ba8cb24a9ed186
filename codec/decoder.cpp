// decoder.cpp — table-driven decoding of stored, compressed and text blocks into the history.
#include "codec/decoder.h"

#include <bit>
#include <cstring>
#include <span>

#include "codec/bit_reader.h"

namespace zeb {
static_assert(std::endian::native == std::endian::little);

namespace {

// What each symbol's table entry holds besides its code length: the extra bits in bits 0-5,
// to which the code length is added.
constexpr std::array<uint32_t, kLiteralSymbols> MakeLiteralEntries() {
    std::array<uint32_t, kLiteralSymbols> entries{};
    for (uint32_t s = 0; s < kFirstLengthSymbol; ++s)
        entries[s] = (s << kEntryValueShift) | kEntryLiteral;
    for (uint32_t k = 0; k < kClassCount; ++k)
        entries[kFirstLengthSymbol + k] = ((kLengthClasses[k].base + 2u) << kEntryValueShift) |
                                          uint32_t{kLengthClasses[k].extraBits};
    return entries;
}
constexpr std::array<uint32_t, kDistanceSymbols> MakeDistanceEntries() {
    std::array<uint32_t, kDistanceSymbols> entries{};
    for (uint32_t j = 0; j < kClassCount; ++j)
        entries[j] = ((kDistanceClasses[j].base + 1u) << kEntryValueShift) |
                     uint32_t{kDistanceClasses[j].extraBits};
    return entries;
}
constexpr std::array<uint32_t, kCodeLengthSymbols> MakeCodeLengthEntries() {
    std::array<uint32_t, kCodeLengthSymbols> entries{};
    for (uint32_t v = 0; v < kCodeLengthSymbols; ++v) entries[v] = v << kEntryValueShift;
    return entries;
}
constexpr auto kLiteralEntries = MakeLiteralEntries();
// A dynamic code's literal table is built and read with 11 bits: half the table to fill and
// to keep cached. The fixed tables keep all 12, which their pair entries need.
constexpr uint32_t kDynamicLiteralBits = 11;
static_assert(kDynamicLiteralBits <= kLiteralTableBits);
constexpr auto kDistanceEntries = MakeDistanceEntries();
constexpr auto kCodeLengthEntries = MakeCodeLengthEntries();
static_assert(kDistanceClasses[31].base + 1u < (1u << 16));  // values fit their 16 bits
static_assert((kLiteralEntries[287] >> kEntryValueShift) == 2);
static_assert(kMaxCodeLength + 15 <= kEntryTakenMask && kMaxCodeLength < 32);  // fit their fields

// A symbol's entry with its code length n (1..30) added.
constexpr uint32_t WithCodeLength(uint32_t entry, uint32_t n) {
    return entry + n + (n << kEntryCodeShift);
}

template <uint32_t kBits, size_t kSymbols>
bool BuildTable(DecodeTable<kBits, kSymbols>& table, const std::array<uint8_t, kSymbols>& lengths,
                const std::array<uint32_t, kSymbols>& entries, uint32_t bits = kBits) {
    table.count.fill(0);
    for (const uint8_t length : lengths) {
        if (length > kMaxCodeLength) return false;
        ++table.count[length];
    }
    table.count[0] = 0;
    int64_t left = 1;  // unused code space at the current length
    for (uint32_t n = 1; n <= kMaxCodeLength; ++n) {
        left = left * 2 - table.count[n];
        if (left < 0) return false;  // more codes than the space holds: no prefix code
    }
    std::array<uint32_t, kMaxCodeLength + 2> offset{};
    for (uint32_t n = 1; n <= kMaxCodeLength; ++n) offset[n + 1] = offset[n] + table.count[n];
    for (uint32_t s = 0; s < kSymbols; ++s)
        if (lengths[s] != 0) table.sorted[offset[lengths[s]]++] = entries[s];
    // Canonical codes in code order, length by length. The table grows by doubling: after
    // length n its first 2^n entries are complete, and each copy repeats the shorter codes
    // at the indices that share their low (bit-reversed) bits.
    uint32_t* const fast = table.fast.data();
    fast[0] = 0;
    uint32_t code = 0, k = 0;
    for (uint32_t n = 1, size = 1; n <= bits; ++n, size *= 2) {
        std::memcpy(fast + size, fast, size * sizeof(uint32_t));
        for (uint32_t c = 0; c < table.count[n]; ++c, ++code, ++k)
            fast[ReverseBits(code, n)] = WithCodeLength(table.sorted[k], n);
        code <<= 1;
    }
    return true;
}

// Turns the literal table's entries of a length without extra bits into pair entries where the
// distance code after it is resolved by the distance table within the literal table's bits.
// Only the entries of length classes 0-7 are visited: their canonical codes come from the
// lengths, and each code's entries are those its bits end. Done for the fixed tables: for a
// dynamic code the third kind of entry costs more in mispredicted branches than the saved
// lookups give.
void AddPairs(LiteralTable& literal, const std::array<uint8_t, kLiteralSymbols>& lengths,
              const DistanceTable& distance) {
    constexpr uint32_t kDistanceMask = (1u << kDistanceTableBits) - 1;
    std::array<uint32_t, kMaxCodeLength + 1> next{};  // next code of each length
    uint32_t code = 0;
    for (uint32_t n = 1; n <= kMaxCodeLength; ++n) {
        code = (code + literal.count[n - 1]) << 1;
        next[n] = code;
    }
    next[0] = 0;
    for (uint32_t s = 0; s < kFirstLengthSymbol; ++s) ++next[lengths[s]];
    for (uint32_t s = kFirstLengthSymbol; s < kFirstLengthSymbol + 8; ++s) {
        const uint32_t n = lengths[s];
        if (n == 0) continue;
        const uint32_t reversed = ReverseBits(next[n]++, n);
        if (n >= kLiteralTableBits) continue;
        const uint32_t entry = literal.fast[reversed];
        const uint32_t lengthLess2 = (entry >> kEntryValueShift) - 2;
        for (uint32_t j = 0; j < (1u << (kLiteralTableBits - n)); ++j) {
            const uint32_t distanceEntry = distance.fast[j & kDistanceMask];
            const uint32_t m = (distanceEntry >> kEntryCodeShift) & 31;
            if (distanceEntry == 0 || n + m > kLiteralTableBits) continue;
            literal.fast[reversed | (j << n)] =
                (distanceEntry & ~uint32_t{0xffff}) | (lengthLess2 << kEntryPairLengthShift) |
                ((n + m) << kEntryCodeShift) | kEntryPair | (n + (distanceEntry & kEntryTakenMask));
        }
    }
}
static_assert(kLengthClasses[7].extraBits == 0 && kLengthClasses[7].base < 8);
static_assert(2 * kLiteralTableBits < 32 && kLiteralTableBits + 15 <= kEntryTakenMask);

// Canonical decoding one bit at a time, for codes longer than the table's prefix and for
// prefixes of no code. `bits` holds at least 30 valid bits. Returns a table entry, 0: no code.
template <uint32_t kBits, size_t kSymbols>
[[gnu::noinline]] uint32_t SlowDecode(const DecodeTable<kBits, kSymbols>& table, uint64_t bits) {
    uint32_t code = 0;   // the bits read so far, first bit highest
    uint32_t first = 0;  // first code of the current length
    uint32_t index = 0;  // position of that code's symbol in `sorted`
    for (uint32_t length = 1; length <= kMaxCodeLength; ++length) {
        code |= static_cast<uint32_t>(bits >> (length - 1)) & 1;
        const uint32_t count = table.count[length];
        if (code - first < count) return WithCodeLength(table.sorted[index + code - first], length);
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return 0;
}

// The next symbol's table entry (never 0 unless the code is bad); needs 30 valid bits.
template <uint32_t kBits, size_t kSymbols>
inline uint32_t Lookup(const DecodeTable<kBits, kSymbols>& table, uint64_t bits) {
    const uint32_t entry = table.fast[bits & ((uint64_t{1} << kBits) - 1)];
    if (entry != 0) [[likely]]
        return entry;
    return SlowDecode(table, bits);
}

inline void Copy16(uint8_t* to, const uint8_t* from) {
    uint64_t word[2];
    std::memcpy(word, from, 16);
    std::memcpy(to, word, 16);
}

// Takes a code and its extra bits at once: the entry's value plus the extra bits' number.
inline uint32_t ExtraValue(BitReader& r, uint32_t entry) {
    const uint64_t bits = r.bits;
    const uint32_t taken = entry & kEntryTakenMask;
    r.Consume(taken);
    const uint64_t symbolBits = bits & ~(~uint64_t{0} << taken);
    return (entry >> kEntryValueShift) +
           static_cast<uint32_t>(symbolBits >> ((entry >> kEntryCodeShift) & 31));
}

// Reads one table of the header: count, base, count code-length symbols into lengths.
bool ReadLengths(BitReader& reader, const CodeLengthTable& codeLength, uint32_t countBits,
                 uint8_t* lengths, uint32_t capacity) {
    reader.Refill();
    const uint32_t count = reader.Take(countBits);
    if (count == 0) return true;
    if (count > capacity) return false;
    const uint32_t base = reader.Take(kTableBaseBits);
    for (uint32_t i = 0; i < count; ++i) {
        reader.Refill();
        const uint32_t entry = Lookup(codeLength, reader.bits);
        if (entry == 0) return false;
        reader.Consume(entry & kEntryTakenMask);
        const uint32_t symbol = entry >> kEntryValueShift;
        lengths[i] = static_cast<uint8_t>(symbol == 0 ? 0 : symbol + base);
    }
    return true;
}

bool ReadTableHeader(Decoder& decoder, BitReader& reader) {
    std::array<uint8_t, kCodeLengthSymbols> codeLengths{};
    reader.Refill();
    const uint32_t n = reader.Take(kCodeLengthCountBits);
    for (uint32_t i = 0; i <= n; ++i) {
        reader.Refill();
        codeLengths[i] = static_cast<uint8_t>(reader.Take(kCodeLengthBits));
    }
    if (!BuildDecodeTable(decoder.codeLength, codeLengths)) return false;

    // A distance count above 32 would write past the distance table: damage.
    std::array<uint8_t, kDistanceSymbols> distance{};
    std::array<uint8_t, kLiteralLengthSlots> literal{};
    if (!ReadLengths(reader, decoder.codeLength, kDistanceCountBits, distance.data(),
                     kDistanceSymbols) ||
        !ReadLengths(reader, decoder.codeLength, kLengthClassCountBits,
                     literal.data() + kFirstLengthSymbol,
                     kLiteralLengthSlots - kFirstLengthSymbol) ||
        !ReadLengths(reader, decoder.codeLength, kLiteralCountBits, literal.data(),
                     kLiteralLengthSlots))
        return false;
    // Symbols 288-511 may be sent but are never used.
    std::array<uint8_t, kLiteralSymbols> used;
    std::memcpy(used.data(), literal.data(), kLiteralSymbols);
    return BuildDecodeTable(decoder.distance, distance) &&
           BuildTable(decoder.literal, used, kLiteralEntries, kDynamicLiteralBits);
}

// The fast loop's margins. Input: each round refills at most four times, seven bytes each,
// and a refill reads eight bytes, so 40 bytes behind the reader are always there. Output:
// a round writes up to three literals, or a match whose whole-word copy may run up to 39
// bytes past its end, which the room check keeps inside the block.
constexpr uint32_t kFastInputMargin = 40;
constexpr uint32_t kFastOutputMargin = 4;
constexpr uint32_t kCopyOverrun = 40;

inline void Copy8(uint8_t* to, const uint8_t* from) {
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

// A match of `length` bytes from `distance` back, written in whole words; may write up to
// kCopyOverrun - 1 bytes past out + length (the caller has room for them: those bytes are
// output still to come). Each word read lies wholly before the word it goes to, or repeats
// the pattern of a short distance. The first words are written without a test: most matches
// end within them, so the loop after them is rarely entered.
inline void CopyMatchFast(uint8_t* out, uint32_t distance, uint32_t length) {
    const uint8_t* from = out - distance;
    uint8_t* const stop = out + length;
    if (distance >= 8) [[likely]] {
        Copy8(out, from);
        Copy8(out + 8, from + 8);
        Copy8(out + 16, from + 16);
        Copy8(out + 24, from + 24);
        Copy8(out + 32, from + 32);
        out += 40;
        from += 40;
        while (out < stop) {
            Copy8(out, from);
            out += 8;
            from += 8;
        }
    } else if (distance == 1) {
        const uint64_t word = uint64_t{from[0]} * 0x0101010101010101u;
        std::memcpy(out, &word, 8);
        std::memcpy(out + 8, &word, 8);
        std::memcpy(out + 16, &word, 8);
        std::memcpy(out + 24, &word, 8);
        out += 32;
        while (out < stop) {
            std::memcpy(out, &word, 8);
            out += 8;
        }
    } else {
        // Distances 2-7: each step's first `distance` bytes are already written, the rest
        // are written again by the next step.
        Copy8(out, from);
        out += distance;
        from += distance;
        Copy8(out, from);
        out += distance;
        from += distance;
        while (out < stop) {
            Copy8(out, from);
            out += distance;
            from += distance;
        }
    }
}

// Decodes while the input has kFastInputMargin bytes past the reader and the block has room
// for a round: refills never check the input end, literals come up to three in a row from
// one refill, and matches are copied in whole words. Leaves the rest to DecodeCareful.
// False: damage.
template <uint32_t kLiteralBits>
bool DecodeFast(const Decoder& decoder, BitReader& reader, uint8_t*& outRef, const uint8_t* end,
                const uint8_t* history) {
    if (reader.held < kFastInputMargin || end - outRef < kFastOutputMargin) return true;
    const uint32_t inputStop = reader.held - kFastInputMargin;
    const uint8_t* const outputStop = end - kFastOutputMargin;
    const uint32_t* const literal = decoder.literal.fast.data();
    const uint32_t* const distance = decoder.distance.fast.data();
    constexpr uint32_t kLiteralMask = (1u << kLiteralBits) - 1;
    constexpr uint32_t kDistanceMask = (1u << kDistanceTableBits) - 1;
    BitReader r = reader;
    uint8_t* out = outRef;
    if (r.pos > inputStop) return true;
    r.RefillUnchecked();
    uint32_t entry = literal[r.bits & kLiteralMask];
    // Each round starts with at least 56 valid bits and the entry of the next code.
    while (out < outputStop && r.pos <= inputStop) {
        if (entry & kEntryLiteral) {
            // A table literal takes at most 12 bits: three fit the 56.
            r.Consume(entry & kEntryTakenMask);
            *out++ = static_cast<uint8_t>(entry >> kEntryValueShift);
            entry = literal[r.bits & kLiteralMask];
            if (entry & kEntryLiteral) {
                r.Consume(entry & kEntryTakenMask);
                *out++ = static_cast<uint8_t>(entry >> kEntryValueShift);
                entry = literal[r.bits & kLiteralMask];
                if (entry & kEntryLiteral) {
                    r.Consume(entry & kEntryTakenMask);
                    *out++ = static_cast<uint8_t>(entry >> kEntryValueShift);
                    r.RefillUnchecked();
                    entry = literal[r.bits & kLiteralMask];
                    continue;
                }
            }
            r.RefillUnchecked();
        }
        // 56 valid bits: a table length code and its extra bits take at most 27, a table
        // distance code and its extra bits at most 24; a pair and its extra bits at most 27.
        uint32_t matchLength;
        uint32_t matchDistance;
        if (entry & kEntryPair) {
            matchLength = ((entry >> kEntryPairLengthShift) & 7) + 2;
            matchDistance = ExtraValue(r, entry);
            // At most 9 bytes: two words cover them where the distance is 8 or more.
            if (matchDistance - 8 <= static_cast<uint32_t>(out - history) - 8 && end - out >= 16)
                [[likely]] {
                r.RefillUnchecked();
                entry = literal[r.bits & kLiteralMask];
                const uint8_t* const from = out - matchDistance;
                Copy8(out, from);
                Copy8(out + 8, from + 8);
                out += matchLength;
                continue;
            }
        } else {
            if (entry == 0) [[unlikely]] {
                entry = SlowDecode(decoder.literal, r.bits);
                if (entry == 0) return false;
                if (entry & kEntryLiteral) {
                    r.Consume(entry & kEntryTakenMask);
                    *out++ = static_cast<uint8_t>(entry >> kEntryValueShift);
                    r.RefillUnchecked();
                    entry = literal[r.bits & kLiteralMask];
                    continue;
                }
                // A long code and its extra bits take up to 45 bits: refill for the distance.
                matchLength = ExtraValue(r, entry);
                r.RefillUnchecked();
            } else {
                matchLength = ExtraValue(r, entry);
            }
            uint32_t distanceEntry = distance[r.bits & kDistanceMask];
            if (distanceEntry == 0) [[unlikely]] {
                r.RefillUnchecked();
                distanceEntry = SlowDecode(decoder.distance, r.bits);
                if (distanceEntry == 0) return false;
            }
            matchDistance = ExtraValue(r, distanceEntry);
        }
        const uint32_t room = static_cast<uint32_t>(end - out);
        if (matchLength > room || matchDistance > static_cast<uint32_t>(out - history)) [[unlikely]]
            return false;
        r.RefillUnchecked();
        entry = literal[r.bits & kLiteralMask];
        if (matchLength + kCopyOverrun <= room) [[likely]] {
            CopyMatchFast(out, matchDistance, matchLength);
        } else {
            const uint8_t* from = out - matchDistance;
            for (uint32_t i = 0; i < matchLength; ++i) out[i] = from[i];
        }
        out += matchLength;
    }
    // Hand back the reader as the careful loop expects it: the bits it holds stay valid.
    reader = r;
    outRef = out;
    return true;
}

// The plain loop, for the block's last bytes and for inputs too short for the fast loop:
// every refill checks the input end, every copy stops at the block end.
template <uint32_t kLiteralBits>
bool DecodeCareful(const Decoder& decoder, BitReader& r, uint8_t*& out, const uint8_t* end,
                   const uint8_t* history) {
    const LiteralTable& literal = decoder.literal;
    const DistanceTable& distance = decoder.distance;
    constexpr uint32_t kLiteralMask = (1u << kLiteralBits) - 1;
    constexpr uint32_t kDistanceMask = (1u << kDistanceTableBits) - 1;
    // The next code's entry is looked up as soon as its bits are there, before the current
    // match is copied, so the lookup overlaps the copy.
    r.Refill();
    uint32_t entry = literal.fast[r.bits & kLiteralMask];
    while (out < end) {
        if (entry & kEntryLiteral) {
            r.Consume(entry & kEntryTakenMask);
            *out++ = static_cast<uint8_t>(entry >> kEntryValueShift);
            // At least 44 bits are left: enough for a second literal, or for a table code
            // and its extra bits below.
            if (out == end) break;
            entry = literal.fast[r.bits & kLiteralMask];
            if (entry & kEntryLiteral) {
                r.Consume(entry & kEntryTakenMask);
                *out++ = static_cast<uint8_t>(entry >> kEntryValueShift);
                r.Refill();
                entry = literal.fast[r.bits & kLiteralMask];
                continue;
            }
        }
        uint32_t matchLength;
        uint32_t matchDistance;
        if (entry & kEntryPair) {
            // The two codes and the distance's extra bits take at most 27 of the 44 bits.
            matchLength = ((entry >> kEntryPairLengthShift) & 7) + 2;
            matchDistance = ExtraValue(r, entry);
        } else {
            // 44 bits are valid here: a table code of up to 12 bits and 15 extra bits fit; a
            // longer code and its extra bits need up to 45.
            if (entry == 0) {
                r.Refill();
                entry = SlowDecode(literal, r.bits);
                if (entry == 0) [[unlikely]]
                    return false;
                if (entry & kEntryLiteral) {
                    r.Consume(entry & kEntryTakenMask);
                    *out++ = static_cast<uint8_t>(entry >> kEntryValueShift);
                    r.Refill();
                    entry = literal.fast[r.bits & kLiteralMask];
                    continue;
                }
            }
            matchLength = ExtraValue(r, entry);
            // A table code of the distance and its extra bits need 24 bits; a longer one 45.
            if (r.count < kDistanceTableBits + 15) r.Refill();
            uint32_t distanceEntry = distance.fast[r.bits & kDistanceMask];
            if (distanceEntry == 0) [[unlikely]] {
                r.Refill();
                distanceEntry = SlowDecode(distance, r.bits);
                if (distanceEntry == 0) return false;
            }
            matchDistance = ExtraValue(r, distanceEntry);
        }
        const uint32_t room = static_cast<uint32_t>(end - out);
        if (matchLength > room || matchDistance > static_cast<uint32_t>(out - history)) [[unlikely]]
            return false;
        r.Refill();
        entry = literal.fast[r.bits & kLiteralMask];
        // Matches copy forward, so an overlapping copy repeats the pattern. Bytes past the
        // block end belong to the history and are never touched.
        const uint8_t* from = out - matchDistance;
        if (matchDistance >= 16 && matchLength + 16 <= room) {
            // Most matches are short: one 16-byte copy, a loop only beyond.
            Copy16(out, from);
            if (matchLength > 16) {
                uint8_t* to = out + 16;
                from += 16;
                do {
                    Copy16(to, from);
                    to += 16;
                    from += 16;
                } while (to < out + matchLength);
            }
            out += matchLength;
        } else if (matchDistance >= 8 && matchLength + 8 <= room) {
            uint8_t* const stop = out + matchLength;
            do {
                uint64_t word;
                std::memcpy(&word, from, 8);
                std::memcpy(out, &word, 8);
                out += 8;
                from += 8;
            } while (out < stop);
            out = stop;
        } else if (matchDistance == 1) {
            std::memset(out, out[-1], matchLength);
            out += matchLength;
        } else {
            for (uint32_t i = 0; i < matchLength; ++i) out[i] = from[i];
            out += matchLength;
        }
    }
    return true;
}

}  // namespace

bool BuildDecodeTable(LiteralTable& table, const std::array<uint8_t, kLiteralSymbols>& lengths) {
    return BuildTable(table, lengths, kLiteralEntries);
}
bool BuildDecodeTable(DistanceTable& table, const std::array<uint8_t, kDistanceSymbols>& lengths) {
    return BuildTable(table, lengths, kDistanceEntries);
}
bool BuildDecodeTable(CodeLengthTable& table,
                      const std::array<uint8_t, kCodeLengthSymbols>& lengths) {
    return BuildTable(table, lengths, kCodeLengthEntries);
}

void StartEntry(Decoder& decoder, bool fixedTables) {
    decoder.fixedTables = fixedTables;
    if (!fixedTables) return;
    // Built once; each entry copies them.
    static const Decoder fixed = [] {
        Decoder built;
        BuildDecodeTable(built.literal, kFixedLiteralLengths);
        BuildDecodeTable(built.distance, kFixedDistanceLengths);
        AddPairs(built.literal, kFixedLiteralLengths, built.distance);
        return built;
    }();
    decoder.literal = fixed.literal;
    decoder.distance = fixed.distance;
}

BlockResult DecodeBlock(Decoder& decoder, const uint8_t* input, uint32_t held, uint32_t length,
                        uint8_t* history) {
    BitReader reader{input, held};
    if (!decoder.fixedTables && !ReadTableHeader(decoder, reader)) return {};

    // Every symbol either fits the block or ends it as damaged, so the loops run at most
    // `length` times; bits past the input read as zero and are judged at the end.
    const uint8_t* const end = history + kChunkStart + length;
    uint8_t* out = history + kChunkStart;
    BitReader r = reader;
    if (decoder.fixedTables) {
        if (!DecodeFast<kLiteralTableBits>(decoder, r, out, end, history)) return {};
        if (!DecodeCareful<kLiteralTableBits>(decoder, r, out, end, history)) return {};
    } else {
        if (!DecodeFast<kDynamicLiteralBits>(decoder, r, out, end, history)) return {};
        if (!DecodeCareful<kDynamicLiteralBits>(decoder, r, out, end, history)) return {};
    }
    const uint32_t next = r.Offset() + 1;
    if (next > held) return {};
    return {BlockStatus::Ok, next};
}

uint32_t RestoreText(const uint8_t* in, uint32_t length, uint8_t* out) {
    // The output may start below the input in the same buffer and never overtakes it.
    const uint8_t* p = in;
    const uint8_t* const end = in + length;
    uint8_t* w = out;
    while (p < end) {
        const void* cr = std::memchr(p, 13, static_cast<size_t>(end - p));
        if (cr == nullptr) {
            std::memmove(w, p, static_cast<size_t>(end - p));
            w += end - p;
            break;
        }
        const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(cr) - p) + 1;
        std::memmove(w, p, n);
        w += n;
        *w++ = 10;
        p += n;
    }
    return static_cast<uint32_t>(w - out);
}

BlockOutput UnpackBlock(Decoder& decoder, const uint8_t* input, uint32_t held, uint8_t* history) {
    BlockOutput result;
    if (held < kBlockHeaderSize) return result;
    result.header = DecodeBlockHeader(std::span<const uint8_t, kBlockHeaderSize>(input, 3));
    const uint32_t length = result.header.length;
    if (length == 0 || length > kMaxBlockLength) return result;
    HistoryStep(history);
    uint8_t* const block = history + kChunkStart;
    if (IsStoredBlock(result.header.flags)) {
        if (length > held - kBlockHeaderSize) return result;
        std::memcpy(block, input + kBlockHeaderSize, length);
        result.next = kBlockHeaderSize + length;
    } else {
        const BlockResult decoded = DecodeBlock(decoder, input, held, length, history);
        if (decoded.status != BlockStatus::Ok) return result;
        result.next = decoded.next;
    }
    result.status = BlockStatus::Ok;
    if (IsTextBlock(result.header.flags)) {
        // Restored into the history from 0: the next history step overwrites it.
        result.bytes = history;
        result.count = RestoreText(block, length, history);
    } else {
        result.bytes = block;
        result.count = length;
    }
    return result;
}

}  // namespace zeb
