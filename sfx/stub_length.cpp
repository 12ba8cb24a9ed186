// stub_length.cpp — the ELF image length of the self-extractor.
#include "sfx/stub_length.h"

#include <algorithm>
#include <array>

namespace zeb {
namespace {

// Walks the headers of a 64-bit little-endian ELF file through the caller's read function and
// returns the furthest file offset they claim. The ELF header gives the place of both tables, then
// the table entries widen the running end through one shared bounds check. The first failed read
// or range outside the file ends the walk without a result.
constexpr uint32_t kElfHeaderSize = 64;
constexpr uint32_t kSectionNoBits = 8;  // sh_type of .bss: no bytes in the file
constexpr uint32_t kMaxTableEntries = 4096;

uint64_t Le(std::span<const uint8_t> bytes, size_t offset, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
    return value;
}

}  // namespace

std::optional<uint32_t> ElfImageLength(const ReadAt& read, uint64_t fileSize) {
    std::array<uint8_t, kElfHeaderSize> head{};
    if (fileSize < kElfHeaderSize || !read(0, head)) return std::nullopt;
    if (head[0] != 0x7F || head[1] != 'E' || head[2] != 'L' || head[3] != 'F' || head[4] != 2 ||
        head[5] != 1) {
        return std::nullopt;
    }
    const uint64_t phoff = Le(head, 0x20, 8), shoff = Le(head, 0x28, 8);
    const uint64_t phentsize = Le(head, 0x36, 2), phnum = Le(head, 0x38, 2);
    const uint64_t shentsize = Le(head, 0x3A, 2), shnum = Le(head, 0x3C, 2);
    // Counts are at most 4096 here and entry sizes have 16 bits, so the products below cannot
    // overflow. Larger entries than needed are accepted: the loops step by the stated size and
    // read only the first 56 or 64 bytes.
    if (phnum > kMaxTableEntries || shnum > kMaxTableEntries || (phnum != 0 && phentsize < 56) ||
        (shnum != 0 && shentsize < 64)) {
        return std::nullopt;
    }
    uint64_t end = kElfHeaderSize;
    auto reach = [&](uint64_t offset, uint64_t size) {
        // Subtracting after the offset check keeps a huge size from wrapping: with fileSize 1000
        // and offset 900, a size above 100 is refused.
        if (offset > fileSize || size > fileSize - offset) return false;
        end = std::max(end, offset + size);
        return true;
    };
    if (!reach(phoff, phnum * phentsize) || !reach(shoff, shnum * shentsize)) return std::nullopt;
    std::array<uint8_t, 64> entry{};
    for (uint64_t i = 0; i < phnum; ++i) {
        if (!read(phoff + i * phentsize, std::span<uint8_t>(entry.data(), 56))) return std::nullopt;
        if (!reach(Le(entry, 0x08, 8), Le(entry, 0x20, 8))) return std::nullopt;
    }
    for (uint64_t i = 0; i < shnum; ++i) {
        if (!read(shoff + i * shentsize, entry)) return std::nullopt;
        if (Le(entry, 0x04, 4) == kSectionNoBits) continue;
        if (!reach(Le(entry, 0x18, 8), Le(entry, 0x20, 8))) return std::nullopt;
    }
    if (end > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<uint32_t>(end);
}

}  // namespace zeb
