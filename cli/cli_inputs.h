// cli_inputs.h — the files a packing command takes: host names from the arguments or standard
// input, directories walked breadth first as the shell walks them, exclusions, DOS names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_exit.h"
#include "cli/cli_options.h"
#include "os/files.h"

namespace zeb::cli {

struct PackItem {
    std::string request;   // the DOS path a request record would hold ("SUB\LON~DNH6.TXT")
    std::string host;      // the host path it came from, as it is shown (printable)
    std::string full;      // the full DOS path
    std::string hostPath;  // its full host path when the walk found it, else empty
    uint32_t size = 0;
    uint32_t time = 0;                   // DOS packed
    bool renamed = false;                // its host name is not its DOS name
    std::optional<os::OpenedFile> seen;  // what opening it to pack it saw, once packed
};

// Splits names read from standard input: one per line (a CR before the LF is dropped), or
// NUL-separated. Empty names are passed over.
std::vector<std::string> SplitNames(std::string_view text, bool nullSeparated);

// The names a command works on: its arguments, then with -@ the names on standard input (at
// most 64 MiB). None when the input cannot be read, after saying so with `what` ("entry
// names"); code is then kExitInterrupted after Ctrl+C, kExitFatal otherwise.
std::optional<std::vector<std::string>> GivenNames(const Options& options, std::string_view what,
                                                   int& code);

// The files of a packing run, in the order the archive gets them. Named files come as they are
// (hidden ones too); directories only with -r, walked breadth first with the mask 0x21 (0x27
// with -H); the archive itself and ".&&&" files are passed over. A file that cannot be packed
// (missing, unreadable, a link, FIFO or device, a directory without -r, a DOS path beyond 79
// characters, folders beyond the 67 an entry stores, 4 GiB or more) is passed over with a
// warning that raises 1; the others are collected all the same. Without checkReadable a file
// is not opened here: the run checks it when it opens it to pack it (UnreadableText).
std::vector<PackItem> CollectInputs(const Options& options, const std::vector<std::string>& names,
                                    std::string_view archiveDos, Outcome& outcome,
                                    bool checkReadable = true);

// The warning for a file that could not be opened (a DOS error number).
std::string UnreadableText(const PackItem& item, int error);

// The selected totals that a self-extracting file or a volume set records: the count as the
// 16-bit counter it is, the bytes held at 0x7FFFFFFF.
uint16_t SelectedCount(const std::vector<PackItem>& items);
uint32_t SelectedBytes(const std::vector<PackItem>& items);

}  // namespace zeb::cli
