// list_entries.h — listing an archive, as every front end does it: one walk over the entries
// that counts the totals, and the columns of an entry's row.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "archive/archive_format.h"
#include "os/files.h"

namespace zeb {

// "dd/mm/yy" and "hh:mm:ss" of a DOS packed time stamp.
std::string DateText(uint32_t dosTime);
std::string TimeText(uint32_t dosTime);
// "HSRA" with "." for each bit of the attribute byte that is not set.
std::string AttributeLetters(uint8_t attributes);
// The CPS letters: "Y" for a comment, "Y" for the password flag, then "P" for the continuation
// of a split entry, else "N" for one that continues on the next volume; "." where not.
std::string FlagLetters(const EntryHeader& header);
// Blank, blank, name padded to 8, blank, extension padded to 3.
std::string NameColumns(std::string_view name, std::string_view extension);

// Positions 1-73 of an entry's row: blank (the mark), blank, name, blank, extension, blank,
// size (9), 2 blanks, compressed (9), 2 blanks, ratio, 2 blanks, dd/mm/yy, 2 blanks, hh:mm:ss,
// 2 blanks, HSRA, 2 blanks, the CPS letters. A size of more than 9 digits moves what follows.
std::string EntryColumns(const ArchiveEntry& entry);
// The whole row: the columns, blank, entry offset (9) at 75-83.
std::string ArchiveRowOf(const ArchiveEntry& entry);

// What a listing counted.
struct ArchiveTotals {
    uint32_t entryCount = 0;        // listed entries
    int64_t totalOriginal = 0;      // their original sizes
    int64_t totalCompressed = 0;    // their compressed sizes
    std::string RatioText() const;  // 3 decimals, at least 4 wide, cut to 5; "0.000" for 0
};

enum class ListStatus {
    Ok,       // every entry was read
    Damaged,  // the header or an entry is damaged; what was listed before it stands
    Full,     // the walk stopped at the bound with entries left
    IoError,
};

struct EntryListing {
    ListStatus status = ListStatus::Ok;
    int error = 0;             // DOS error of IoError
    uint32_t damagedAt = 0;    // offset of the damaged entry
    ArchiveTotals listed;      // the entries the sink listed
    int64_t originalRead = 0;  // original sizes of every entry header read, passed-over included
    // What the archive header counts: the entries that are not the continuation of a split
    // one, passed-over ones included.
    uint64_t filesRead = 0, bytesRead = 0;
    bool passwordEntriesSeen = false;  // a listed entry carries the password flag
};

// Reads the entries of an open archive whose header sits at base, in order, and gives each one
// that is not passed over to the sink, which says whether it lists it. Before each entry the
// walk stops (Full) when maxListed entries are listed and the file holds more.
EntryListing ListEntries(os::File& archive, uint32_t base,
                         const std::function<bool(const ArchiveEntry&)>& sink,
                         size_t maxListed = std::numeric_limits<size_t>::max());

}  // namespace zeb
