// list_rows.cpp — building and reading the row texts of both windows.
#include "shell/list_rows.h"

#include "os/dos.h"

namespace zeb {
namespace {

// Builds the fixed-column text of directory rows and reads names, sizes, dates, marks and sort
// keys back out of row texts. The row text itself is the record: readers cut columns out of it,
// counted from 1, so a width changed in a builder must be changed in the readers too. Directory
// and archive rows place their columns differently, and ListKind chooses between them. Sort keys
// are plain text, for which dateKey puts the year first.
std::string RightAligned(uint64_t value, size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

}  // namespace

// The blank before <DIR> puts it in columns 16 to 20, where IsDirectoryRow looks; for that
// NameColumns has to fill 14 columns.
std::string DirectoryDirRow(std::string_view name, std::string_view extension) {
    return NameColumns(name, extension) + " <DIR> ";
}

// The size takes columns 15 to 23 and RowDate expects the date from 30 on, so AttributeLetters has
// to give four characters, 25 to 28.
std::string DirectoryFileRow(std::string_view name, std::string_view extension, uint32_t size,
                             uint8_t attributes, uint32_t dosTime) {
    return NameColumns(name, extension) + RightAligned(size, 9) + " " +
           AttributeLetters(attributes) + " " + DateText(dosTime) + " " + TimeText(dosTime);
}

std::string DirectoryRowOf(const os::SearchRec& entry) {
    const std::string_view full = entry.name;
    const size_t dot = full.find('.');
    // Splits at the first dot. Without one, dot is npos, so substr takes the whole name and the
    // extension stays empty.
    const std::string_view name = full.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : full.substr(dot + 1);
    if (entry.attributes & os::kAttrDirectory) return DirectoryDirRow(name, extension);
    return DirectoryFileRow(name, extension, entry.size, entry.attributes, entry.time);
}

bool IsDirectoryRow(std::string_view row) { return RowPart(row, 16, 20) == "<DIR>"; }

bool IsLockedRow(std::string_view row) { return RowPart(row, 73, 73) == "P"; }

std::string RowOffsetText(std::string_view row) { return std::string(RowPart(row, 75, 83)); }

std::string rowFileName(std::string_view row) {
    std::string name;
    for (char c : RowPart(row, 3, 10)) {
        if (c != ' ') name += c;
    }
    const std::string_view extension = RowPart(row, 12, 14);
    // A blank at the start of the column means no extension, so no dot is added. Otherwise padding
    // is dropped: "F1" and "TXT" give "F1.TXT".
    if (!extension.empty() && extension[0] != ' ') {
        name += '.';
        for (char c : extension) {
            if (c != ' ') name += c;
        }
    }
    return name;
}

// Example: "5/3/92" gives l = 4 and f = 2, so year "92", month "03", day "05" and the key
// "920305". Empty text gives an empty key.
std::string dateKey(std::string_view date) {
    // Positions are 1-based as in the row texts; l and f follow the searches literally.
    const size_t n = date.size();
    size_t l = n;
    while (l > 1 && date[l - 1] != '/') --l;
    if (n == 0) l = 1;
    size_t f = 1;
    while (f < n && date[f - 1] != '/') ++f;
    if (n == 0) f = 0;
    // The count is signed: with fewer than two slashes the month's count is zero or less and
    // yields an empty part, not a huge unsigned length.
    const auto copy = [&](size_t first, ptrdiff_t count) -> std::string {
        if (count <= 0 || first > n) return {};
        return std::string(date.substr(first - 1, static_cast<size_t>(count)));
    };
    const auto widened = [](std::string part) { return part.size() == 1 ? "0" + part : part; };
    const std::string year =
        widened(copy(l + 1, static_cast<ptrdiff_t>(n) - static_cast<ptrdiff_t>(l)));
    const std::string month =
        widened(copy(f + 1, static_cast<ptrdiff_t>(l) - static_cast<ptrdiff_t>(f) - 1));
    const std::string day = widened(copy(1, static_cast<ptrdiff_t>(f) - 1));
    return year + month + day;
}

// Both ends are inclusive. A start past the row gives an empty view, and substr cuts off an end
// past it. The view points into row and must not outlive its text.
std::string_view RowPart(std::string_view row, size_t first, size_t last) {
    if (first == 0 || first > row.size() || last < first) return {};
    return row.substr(first - 1, last - first + 1);
}

std::string_view RowDate(std::string_view row, ListKind kind) {
    return kind == ListKind::Directory ? RowPart(row, 30, 37) : RowPart(row, 45, 52);
}

int64_t RowSize(std::string_view row, ListKind kind) {
    // A size of more than 9 digits runs on past the column; take all of its digits.
    const size_t first = kind == ListKind::Directory ? 15 : 16;
    if (row.size() < first) return 0;
    // On a directory row the skip stops at "<", so the size is 0. A ten-digit size such as
    // 4294967295 is read to its last digit.
    size_t i = first - 1;
    while (i < row.size() && i < first + 8 && row[i] == ' ') ++i;
    int64_t value = 0;
    for (; i < row.size() && row[i] >= '0' && row[i] <= '9'; ++i)
        value = value * 10 + (row[i] - '0');
    return value;
}

bool IsMarked(std::string_view row) { return !row.empty() && row[0] != ' '; }

// Changes the text only; runState.selectedCount is not touched here, so the caller has to keep it
// in step.
void SetMark(std::string& row, ListKind kind, bool marked) {
    if (row.empty()) return;
    row[0] = !marked ? ' ' : kind == ListKind::Directory ? kDirectoryMark : kArchiveMark;
}

// Must agree with the cases in RowSortKey, which returns an empty key for the other numbers.
bool SortKeyUsed(ListKind kind, int sortKey) {
    if (kind == ListKind::Directory)
        return sortKey == 1 || sortKey == 2 || sortKey == 3 || sortKey == 5;
    return sortKey >= 1 && sortKey <= 6;
}

std::string RowSortKey(std::string_view row, ListKind kind, int sortKey) {
    if (kind == ListKind::Directory) {
        switch (sortKey) {
            case 1:
                return std::string(RowPart(row, 3, 10));
            case 2:
                return std::string(RowPart(row, 12, 14));
            case 3:
                // Right-aligned sizes compare correctly as text because a blank sorts below the
                // digits: 99 with seven blanks before it precedes 100 with six.
                return std::string(RowPart(row, 15, 23));
            case 5:
                return dateKey(RowPart(row, 30, 37));
            default:
                return {};
        }
    }
    switch (sortKey) {
        case 1:
            return std::string(RowPart(row, 3, 10));
        case 2:
            return std::string(RowPart(row, 12, 14));
        case 3:
            return std::string(RowPart(row, 16, 24));
        case 4:
            return std::string(RowPart(row, 27, 35));
        case 5:
            return dateKey(RowPart(row, 45, 52));
        case 6:
            return std::string(RowPart(row, 38, 42));
        default:
            return {};
    }
}

}  // namespace zeb
