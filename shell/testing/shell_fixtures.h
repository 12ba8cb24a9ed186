// shell_fixtures.h — hand-built files, directories and archives for the shell's tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/dos.h"

namespace zeb::testing {

// The time stamp of the hand-built files and entries: 05/03/96 14:07:08.
inline const uint32_t kStamp = os::PackDosTime({1996, 3, 5, 14, 7, 8});

// Writes a file through the DOS services with a size, a time stamp and attributes.
void MakeFile(std::string_view path, uint32_t size, uint32_t dosTime, uint8_t attributes = 0x20);
void MakeFileBytes(std::string_view path, std::string_view bytes);
void MakeDir(std::string_view path);

// One entry of a hand-built archive (written by the shared builder of archive/testing).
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
// An entry dated kStamp with its sizes and flags.
TestEntry Entry(std::string name, std::string extension, uint32_t original, uint32_t data,
                uint8_t flags = 0);
// The bytes of an archive: header (version 0x22 unless given), comment, entries.
std::string ArchiveBytes(std::string_view comment, const std::vector<TestEntry>& entries,
                         uint8_t version = 0x22);
// The offset of each entry in ArchiveBytes.
std::vector<uint32_t> EntryOffsets(std::string_view comment, const std::vector<TestEntry>& entries);

}  // namespace zeb::testing
