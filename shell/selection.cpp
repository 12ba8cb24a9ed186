// selection.cpp — marking rows: toggles, ranges, wildcards and dates.
#include "shell/selection.h"

#include <functional>

namespace zeb {
namespace {

// Marks every row the test accepts; never unmarks.
bool MarkWhere(std::vector<std::string>& rows, ListKind kind,
               const std::function<bool(const std::string&)>& accept) {
    for (std::string& row : rows) {
        if (accept(row)) SetMark(row, kind, true);
    }
    // The result depends only on the list being non-empty, not on a hit: a pattern that matches no
    // row still reports true, and the caller then recounts unchanged marks.
    return !rows.empty();
}

// The kind is asked first, so a directory row is never tested for the lock, whatever stands at
// position 73 of its text.
bool Lockable(ListKind kind, std::string_view row) {
    return kind == ListKind::Archive && IsLockedRow(row);
}

bool DatedRow(ListKind kind, std::string_view row) {
    return kind == ListKind::Archive || !IsDirectoryRow(row);
}

std::string PatternPart(std::string_view part, size_t width) {
    // The cut to width comes before the search for "*", so a star beyond the width has no effect:
    // "LONGERNAME*" with width 8 becomes "LONGERNA".
    std::string out(part.substr(0, width));
    const size_t star = out.find('*');
    if (star != std::string::npos) {
        out.resize(star);
        out.resize(width, '?');
    } else {
        out.resize(width, ' ');
    }
    return out;
}

}  // namespace

bool ToggleSelect(std::vector<std::string>& rows, ListKind kind, size_t focus) {
    // The range test must stay first, because the lock test already reads rows[focus]. It also
    // covers the empty list, where even focus 0 is out of range.
    if (focus >= rows.size() || Lockable(kind, rows[focus])) return false;
    SetMark(rows[focus], kind, !IsMarked(rows[focus]));
    return true;
}

bool SelectAndNext(std::vector<std::string>& rows, ListKind kind, size_t& focus) {
    if (!ToggleSelect(rows, kind, focus)) return false;
    if (focus + 1 < rows.size()) ++focus;
    return true;
}

bool SelectAllFiles(std::vector<std::string>& rows, ListKind kind) {
    return MarkWhere(rows, kind, [&](const std::string& row) {
        return kind == ListKind::Archive ? !IsLockedRow(row) : !IsDirectoryRow(row);
    });
}

bool SelectAllWithDirs(std::vector<std::string>& rows) {
    return MarkWhere(rows, ListKind::Directory, [](const std::string&) { return true; });
}

bool UnselectAll(std::vector<std::string>& rows, ListKind kind) {
    // Locked rows are cleared too. They have to be, since the range and date commands can mark
    // them.
    for (std::string& row : rows) SetMark(row, kind, false);
    return !rows.empty();
}

bool SelectToBottom(std::vector<std::string>& rows, ListKind kind, size_t focus) {
    // Starts at the focused row itself, while SelectToTop stops just before it; run from the same
    // focus, the two together cover the whole list.
    for (size_t i = focus; i < rows.size(); ++i) SetMark(rows[i], kind, true);
    return !rows.empty();
}

bool SelectToTop(std::vector<std::string>& rows, ListKind kind, size_t focus) {
    for (size_t i = 0; i < focus && i < rows.size(); ++i) SetMark(rows[i], kind, true);
    return !rows.empty();
}

std::string WildcardPattern(std::string_view input) {
    std::string text(input);
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // Split like a file name: a directory part ends at the last "\" or ":", the extension
    // starts at the last point after it.
    std::string_view rest = text;
    // Dropping the directory part first keeps a point inside it from being taken for the
    // extension: "C:\A.B\README" leaves "README", with no extension.
    if (const size_t slash = rest.find_last_of("\\:"); slash != std::string_view::npos)
        rest.remove_prefix(slash + 1);
    std::string_view name = rest, extension;
    // Without a point the extension stays empty and turns into three blanks, so "README" matches
    // only rows that have no extension.
    if (const size_t dot = rest.rfind('.'); dot != std::string_view::npos) {
        name = rest.substr(0, dot);
        extension = rest.substr(dot + 1);
    }
    return PatternPart(name, 8) + PatternPart(extension, 3);
}

bool RowMatchesPattern(std::string_view row, std::string_view pattern) {
    // Positions count from 1 with both ends included: 8 characters of name and 3 of extension,
    // position 11 left out. That is the layout WildcardPattern builds.
    const std::string text = std::string(RowPart(row, 3, 10)) + std::string(RowPart(row, 12, 14));
    if (text.size() != 11 || pattern.size() != 11) return false;
    for (size_t i = 0; i < 11; ++i) {
        if (pattern[i] != '?' && pattern[i] != text[i]) return false;
    }
    return true;
}

bool SelectWildcards(std::vector<std::string>& rows, ListKind kind, std::string_view input) {
    const std::string pattern = WildcardPattern(input);
    return MarkWhere(rows, kind, [&](const std::string& row) {
        return !Lockable(kind, row) && RowMatchesPattern(row, pattern);
    });
}

bool SelectFromTo(std::vector<std::string>& rows, ListKind kind, std::string_view from,
                  std::string_view to) {
    const std::string low = dateKey(from), high = dateKey(to);
    return MarkWhere(rows, kind, [&](const std::string& row) {
        if (!DatedRow(kind, row)) return false;
        const std::string key = dateKey(RowDate(row, kind));
        // Both end dates count. If from is later than to, no key can meet both conditions and
        // nothing is marked.
        return low <= key && key <= high;
    });
}

bool SelectBefore(std::vector<std::string>& rows, ListKind kind, std::string_view date) {
    const std::string limit = dateKey(date);
    return MarkWhere(rows, kind, [&](const std::string& row) {
        return DatedRow(kind, row) && dateKey(RowDate(row, kind)) <= limit;
    });
}

bool SelectAfter(std::vector<std::string>& rows, ListKind kind, std::string_view date) {
    const std::string limit = dateKey(date);
    return MarkWhere(rows, kind, [&](const std::string& row) {
        return DatedRow(kind, row) && dateKey(RowDate(row, kind)) >= limit;
    });
}

bool SelectToday(std::vector<std::string>& rows, ListKind kind, uint32_t dosNow) {
    // The time stamp goes through text and dateKey like the row dates, so both sides of the
    // comparison have the same form.
    const std::string today = dateKey(DateText(dosNow));
    return MarkWhere(rows, kind, [&](const std::string& row) {
        return DatedRow(kind, row) && dateKey(RowDate(row, kind)) == today;
    });
}

}  // namespace zeb
