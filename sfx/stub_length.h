// stub_length.h — the length of the self-extractor's own program image, from its ELF headers:
// the archive of a self-extracting file starts right behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace zeb {

// Reads count bytes at an offset into a buffer; false when they cannot all be read.
using ReadAt = std::function<bool(uint64_t offset, std::span<uint8_t> bytes)>;

// The end of the last byte that belongs to the ELF image: the furthest of the ELF header, the
// program and section header tables, every segment's file bytes and every section that has
// file bytes. None when the file is no 64-bit little-endian ELF or a table reaches past the
// file's size. Everything a linker writes lies within this length; an appended archive does not.
std::optional<uint32_t> ElfImageLength(const ReadAt& read, uint64_t fileSize);

}  // namespace zeb
