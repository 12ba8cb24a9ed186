// list_rows_test.cpp — row layouts byte for byte, rowFileName and dateKey.
#include "shell/list_rows.h"

#include <gtest/gtest.h>

#include "os/dos.h"
#include "shell/testing/shell_fixtures.h"

namespace zeb {
namespace {

using testing::kStamp;

// Pins down the fixed row texts and the functions that read fields back out of them. The first
// tests compare rows built from plain values, search results and archive entries with literal
// texts. The later ones feed literals and built rows to the readers for name, date, size, sort key
// and mark, so a column that moves fails on the writing or the reading side. The tests share
// kStamp, which prints as 05/03/96 14:07:08, and MakeEntry supplies the archive entries.
TEST(DirectoryRow, FileAndDirectoryLayouts) {
    EXPECT_EQ(DirectoryFileRow("README", "TXT", 1234, 0x21, kStamp),
              "  README   TXT     1234 ..RA 05/03/96 14:07:08");
    EXPECT_EQ(DirectoryFileRow("A", "", 0, 0x27, kStamp),
              "  A                   0 HSRA 05/03/96 14:07:08");
    // Nine digits fill positions 15-23 completely, so the size touches the extension with no blank
    // between them. The year 2000 prints as 00.
    EXPECT_EQ(
        DirectoryFileRow("BIG", "BIN", 123456789, 0x00, os::PackDosTime({2000, 12, 31, 0, 0, 0})),
        "  BIG      BIN123456789 .... 31/12/00 00:00:00");
    EXPECT_EQ(DirectoryDirRow("SUB", ""), "  SUB          <DIR> ");
    EXPECT_EQ(DirectoryDirRow("LONGNAME", "EXT"), "  LONGNAME EXT <DIR> ");
    EXPECT_EQ(DirectoryFileRow("A", "B", 1, 0, kStamp).size(), 46u);
    EXPECT_EQ(DirectoryDirRow("A", "B").size(), 21u);
}

// Bit 0x10 alone decides the layout. The directory's time stamp and size are dropped, because its
// row ends after " <DIR> ".
TEST(DirectoryRow, SearchResultsBecomeRowsByTheirDirectoryBit) {
    os::SearchRec file{"NOTES.DOC", 0x20, kStamp, 77};
    os::SearchRec dir{"GAMES.OLD", 0x10, kStamp, 0};
    EXPECT_EQ(DirectoryRowOf(file), "  NOTES    DOC       77 ...A 05/03/96 14:07:08");
    EXPECT_EQ(DirectoryRowOf(dir), "  GAMES    OLD <DIR> ");
    EXPECT_FALSE(IsDirectoryRow(DirectoryRowOf(file)));
    EXPECT_TRUE(IsDirectoryRow(DirectoryRowOf(dir)));
}

// Keeps entryLength in step with the parts given: a comment of 5 and 412 data bytes make 35 + 5 +
// 412 = 452. The comment text itself is not set, only its length, which is enough for the comment
// column.
ArchiveEntry MakeEntry(std::string_view name, std::string_view ext, uint32_t original,
                       uint32_t data, uint8_t attributes, uint8_t flags, uint16_t comment,
                       uint32_t offset) {
    ArchiveEntry e;
    SetEntryName(e.header, name, ext);
    e.header.uncompressedSize = original;
    e.header.timeStamp = kStamp;
    e.header.attributes = attributes;
    e.header.flags = flags;
    e.header.commentLength = comment;
    e.header.entryLength = 35 + comment + data;
    e.dataLength = data;
    e.offset = offset;
    return e;
}

// The ratio is compressed over original size with three decimals, so 310 of 300 gives 1.033 and an
// original size of 0 gives 0.000 instead of a division. An entry with both continuation flags
// shows P, which therefore wins over N.
TEST(ArchiveRow, LayoutWithEveryColumn) {
    const struct {
        ArchiveEntry entry;
        std::string_view row;
    } cases[] = {
        {MakeEntry("A", "TXT", 1000, 412, 0x20, EntryFlags::kPassword, 5, 12),
         "  A        TXT      1000        412  0.412  05/03/96  14:07:08  ...A  YY.        12"},
        {MakeEntry("EMPTY", "", 0, 0, 0x27, 0, 0, 123456789),
         "  EMPTY                0          0  0.000  05/03/96  14:07:08  HSRA  ... 123456789"},
        {MakeEntry("PART", "ZIP", 300, 100, 0,
                   EntryFlags::kContinuesPrevious | EntryFlags::kContinuesOnNext, 0, 47),
         "  PART     ZIP       300        100  0.333  05/03/96  14:07:08  ....  ..P        47"},
        {MakeEntry("NEXT", "ZIP", 300, 310, 0, EntryFlags::kContinuesOnNext, 0, 47),
         "  NEXT     ZIP       300        310  1.033  05/03/96  14:07:08  ....  ..N        47"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string row = ArchiveRowOf(c.entry);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(row.size(), 83u);
    }
    EXPECT_TRUE(IsLockedRow(ArchiveRowOf(cases[2].entry)));
    EXPECT_FALSE(IsLockedRow(ArchiveRowOf(cases[3].entry)));
    // The padding belongs to the result, so a caller that wants the number has to cope with
    // leading blanks.
    EXPECT_EQ(RowOffsetText(ArchiveRowOf(cases[0].entry)), "       12");
}

// The mark in position 1 is not part of the name, and a blank extension also drops the point.
// Nothing behind position 14 matters, so a row cut short still gives its name.
TEST(RowFileName, JoinsNameAndExtensionOfBothRowKinds) {
    EXPECT_EQ(rowFileName("  README   TXT     1234 ..RA 05/03/96 14:07:08"), "README.TXT");
    EXPECT_EQ(rowFileName("\x04 SUB          <DIR> "), "SUB");
    EXPECT_EQ(rowFileName("  LONGNAME EXT <DIR> "), "LONGNAME.EXT");
    EXPECT_EQ(rowFileName("\xFB A        TXT      1000        412  0.412"), "A.TXT");
    EXPECT_EQ(rowFileName(""), "");
}

// Keys are compared as text, so a single digit must be widened: without it "5/3/96" and "05/03/96"
// would differ. A blank date gives six blanks, which sort before digits.
TEST(DateKey, OrdersYearMonthDayAndWidensSingleDigits) {
    const struct {
        std::string_view date, key;
    } cases[] = {
        {"05/03/96", "960305"},
        {"5/3/96", "960305"},
        {"31/12/00", "001231"},
        {"  /  /  ", "      "},
        {"1/1/95", "950101"},
        {"5/96", "9605"},
        {"", ""},
        {"19960305",
         "9960305"
         "1996030"},  // no "/": year after 1, day up to the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(dateKey(c.date), c.key);
    }
    EXPECT_LT(dateKey("01/01/00"), dateKey("01/01/95"));  // two-digit years: 00 before 95
}

TEST(RowSize, ReadsTheSizeColumns) {
    EXPECT_EQ(RowSize("  README   TXT     1234 ..RA 05/03/96 14:07:08", ListKind::Directory), 1234);
    // Positions 15-21 hold " <DIR> " here, which contains no digits, so the size is 0.
    EXPECT_EQ(RowSize("  SUB          <DIR> ", ListKind::Directory), 0);
    EXPECT_EQ(RowSize(ArchiveRowOf(MakeEntry("A", "B", 999, 1, 0, 0, 0, 12)), ListKind::Archive),
              999);
    // Ten digits are one more than the column holds and push the rest of the row one place right.
    // The result also needs more than 32 signed bits.
    EXPECT_EQ(
        RowSize(DirectoryFileRow("HUGE", "ISO", 4294967295u, 0x20, kStamp), ListKind::Directory),
        4294967295);
}

TEST(RowSortKey, DirectoryKeysAndArchiveKeys) {
    const std::string file = "  README   TXT     1234 ..RA 05/03/96 14:07:08";
    EXPECT_EQ(RowSortKey(file, ListKind::Directory, 1), "README  ");
    EXPECT_EQ(RowSortKey(file, ListKind::Directory, 2), "TXT");
    // The leading blanks stay in the key. They make text order agree with numeric order, since a
    // blank sorts before a digit.
    EXPECT_EQ(RowSortKey(file, ListKind::Directory, 3), "     1234");
    EXPECT_EQ(RowSortKey(file, ListKind::Directory, 5), "960305");
    // As text this key comes after sizes of up to eight digits, because "<" is greater than a
    // digit and a blank, but before a nine-digit size, which starts with a digit.
    EXPECT_EQ(RowSortKey("  SUB          <DIR> ", ListKind::Directory, 3), " <DIR> ");
    for (int key : {0, 4, 6}) EXPECT_FALSE(SortKeyUsed(ListKind::Directory, key));
    const std::string row = ArchiveRowOf(MakeEntry("A", "TXT", 1000, 412, 0x20, 0, 0, 12));
    EXPECT_EQ(RowSortKey(row, ListKind::Archive, 3), "     1000");
    EXPECT_EQ(RowSortKey(row, ListKind::Archive, 4), "      412");
    EXPECT_EQ(RowSortKey(row, ListKind::Archive, 6), "0.412");
    EXPECT_EQ(RowSortKey(row, ListKind::Archive, 5), "960305");
    EXPECT_FALSE(SortKeyUsed(ListKind::Archive, 0));
}

// SetMark overwrites whatever stands in position 1, so changing the kind replaces the mark instead
// of adding one. IsMarked needs no kind and accepts both characters.
TEST(RowMarks, DiamondInDirectoryRowsCheckMarkInArchiveRows) {
    std::string row = "  README   TXT";
    SetMark(row, ListKind::Directory, true);
    EXPECT_EQ(row[0], '\x04');
    EXPECT_TRUE(IsMarked(row));
    SetMark(row, ListKind::Archive, true);
    EXPECT_EQ(row[0], '\xFB');
    SetMark(row, ListKind::Archive, false);
    EXPECT_EQ(row[0], ' ');
    EXPECT_FALSE(IsMarked(row));
}

}  // namespace
}  // namespace zeb
