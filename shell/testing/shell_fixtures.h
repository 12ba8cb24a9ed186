// shell_fixtures.h — hand-built files, directories and archives for the shell's tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::testing {

// Writes a file through the DOS services with a size, a time stamp and attributes.
void MakeFile(std::string_view path, uint32_t size, uint32_t dosTime, uint8_t attributes = 0x20);
void MakeFileBytes(std::string_view path, std::string_view bytes);
void MakeDir(std::string_view path);

// One entry of a hand-built archive.
struct TestEntry {
    std::string name, extension;
    uint32_t original = 0;
    uint32_t dataLength = 0;  // compressed bytes (zeros)
    uint32_t dosTime = 0;
    uint8_t attributes = 0x20;
    uint8_t flags = 0;
    uint8_t reserved = 0;
    std::string path, comment;
};
// The bytes of an archive: header (version 0x22 unless given), comment, entries.
std::string ArchiveBytes(std::string_view comment, const std::vector<TestEntry>& entries,
                         uint8_t version = 0x22);
// The offset of each entry in ArchiveBytes.
std::vector<uint32_t> EntryOffsets(std::string_view comment, const std::vector<TestEntry>& entries);

}  // namespace zeb::testing
