// archive_rewrite.h — an archive written anew into an output file: without some entries, with
// another archive comment, or with another comment of one entry. The archive itself is only
// read; the caller puts the output in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"
#include "os/files.h"
#include "support/io_fault.h"

namespace zeb {

enum class RewriteStatus {
    Done,
    Damaged,  // the archive is not what its listing showed; the output is incomplete
    Broken,   // stopped on request: the output is incomplete
};

struct RewriteResult {
    RewriteStatus status = RewriteStatus::Done;
    IoFault fault;  // a read or write failed; the output is incomplete
};

// Appends length bytes of the archive from start to the end of the output; copied tells how
// many (fewer when the archive ends early).
IoFault AppendBytes(os::File& archive, os::File& output, uint32_t start, uint32_t length,
                    uint32_t& copied);

// The archive at base (behind a self-extracting stub, which the caller writes) without the
// entries at the listed offsets and those passed over. The header and archive comment are
// copied as they are, or the header given is written with the old comment. stop is asked
// after each copied entry.
RewriteResult RewriteWithout(os::File& archive, os::File& output, uint32_t base,
                             const std::vector<uint32_t>& offsets,
                             const std::optional<ArchiveHeader>& header,
                             const std::function<bool()>& stop);

// The archive at base with comment as its archive comment (the caller cuts it to what it
// stores); the header keeps everything but the comment length, the entries are copied whole.
RewriteResult RewriteWithComment(os::File& archive, os::File& output, uint32_t base,
                                 std::string_view comment);

// The archive with comment as the comment of the entry whose header is at entryOffset; the
// entry length grows or shrinks by the difference.
RewriteResult RewriteWithEntryComment(os::File& archive, os::File& output, uint32_t entryOffset,
                                      std::string_view comment);

}  // namespace zeb
