// listing.h — reading a directory or an archive into sorted rows, and counting marks.
//
// No window code here: the windows call these and show the messages the results ask for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/list_entries.h"
#include "os/dos.h"
#include "os/files.h"
#include "os/find.h"
#include "shell/list_rows.h"

namespace zeb {

// A listing holds at most this many rows; reaching it shows the window's list-full message.
inline constexpr size_t kMaxListRows = 65535;

// Puts rows (given in reading order) into the order the window shows. Each row is inserted at
// its sorted place before the first row that is not smaller (descending: not larger), so rows
// with equal keys end up in reverse reading order; a key that does not sort keeps reading
// order, descending reverses it.
void SortRows(std::vector<std::string>& rows, ListKind kind, int sortKey, bool descending);

struct DirectoryListing {
    std::vector<std::string> rows;
    int fullPasses = 0;  // passes that stopped at kMaxListRows: one message each
};
// Both passes over a directory ("C:\WORK\", with its backslash): directories from "*.*", then
// files from the mask with the attribute set. ".&&&" files and names beginning with a point are
// never listed; an empty mask lists no files.
DirectoryListing ReadDirectoryRows(std::string_view directory, std::string_view fileMask,
                                   uint8_t fileAttributes, int sortKey, bool descending,
                                   size_t maxRows = kMaxListRows);

// The breadth-first walk below a marked directory: start is a path ending in "\" (relative to
// the current directory or full). Subdirectories whose attribute byte is exactly 0x10 and whose
// name does not begin with a point are queued; the files of each level that match the mask
// (attribute byte not exactly 0x10) are passed to the visitor with their directory path.
void WalkDirectory(
    std::string_view start, std::string_view fileMask, uint8_t fileAttributes,
    const std::function<void(const std::string& directory, const os::SearchRec& file)>& visit);

struct SelectionCount {
    uint16_t count = 0;  // wraps like the 16-bit counter it is
    int32_t bytes = 0;   // held at 0x7FFFFFFF
    bool operator==(const SelectionCount&) const = default;
};
// countSelection over directory rows: marked file rows count 1 and their size; a marked
// directory row counts the matching files below it (".&&&" files excepted). beforeWalk runs
// before each directory walk (the window shows "Lese Verzeichnis").
SelectionCount CountDirectorySelection(const std::vector<std::string>& rows,
                                       std::string_view fileMask, uint8_t fileAttributes,
                                       const std::function<void()>& beforeWalk = {});
// countArchiveSelection: the marked rows and the sum of their sizes.
SelectionCount CountArchiveSelection(const std::vector<std::string>& rows);

struct ArchiveListing {
    std::vector<std::string> rows;  // empty when the archive is damaged
    // listArchive's totals: the listed entries, but the original sizes of every entry header
    // read, passed-over ones included.
    ArchiveTotals totals;
    bool passwordEntriesSeen = false;
    ListStatus status = ListStatus::Ok;
    int error = 0;  // DOS error of IoError
};
// Reads every entry of an open archive into sorted rows.
ArchiveListing ListArchiveRows(os::File& archive, int sortKey, bool descending,
                               size_t maxRows = kMaxListRows);

}  // namespace zeb
