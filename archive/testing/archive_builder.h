// archive_builder.h — hand-built archives for tests: entries taken as they stand (hostile names,
// wrong lengths and check values included), stored blocks, the archive's bytes. Shared by the
// tests of every folder above archive/ (target zeb_archive_testing).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"

namespace zeb::testing {

using Bytes = std::vector<uint8_t>;

// One entry of a hand-built archive; the data is taken as the compressed bytes as they stand.
struct RawEntry {
    std::string name, extension, path, comment;
    Bytes data;
    uint32_t uncompressedSize = 0;
    uint32_t timeStamp = 0;
    uint8_t attributes = 0x20, flags = 0, reserved = 0;
    CheckValue checkValue{};
};
// The data of one stored block holding the bytes (at most 32000).
Bytes StoredBlock(const Bytes& bytes);
// A raw entry whose data is the file's bytes in stored blocks, with the right check value.
RawEntry StoredEntry(std::string_view name, std::string_view extension, std::string_view path,
                     const Bytes& bytes);
CheckValue CheckValueOf(const Bytes& bytes);
// The archive: its header (with the counts and the version given), comment, then the entries.
Bytes BuildArchive(const std::vector<RawEntry>& entries, std::string_view comment = {},
                   uint16_t fileCount = 0, uint32_t byteTotal = 0,
                   uint8_t version = kFormatVersion);
// The bytes of one entry as BuildArchive writes it: header, path, comment, data.
Bytes EntryBytes(const RawEntry& entry);

}  // namespace zeb::testing
