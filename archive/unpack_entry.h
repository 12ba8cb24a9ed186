// unpack_entry.h — one entry out of an archive, as every front end unpacks it: the data
// through the extraction driver (over further volumes of a set), the judgement by the header
// of its last part, and what an extracted file takes from its entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "archive/archive_format.h"
#include "archive/extract_entry.h"
#include "codec/codec_memory.h"
#include "os/files.h"

namespace zeb {

// The attributes an extracted file keeps from its entry: read-only, hidden, system, archive.
inline constexpr uint8_t kStoredAttributes = 0x27;

struct UnpackedEntry {
    ExtractResult result;  // broken or faulted: nothing below holds
    EntryHeader last;      // the header that judges the entry, stamps and gives attributes
    bool good = false;     // whole, and the check value holds
};

// Seeks to the entry's data and unpacks it into `output` (none: test mode), through the
// volumes of a set when given; a split entry is judged by its last part.
UnpackedEntry UnpackEntry(CodecMemory& memory, os::File& archive, const ArchiveEntry& entry,
                          os::File* output, EntryProgress* progress, VolumeSource* volumes,
                          const PasswordKey& key, bool passwordGiven);

// Gives an extracted file (still open) its entry's time.
void StampOutput(os::File& output, const EntryHeader& last);
// Gives an extracted file (closed, under its name) its entry's stored attributes.
void GiveStoredAttributes(std::string_view path, const EntryHeader& last);

}  // namespace zeb
