// archive_rewrite.h — the shell's own archive changes, written into the temporary archive:
// entries left out, a new archive comment, a new entry comment.
//
// Each reads the open archive and appends the new archive to an empty, open temporary file
// (archive/archive_rewrite.h); the caller copies that back over the archive
// (support/temp_archive.h). I/O errors end the program (IoErrorExit), short writes too
// (DiskFullExit). The archive itself is only read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_rewrite.h"
#include "os/files.h"

namespace zeb {

// The most comment bytes the shell stores; a longer text is cut.
inline constexpr uint32_t kMaxShellComment = 8191;

// The header, the archive comment and every entry whose offset is not listed; entries passed
// over (bit 7 of the reserved byte) are dropped as well. escPressed is asked after each copied
// entry.
RewriteStatus CopyArchiveWithout(os::File& archive, os::File& temp,
                                 const std::vector<uint32_t>& offsets,
                                 const std::function<bool()>& escPressed);

// The archive with the first 8191 bytes of comment as its archive comment; the header keeps
// everything but the comment length.
RewriteStatus CopyWithArchiveComment(os::File& archive, os::File& temp, std::string_view comment);

// The archive with the first 8191 bytes of comment as the comment of the entry whose header is
// at entryOffset; the entry length grows or shrinks by the difference.
RewriteStatus CopyWithEntryComment(os::File& archive, os::File& temp, uint32_t entryOffset,
                                   std::string_view comment);

// The whole of a small file (Comment.&&&), or an I/O error. Reads at most limit bytes.
int ReadWholeFile(std::string_view path, std::string& bytes, uint32_t limit);

}  // namespace zeb
