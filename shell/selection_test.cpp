// selection_test.cpp — every selection command on directory and archive rows, with the edge cases.
#include "shell/selection.h"

#include <gtest/gtest.h>

#include "os/dos.h"

namespace zeb {
namespace {

// The time is fixed at noon, so the stamps of two rows differ by their date alone.
uint32_t Stamp(int year, int month, int day) {
    return os::PackDosTime({year, month, day, 12, 0, 0});
}

std::string File(std::string_view name, std::string_view ext, uint32_t stamp = Stamp(1995, 6, 1)) {
    return DirectoryFileRow(name, ext, 10, 0x20, stamp);
}

// The tests vary only the name, stamp and flags; sizes and offset are fixed filler. With flags
// left at 0 the row is not locked.
ArchiveEntry Entry(std::string_view name, std::string_view ext, uint32_t stamp, uint8_t flags = 0) {
    ArchiveEntry e;
    SetEntryName(e.header, name, ext);
    e.header.uncompressedSize = 100;
    e.header.timeStamp = stamp;
    e.header.flags = flags;
    e.header.entryLength = 35 + 50;
    e.dataLength = 50;
    e.offset = 12;
    return e;
}

// The marks of a list as a text: "x" marked, "." not.
std::string Marks(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += IsMarked(row) ? 'x' : '.';
    return text;
}

class DirectorySelection : public testing::Test {
  protected:
    // The rows are picked as near misses: A.C against ABC.CPP for the star, READ.ME against README
    // for the point, and dates on both sides of 1995. The test framework builds a new fixture for
    // each test, so every test starts with unmarked rows.
    std::vector<std::string> rows = {
        DirectoryDirRow("SUB", ""),
        File("A", "C"),
        File("ABC", "CPP"),
        File("READ", "ME"),
        File("README", "", Stamp(2000, 1, 1)),
        File("OLD", "TXT", Stamp(1994, 12, 31)),
    };
};

TEST_F(DirectorySelection, RowCommands) {
    EXPECT_TRUE(SelectAllFiles(rows, ListKind::Directory));
    EXPECT_EQ(Marks(rows), ".xxxxx");
    EXPECT_TRUE(SelectAllWithDirs(rows));
    EXPECT_EQ(Marks(rows), "xxxxxx");
    EXPECT_EQ(rows[0][0], kDirectoryMark);
    EXPECT_TRUE(UnselectAll(rows, ListKind::Directory));
    EXPECT_EQ(Marks(rows), "......");
    EXPECT_TRUE(ToggleSelect(rows, ListKind::Directory, 0));  // directories toggle too
    EXPECT_TRUE(ToggleSelect(rows, ListKind::Directory, 2));
    // The second toggle of row 2 takes back the first, which leaves only the directory row marked.
    EXPECT_TRUE(ToggleSelect(rows, ListKind::Directory, 2));
    EXPECT_EQ(Marks(rows), "x.....");
    SelectToBottom(rows, ListKind::Directory, 4);
    EXPECT_EQ(Marks(rows), "x...xx");
    // With focus 2 the command reaches rows 0 and 1. Row 0 was marked already and stays so, since
    // this command sets marks and does not toggle them.
    SelectToTop(rows, ListKind::Directory, 2);
    EXPECT_EQ(Marks(rows), "xx..xx");  // the focused row keeps its state
}

TEST_F(DirectorySelection, SelectAndNextMovesDownExceptOnTheLastRow) {
    // Starting one row above the end covers both cases: the first call moves the focus from 4 to
    // 5, the second marks row 5 and has nowhere to go.
    size_t focus = 4;
    SelectAndNext(rows, ListKind::Directory, focus);
    EXPECT_EQ(focus, 5u);
    SelectAndNext(rows, ListKind::Directory, focus);
    EXPECT_EQ(focus, 5u);
    EXPECT_EQ(Marks(rows), "....xx");
}

TEST_F(DirectorySelection, SelectToTopOnRowZeroMarksNothing) {
    SelectToTop(rows, ListKind::Directory, 0);
    EXPECT_EQ(Marks(rows), "......");
}

TEST_F(DirectorySelection, Wildcards) {
    const struct {
        std::string_view input, marks;
    } cases[] = {
        {"*.*", "xxxxxx"},   // directory rows too
        {"a*.c", ".x...."},  // A.C but not ABC.CPP
        {"READ.ME", "...x.."}, {"README", "....x."}, {"*.TXT", ".....x"},
        {"?EAD*.*", "...xx."}, {"", "......"},  // all blanks: only a row without name
    };
    for (const auto& c : cases) {
        // All cases share one expectation, so the trace is what names the failing input.
        SCOPED_TRACE(c.input);
        // Needed because a selection never unmarks; without it the marks of the first case, "*.*",
        // would show in every later one.
        UnselectAll(rows, ListKind::Directory);
        SelectWildcards(rows, ListKind::Directory, c.input);
        EXPECT_EQ(Marks(rows), c.marks);
    }
}

TEST(WildcardPattern, StarFillsWithQuestionMarksAndShortPartsWithBlanks) {
    EXPECT_EQ(WildcardPattern("*.*"), "???????????");
    // The blanks after "C" are what keeps ABC.CPP out: its extension has "P" where the pattern
    // demands a blank.
    EXPECT_EQ(WildcardPattern("a*.c"), "A???????C  ");
    EXPECT_EQ(WildcardPattern("READ.ME"), "READ    ME ");
    // The star works in each part separately: "AB*CD" gives "AB" and six "?", "T*X" gives "T" and
    // two.
    EXPECT_EQ(WildcardPattern("AB*CD.T*X"), "AB??????T??");
    EXPECT_EQ(WildcardPattern("LONGERNAME"), "LONGERNA   ");
    EXPECT_EQ(WildcardPattern("x.abcd"), "X       ABC");
    EXPECT_EQ(WildcardPattern(""), "           ");
}

TEST_F(DirectorySelection, DatesMarkFileRowsOnlyAndNeverUnmark) {
    SelectFromTo(rows, ListKind::Directory, "01/01/95", "31/12/95");
    EXPECT_EQ(Marks(rows), ".xxx..");  // 01/01/00 is not in 1995
    // OLD.TXT is dated exactly 31/12/94, so this also shows that the limit day itself is included.
    SelectBefore(rows, ListKind::Directory, "31/12/94");
    EXPECT_EQ(Marks(rows), ".xxxxx");  // two-digit years: 00 sorts before 94; nothing unmarked
    UnselectAll(rows, ListKind::Directory);
    // Day and month without leading zeros must give the same key as "01/06/95". Rows 1 to 3 are
    // dated on that very day, so the lower limit is included as well.
    SelectAfter(rows, ListKind::Directory, "1/6/95");
    EXPECT_EQ(Marks(rows), ".xxx..");
    UnselectAll(rows, ListKind::Directory);
    // This is the text of a date field left as it opened. Its key sorts below those of all the
    // file rows here, so nothing is marked.
    SelectBefore(rows, ListKind::Directory, "  /  /  ");
    EXPECT_EQ(Marks(rows), "......");
    SelectToday(rows, ListKind::Directory, Stamp(2000, 1, 1));
    EXPECT_EQ(Marks(rows), "....x.");
}

TEST(ArchiveSelection, LockedRowsAndTheCommandsThatRespectThem) {
    // The locked row stands between two free ones, so a command that skips it shows as "x.x" and
    // one that ignores the lock as "xxx".
    std::vector<std::string> rows = {
        ArchiveRowOf(Entry("A", "TXT", Stamp(1996, 1, 1))),
        ArchiveRowOf(Entry("P", "TXT", Stamp(1996, 1, 1), EntryFlags::kContinuesPrevious)),
        ArchiveRowOf(Entry("B", "TXT", Stamp(1996, 2, 1))),
    };
    EXPECT_FALSE(ToggleSelect(rows, ListKind::Archive, 1));
    size_t focus = 1;
    EXPECT_FALSE(SelectAndNext(rows, ListKind::Archive, focus));
    EXPECT_EQ(focus, 1u);
    SelectAllFiles(rows, ListKind::Archive);
    EXPECT_EQ(Marks(rows), "x.x");
    EXPECT_EQ(rows[0][0], kArchiveMark);
    // "*.*" matches the name of row 1 too, so only the lock test keeps that row unmarked.
    SelectWildcards(rows, ListKind::Archive, "*.*");
    EXPECT_EQ(Marks(rows), "x.x");
    UnselectAll(rows, ListKind::Archive);
    SelectToBottom(rows, ListKind::Archive, 0);
    EXPECT_EQ(Marks(rows), "xxx");  // locked rows included
    UnselectAll(rows, ListKind::Archive);
    SelectToTop(rows, ListKind::Archive, 2);
    EXPECT_EQ(Marks(rows), "xx.");
    UnselectAll(rows, ListKind::Archive);
    // Equal dates make a range of one day, which works because both ends are included.
    SelectFromTo(rows, ListKind::Archive, "01/01/96", "01/01/96");
    EXPECT_EQ(Marks(rows), "xx.");  // date commands mark locked rows
}

TEST(ArchiveSelection, TodayMarksOnlyTodaysEntries) {
    // One entry lies a day before the wanted date and one after it in the next year, so an
    // equality test that slipped into "before" or "after" would show.
    std::vector<std::string> rows = {
        ArchiveRowOf(Entry("YESTER", "", Stamp(2026, 12, 21))),
        ArchiveRowOf(Entry("TODAY", "", Stamp(2026, 12, 22))),
        ArchiveRowOf(Entry("LATER", "", Stamp(2027, 1, 5))),
    };
    SelectToday(rows, ListKind::Archive, Stamp(2026, 12, 22));
    EXPECT_EQ(Marks(rows), ".x.");
}

TEST(Selection, EmptyListsChangeNothing) {
    std::vector<std::string> rows;
    size_t focus = 0;
    // On an empty list focus 0 is already out of range, so the toggles refuse it; the other
    // commands report false because there are no rows to recount.
    EXPECT_FALSE(ToggleSelect(rows, ListKind::Directory, 0));
    EXPECT_FALSE(SelectAndNext(rows, ListKind::Directory, focus));
    EXPECT_FALSE(SelectAllFiles(rows, ListKind::Archive));
    EXPECT_FALSE(SelectToBottom(rows, ListKind::Archive, 0));
    EXPECT_FALSE(SelectWildcards(rows, ListKind::Directory, "*.*"));
    EXPECT_TRUE(rows.empty());
}

}  // namespace
}  // namespace zeb
