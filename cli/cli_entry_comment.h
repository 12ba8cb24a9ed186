// cli_entry_comment.h — c ARCHIVE --entry NAME [FILE]: the comment of one entry, shown or set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/cli_archive.h"
#include "cli/cli_options.h"

namespace zeb::cli {

// The one entry the name selects (by its long or its 8.3 name). None, after a complaint
// with the exit code in code, when none or several do or it is split across volumes.
std::optional<ArchiveEntry> EntryForComment(const Options& options, OpenedArchive& archive,
                                            int& code);

// The archive from its header on, the entry with the new comment (its data as it was), into
// the output (a stub in front is the caller's). Returns the exit code, 0 when written.
int WriteWithEntryComment(OpenedArchive& archive, os::File& out, const ArchiveEntry& entry,
                          std::string_view comment);

}  // namespace zeb::cli
