// std_streams.h — standard input and output as archive files, for the command line's pipes:
// an archive read from a pipe is copied into a nameless temporary file first (readers seek),
// and an archive written to one is made in such a file and copied out when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/files.h"

namespace zeb::os {

// A private temporary file without a name (in TMPDIR, else /tmp), open for reading and
// writing; it is gone when it is closed. A DOS error number.
int CreateNamelessFile(File& file);

// All of standard input in a nameless file, positioned at its start. tooLong when it holds
// more than limit bytes (nothing is kept then). A DOS error number; kFileNotOpen on Ctrl+C.
int CopyStandardInput(File& file, uint64_t limit, bool& tooLong);

// The whole of a file, from its start, to standard output. A DOS error number.
int CopyToStandardOutput(File& file);

// The start of a file the user named, at most limit bytes: "-" is standard input; a path is
// opened as typed, through symbolic links (/dev/stdin, /dev/fd/N of a process substitution, a
// secret mounted as a link). A DOS error number.
int ReadTypedFile(const std::string& hostPath, size_t limit, std::string& text);

// Asks on the controlling terminal (/dev/tty) even when standard input is a pipe: the prompt
// goes there, one line is read from it. None when there is no terminal, at its end or on
// Ctrl+C.
std::optional<std::string> AskTerminal(std::string_view prompt, bool echo);

// Standard output as a file that extracted data is written to. A DOS error number.
int OpenStandardOutput(File& file);

}  // namespace zeb::os
