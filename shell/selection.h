// selection.h — the Select menu's commands on the rows of one window.
//
// Marks live in position 1 of the row texts. In the archive window a row with "P" in position
// 73 (the continuation part of a split file) is locked: the toggles, "All files" and the
// wildcard selection never mark it. Every command only marks, except the toggles and Unselect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/list_rows.h"

namespace zeb {

// Each returns whether the marks may have changed and must be recounted; focus is a row index.
bool ToggleSelect(std::vector<std::string>& rows, ListKind kind, size_t focus);
// Toggles the focused row, then moves the focus down unless it is on the last row (a locked
// row stays as it is and the focus does not move).
bool SelectAndNext(std::vector<std::string>& rows, ListKind kind, size_t& focus);
bool SelectAllFiles(std::vector<std::string>& rows, ListKind kind);
bool SelectAllWithDirs(std::vector<std::string>& rows);  // directory window only
bool UnselectAll(std::vector<std::string>& rows, ListKind kind);
bool SelectToBottom(std::vector<std::string>& rows, ListKind kind, size_t focus);
bool SelectToTop(std::vector<std::string>& rows, ListKind kind, size_t focus);

// The 11-character pattern of a wildcard input: upper-cased, split like a file name, the first
// "*" of each part cuts it and fills it with "?", shorter parts are filled with blanks.
std::string WildcardPattern(std::string_view input);
bool RowMatchesPattern(std::string_view row, std::string_view pattern);
bool SelectWildcards(std::vector<std::string>& rows, ListKind kind, std::string_view input);

// Date selections compare dateKey of the row's date with dateKey of the inputs; in the
// directory window only file rows are marked, in the archive window locked rows too.
bool SelectFromTo(std::vector<std::string>& rows, ListKind kind, std::string_view from,
                  std::string_view to);
bool SelectBefore(std::vector<std::string>& rows, ListKind kind, std::string_view date);
bool SelectAfter(std::vector<std::string>& rows, ListKind kind, std::string_view date);
// Marks the rows dated today, given as a DOS packed time stamp.
bool SelectToday(std::vector<std::string>& rows, ListKind kind, uint32_t dosNow);

}  // namespace zeb
