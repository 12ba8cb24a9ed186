// list_rows.h — the fixed-layout row texts of the directory and archive windows.
//
// Every command reads names, sizes, dates and flags back out of the row text at fixed 1-based
// positions, so the layouts below are the only record of what a list shows and marks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/archive_format.h"
#include "archive/list_entries.h"
#include "os/find.h"

namespace zeb {

enum class ListKind { Directory, Archive };

inline constexpr char kDirectoryMark = '\x04';  // a diamond
inline constexpr char kArchiveMark = '\xFB';    // a check mark

// Directory rows: mark, blank, name (8), blank, extension (3), then " <DIR> " (length 21) or
// size (9), blank, attributes HSRA, blank, dd/mm/yy, blank, hh:mm:ss (length 46).
std::string DirectoryDirRow(std::string_view name, std::string_view extension);
std::string DirectoryFileRow(std::string_view name, std::string_view extension, uint32_t size,
                             uint8_t attributes, uint32_t dosTime);
// The row of a search result: a directory row when it carries the directory bit.
std::string DirectoryRowOf(const os::SearchRec& entry);
bool IsDirectoryRow(std::string_view row);  // positions 16-20 hold "<DIR>"

// Archive rows are the entry rows of the archive layer (ArchiveRowOf), mark at position 1.
bool IsLockedRow(std::string_view row);  // archive row with "P" in position 73
// The entry offset of positions 75-83 as its 9-character text.
std::string RowOffsetText(std::string_view row);

// The DOS name of a row: positions 3-10 without blanks, then a point and positions 12-14
// without blanks when position 12 is not blank.
std::string rowFileName(std::string_view row);
// Turns a date "dd/mm/yy" (or "d/m/yy") into a text that compares as year, month, day.
std::string dateKey(std::string_view date);

// 1-based positions first..last of a row, cut where the row ends.
std::string_view RowPart(std::string_view row, size_t first, size_t last);
std::string_view RowDate(std::string_view row, ListKind kind);  // 30-37 or 45-52
// The number in positions 15-23 of a directory file row, or 16-24 of an archive row (all of its
// digits when a size of more than 9 digits shifts the row).
int64_t RowSize(std::string_view row, ListKind kind);

bool IsMarked(std::string_view row);
void SetMark(std::string& row, ListKind kind, bool marked);

// The text a row sorts by for a sort key; nothing when the key does not sort (reading order).
// Directory: 1 name, 2 extension, 3 positions 15-23, 5 date; 0, 4, 6 none. Archive: 1 name,
// 2 extension, 3 size, 4 compressed, 5 date, 6 ratio.
bool SortKeyUsed(ListKind kind, int sortKey);
std::string RowSortKey(std::string_view row, ListKind kind, int sortKey);

}  // namespace zeb
