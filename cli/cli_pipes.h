// cli_pipes.h — "-" as the archive: read from standard input (l, v, t, x, e) or written to
// standard output (a). Readers seek, so what comes from a pipe is kept in a nameless
// temporary file first; an archive for standard output is made in one and copied out whole.
#pragma once

#include <string>
#include <string_view>

#include "cli/cli_archive.h"
#include "os/files.h"

namespace zeb::cli {

bool IsStandardStream(std::string_view archiveName);

// The target that "-" stands for: standard output when create, else standard input.
ArchiveTarget StandardStreamTarget(bool create);

// Standard input, all of it, as the archive file. Complains and returns the exit code, or 0.
int OpenStandardInputArchive(os::File& file);

// The new archive's file, for standard output. Complains and returns the exit code, or 0.
int CreateStandardOutputArchive(os::File& file);

// The complete archive copied to standard output. Complains and returns the exit code, or 0.
int PlaceOnStandardOutput(os::File& written);

}  // namespace zeb::cli
