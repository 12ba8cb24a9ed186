// listing_test.cpp — directory passes, sort orders and the tie rule, mark counting, archive lists.
#include "shell/listing.h"

#include <gtest/gtest.h>

#include <random>

#include "os/drives.h"
#include "os/files.h"
#include "os/testing/testing.h"
#include "shell/testing/shell_fixtures.h"

namespace zeb {
namespace {

using testing::ArchiveBytes;
using testing::MakeDir;
using testing::MakeFile;
using testing::MakeFileBytes;
using testing::TestEntry;

// Exercises sorting, directory passes, mark counting and archive lists against real files and
// against simple reference versions. InsertOneByOne restates the sort rule and TwoSearches
// restates the two directory passes, so the faster code in the listing functions is compared with
// a literal one. The two fixtures map drive C: to a temporary directory, fill it through the
// shared helpers and list it. The builder here fills the archive entries, with defaults that give
// an ordinary file without flags, path or comment.
TestEntry E(std::string name, std::string ext, uint32_t original, uint32_t data, uint32_t stamp,
            uint8_t attributes = 0x20, uint8_t flags = 0, uint8_t reserved = 0,
            std::string path = "", std::string comment = "") {
    TestEntry e;
    e.name = std::move(name);
    e.extension = std::move(ext);
    e.original = original;
    e.dataLength = data;
    e.dosTime = stamp;
    e.attributes = attributes;
    e.flags = flags;
    e.reserved = reserved;
    e.path = std::move(path);
    e.comment = std::move(comment);
    return e;
}

using testing::kStamp;
// The time of day is fixed at 9:30, so two stamps from here differ in their date alone.
uint32_t Day(int year, int month, int day) { return os::PackDosTime({year, month, day, 9, 30, 0}); }

// The insertion rule spelled out: binary search, insert before the first row that is not
// smaller (descending: not larger); rows without a key compare as "the existing row is smaller".
std::vector<std::string> InsertOneByOne(const std::vector<std::string>& reading, ListKind kind,
                                        int sortKey, bool descending) {
    std::vector<std::string> rows;
    for (const std::string& row : reading) {
        const auto compare = [&](const std::string& existing) {
            // Stays -1 when the key does not sort. Ascending, every existing row then counts as
            // smaller and the new one goes to the end; descending, the sign flips, the new one
            // goes to the front and the order is reversed.
            int c = -1;
            if (SortKeyUsed(kind, sortKey)) {
                const std::string a = RowSortKey(existing, kind, sortKey);
                const std::string b = RowSortKey(row, kind, sortKey);
                c = a < b ? -1 : a == b ? 0 : 1;
            }
            return descending ? -c : c;
        };
        // Finds the first row whose comparison is not negative. An equal row gives 0 and moves hi
        // down, so the new row lands in front of its equals, which is where the reverse reading
        // order of ties comes from.
        size_t lo = 0, hi = rows.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (compare(rows[mid]) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        rows.insert(rows.begin() + static_cast<ptrdiff_t>(lo), row);
    }
    return rows;
}

// Reduces rows to their DOS names, which keeps the expected lists short and independent of sizes
// and dates.
std::vector<std::string> Names(const std::vector<std::string>& rows) {
    std::vector<std::string> names;
    for (const std::string& row : rows) names.push_back(rowFileName(row));
    return names;
}

using Strings = std::vector<std::string>;

// Key 1 covers just the eight name positions, so both rows have the key "A" with blanks and the
// extension does not break the tie. A.TXT was read first and therefore ends up last.
TEST(SortRows, EqualKeysEndUpInReverseReadingOrder) {
    Strings rows = {DirectoryFileRow("A", "TXT", 1, 0x20, kStamp),
                    DirectoryFileRow("A", "BAK", 2, 0x20, kStamp)};
    SortRows(rows, ListKind::Directory, 1, false);
    EXPECT_EQ(Names(rows), (Strings{"A.BAK", "A.TXT"}));
}

TEST(SortRows, UnsortedKeepsReadingOrderAndDescendingReversesIt) {
    const Strings reading = {DirectoryDirRow("SUB", ""), DirectoryFileRow("B", "", 1, 0, kStamp),
                             DirectoryFileRow("A", "", 1, 0, kStamp)};
    for (int key : {0, 4, 6}) {
        Strings rows = reading;
        SortRows(rows, ListKind::Directory, key, false);
        EXPECT_EQ(Names(rows), (Strings{"SUB", "B", "A"}));
        // SortRows works in place, so the reading order is restored before the second call;
        // otherwise it would reverse an already treated list.
        SortRows(rows = reading, ListKind::Directory, key, true);
        EXPECT_EQ(Names(rows), (Strings{"A", "B", "SUB"}));  // files before directories
    }
}

TEST(SortRows, SizeAndDateKeysOfTheDirectory) {
    const Strings reading = {
        DirectoryFileRow("BIG", "", 5000, 0, Day(1999, 1, 1)),
        DirectoryDirRow("SUB", ""),
        DirectoryFileRow("SMALL", "", 7, 0, Day(2000, 1, 1)),
        DirectoryFileRow("MID", "", 300, 0, Day(1995, 5, 5)),
    };
    Strings rows = reading;
    // The size keys are nine characters wide, so 7 comes before 300 and 300 before 5000 by their
    // leading blanks, although "7" alone would sort last as text.
    SortRows(rows, ListKind::Directory, 3, false);
    EXPECT_EQ(Names(rows),
              (Strings{"SMALL", "MID", "BIG", "SUB"}));  // " <DIR> " after the digits' blanks
    SortRows(rows = reading, ListKind::Directory, 5, false);
    EXPECT_EQ(Names(rows), (Strings{"SUB", "SMALL", "MID", "BIG"}));  // no date first; 00 < 95 < 99
    // No two keys are equal here, so descending is the exact reverse of the ascending list above.
    SortRows(rows = reading, ListKind::Directory, 5, true);
    EXPECT_EQ(Names(rows), (Strings{"BIG", "MID", "SMALL", "SUB"}));
}

TEST(SortRows, MatchesInsertingOneByOneForEveryKeyAndDirection) {
    // The fixed seed produces the same rows on every run, so a failure can be repeated.
    std::mt19937 random(7);
    Strings dirRows, archRows;
    // The small pools, with "A" and "TXT" entered twice, and sizes from 0 to 49 force many equal
    // keys among 300 rows. Ties are where a wrong sort would show.
    const char* names[] = {"A", "B", "AB", "ZZ", "A"};
    const char* exts[] = {"", "TXT", "BAK", "TXT"};
    for (int i = 0; i < 300; ++i) {
        const std::string name = names[random() % 5], ext = exts[random() % 4];
        // The years run from 1990 to 2009, so the date keys cross the century and 00 to 09 sort
        // before 90 to 99.
        const uint32_t stamp =
            Day(1990 + static_cast<int>(random() % 20), 1 + static_cast<int>(random() % 12), 1);
        if (random() % 5 == 0)
            dirRows.push_back(DirectoryDirRow(name, ext));
        else
            dirRows.push_back(
                DirectoryFileRow(name, ext, static_cast<uint32_t>(random() % 50), 0x20, stamp));
        ArchiveEntry e;
        SetEntryName(e.header, name, ext);
        e.header.uncompressedSize = static_cast<uint32_t>(random() % 50);
        e.dataLength = static_cast<uint32_t>(random() % 50);
        e.header.timeStamp = stamp;
        // A different offset in each archive row keeps rows with equal keys distinguishable, so a
        // wrong order among ties makes the comparison fail.
        e.offset = static_cast<uint32_t>(i);
        archRows.push_back(ArchiveRowOf(e));
    }
    for (int key = 0; key <= 6; ++key) {
        for (bool descending : {false, true}) {
            // The number names the case: 7 is key 3 descending, 6 is key 3 ascending.
            SCOPED_TRACE(key * 2 + descending);
            Strings rows = dirRows;
            SortRows(rows, ListKind::Directory, key, descending);
            EXPECT_EQ(rows, InsertOneByOne(dirRows, ListKind::Directory, key, descending));
            rows = archRows;
            SortRows(rows, ListKind::Archive, key, descending);
            EXPECT_EQ(rows, InsertOneByOne(archRows, ListKind::Archive, key, descending));
        }
    }
}

// The ratios are 0.950, 0.412 and, for the entry without sizes, 0.000. They have the same width
// and sort correctly as text.
TEST(SortRows, ArchiveRatioKey) {
    ArchiveEntry high, low, empty;
    SetEntryName(high.header, "HIGH", "");
    high.header.uncompressedSize = 1000;
    high.dataLength = 950;
    SetEntryName(low.header, "LOW", "");
    low.header.uncompressedSize = 1000;
    low.dataLength = 412;
    SetEntryName(empty.header, "EMPTY", "");
    Strings rows = {ArchiveRowOf(high), ArchiveRowOf(low), ArchiveRowOf(empty)};
    SortRows(rows, ListKind::Archive, 6, false);
    EXPECT_EQ(Names(rows), (Strings{"EMPTY", "LOW", "HIGH"}));
    EXPECT_EQ(RowPart(rows[0], 38, 42), "0.000");
}

// The drive mapping is a member, so it is in place before a test body runs and lasts until the
// fixture is destroyed. Read lists the root of C: and returns the rows alone; a test that needs
// fullPasses calls ReadDirectoryRows itself. The default attributes 0x21 ask for neither hidden
// nor system files.
class DirectoryListingTest : public ::testing::Test {
  protected:
    os::testing::ScopedDrives drives{{'C', os::testing::TempDir("shell-c")}};
    std::vector<std::string> Read(std::string_view mask = "*.*", uint8_t attributes = 0x21,
                                  int sortKey = 0, bool descending = false) {
        return ReadDirectoryRows("C:\\", mask, attributes, sortKey, descending).rows;
    }
    // Names in search order, for the unsorted expectations.
    std::vector<std::string> SearchOrder(std::string_view pattern, uint8_t attributes, bool dirs) {
        // The order in which a search returns entries is not assumed anywhere. The expected names
        // come from the same kind of search, with dirs choosing between directories and the rest.
        std::vector<std::string> names;
        os::Search search;
        os::SearchRec rec;
        for (int e = os::FindFirst(pattern, attributes, search, rec); e == 0;
             e = os::FindNext(search, rec)) {
            if (rec.name[0] == '.' || rec.name.ends_with(".&&&")) continue;
            if (((rec.attributes & 0x10) != 0) == dirs) names.push_back(rec.name);
        }
        return names;
    }
};

TEST_F(DirectoryListingTest, DirectoriesFirstThenFilesOfTheMask) {
    MakeDir("C:\\ZSUB");
    MakeDir("C:\\ASUB");
    MakeFile("C:\\NOTES.TXT", 1234, kStamp, 0x20);
    MakeFile("C:\\READ.ME", 5, kStamp, 0x21);
    MakeFile("C:\\RQSTFZEB.&&&", 80, kStamp);
    MakeFile("C:\\OTHER.&&&", 80, kStamp);
    std::vector<std::string> expected = SearchOrder("C:\\*.*", 0x10, true);
    for (const std::string& f : SearchOrder("C:\\*.*", 0x21, false)) expected.push_back(f);
    // Two directories and two files remain after both ".&&&" files are left out. Without this
    // count, two equally empty lists would pass the comparison below.
    ASSERT_EQ(expected.size(), 4u);
    const auto rows = Read();
    EXPECT_EQ(Names(rows), expected);
    // Rows are looked up by name because their order depends on the search.
    for (const std::string& row : rows) {
        const std::string name = rowFileName(row);
        if (name == "NOTES.TXT") {
            EXPECT_EQ(row, "  NOTES    TXT     1234 ...A 05/03/96 14:07:08");
        } else if (name == "READ.ME") {
            EXPECT_EQ(row, "  READ     ME         5 ..RA 05/03/96 14:07:08");
        } else if (name == "ASUB") {
            EXPECT_EQ(row, "  ASUB         <DIR> ");
        }
    }
}

// SUB appears for "*.TXT" and for the empty mask alike, since the directory pass does not look at
// the mask.
TEST_F(DirectoryListingTest, MaskFiltersFilesButNotDirectories) {
    MakeDir("C:\\SUB");
    MakeFile("C:\\A.TXT", 1, kStamp);
    MakeFile("C:\\B.DOC", 1, kStamp);
    EXPECT_EQ(Names(Read("*.TXT")), (Strings{"SUB", "A.TXT"}));
    EXPECT_EQ(Names(Read("")), (Strings{"SUB"}));  // an empty mask lists no files
}

TEST_F(DirectoryListingTest, HiddenFilesOnlyWithTheOptionHiddenDirectoriesNever) {
    MakeFile("C:\\SHOWN.TXT", 1, kStamp, 0x20);
    MakeFile("C:\\SECRET.TXT", 1, kStamp, 0x22);
    MakeDir("C:\\HIDDIR");
    uint8_t attributes = 0;
    ASSERT_EQ(os::GetAttributes("C:\\SECRET.TXT", attributes), 0);
    ASSERT_EQ(os::SetAttributes("C:\\HIDDIR", 0x12), 0);
    // Whether a hidden bit can be stored depends on the file system below the mapped drive, so the
    // attribute is read back before deciding what to expect.
    if ((attributes & 0x02) == 0) {
        // Without extended attributes only read-only is kept: nothing is hidden, all are listed.
        EXPECT_EQ(attributes, 0x20);
        // Hidden, read-only and archive make 0x23; with the hidden bit lost, 0x21 is read back.
        MakeFile("C:\\LOCKED.TXT", 1, kStamp, 0x23);
        ASSERT_EQ(os::GetAttributes("C:\\LOCKED.TXT", attributes), 0);
        EXPECT_EQ(attributes, 0x21);
        // Sorting by name gives a fixed order to compare with.
        EXPECT_EQ(Names(Read("*.*", 0x21, 1)),
                  (Strings{"HIDDIR", "LOCKED.TXT", "SECRET.TXT", "SHOWN.TXT"}));
        return;
    }
    // The directory pass asks for 0x10 alone, so a directory with 0x12 is refused whatever file
    // attributes are given.
    EXPECT_EQ(Names(Read("*.*", 0x21)), (Strings{"SHOWN.TXT"}));
    // 0x27 adds the hidden and system bits and lets SECRET.TXT in. HIDDIR stays out of the file
    // pass as well, because 0x27 lacks the directory bit.
    const auto all = Names(Read("*.*", 0x27));
    EXPECT_EQ(all.size(), 2u);
    EXPECT_NE(std::find(all.begin(), all.end(), "SECRET.TXT"), all.end());
}

// M stands between the two files, which shows that sorting covers the rows of both passes together
// and does not keep directories in front.
TEST_F(DirectoryListingTest, SortedDescendingByName) {
    MakeDir("C:\\M");
    MakeFile("C:\\Z.TXT", 1, kStamp);
    MakeFile("C:\\A.TXT", 1, kStamp);
    EXPECT_EQ(Names(Read("*.*", 0x21, 1, true)), (Strings{"Z.TXT", "M", "A.TXT"}));
    EXPECT_EQ(Names(Read("*.*", 0x21, 1, false)), (Strings{"A.TXT", "M", "Z.TXT"}));
}

TEST_F(DirectoryListingTest, TheRowBoundStopsEachPassWithItsOwnMessage) {
    for (const char* d : {"C:\\D1", "C:\\D2", "C:\\D3"}) MakeDir(d);
    MakeFile("C:\\F1", 1, kStamp);
    // Two directories fill the list, so a further entry stops the first pass and F1 stops the
    // second: two rows, two full passes.
    const DirectoryListing two = ReadDirectoryRows("C:\\", "*.*", 0x21, 0, false, 2);
    EXPECT_EQ(two.rows.size(), 2u);
    EXPECT_EQ(two.fullPasses, 2);
    // Three directories and one file make exactly four rows. Reaching the bound is not counted as
    // long as no other entry follows.
    const DirectoryListing four = ReadDirectoryRows("C:\\", "*.*", 0x21, 0, false, 4);
    EXPECT_EQ(four.rows.size(), 4u);
    EXPECT_EQ(four.fullPasses, 0);
}

// The two passes as two searches, literally.
std::vector<std::string> TwoSearches(std::string_view mask, uint8_t attributes) {
    std::vector<std::string> rows;
    os::Search search;
    os::SearchRec e;
    const auto skipped = [](const std::string& n) { return n[0] == '.' || n.ends_with(".&&&"); };
    // A search with 0x10 returns ordinary files along with the directories, hence the extra test
    // of the directory bit.
    for (int r = os::FindFirst("C:\\*.*", 0x10, search, e); r == 0; r = os::FindNext(search, e))
        if (!skipped(e.name) && (e.attributes & 0x10)) rows.push_back(DirectoryRowOf(e));
    if (mask.empty()) return rows;
    for (int r = os::FindFirst("C:\\" + std::string(mask), attributes, search, e); r == 0;
         r = os::FindNext(search, e))
        if (!skipped(e.name)) rows.push_back(DirectoryRowOf(e));
    return rows;
}

TEST_F(DirectoryListingTest, OneSearchListsWhatTheTwoSearchesOfThePassesList) {
    MakeDir("C:\\PLAIN");
    MakeDir("C:\\HIDDEN");
    MakeDir("C:\\AB.DIR");
    MakeFile("C:\\A1.TXT", 1, kStamp, 0x20);
    MakeFile("C:\\AB.TXT", 2, kStamp, 0x21);
    MakeFile("C:\\SYS.BIN", 3, kStamp, 0x24);
    MakeFile("C:\\HID.TXT", 4, kStamp, 0x22);
    MakeFile("C:\\X.&&&", 5, kStamp, 0x20);
    MakeFile("C:\\NOEXT", 6, kStamp, 0x00);
    // A hidden directory must be missing from both results where the attribute can be stored;
    // where it cannot, both must show it.
    ASSERT_EQ(os::SetAttributes("C:\\HIDDEN", 0x12), 0);
    // The masks include a lower-case name, a "?" in the name, "*" without a point, the empty mask,
    // and "*.&&&", whose matches are all skipped by name.
    for (std::string_view mask : {"*.*", "*.TXT", "A?.*", "*", "", "noext", "*.&&&"}) {
        for (uint8_t attributes : {uint8_t{0x21}, uint8_t{0x27}}) {
            SCOPED_TRACE(std::string(mask) + " " + std::to_string(attributes));
            // Whole rows are compared, so order, sizes and attributes have to agree as well as
            // names.
            EXPECT_EQ(Read(mask, attributes), TwoSearches(mask, attributes));
        }
    }
}

TEST_F(DirectoryListingTest, CountSelectionWalksMarkedDirectoriesBreadthFirst) {
    MakeDir("C:\\DIR");
    MakeFile("C:\\DIR\\A", 10, kStamp);
    MakeFile("C:\\DIR\\B", 20, kStamp);
    MakeFile("C:\\DIR\\C.TXT", 30, kStamp);
    MakeFile("C:\\DIR\\X.&&&", 1000, kStamp);
    MakeDir("C:\\DIR\\SUB");
    MakeFile("C:\\DIR\\SUB\\D", 40, kStamp);
    MakeFile("C:\\DIR\\SUB\\E", 50, kStamp);
    MakeFile("C:\\TOP.TXT", 7, kStamp);
    std::vector<std::string> rows = Read();
    for (std::string& row : rows) SetMark(row, ListKind::Directory, true);
    int walks = 0;
    // Below DIR the files A, B, C.TXT, D and E add up to 10 + 20 + 30 + 40 + 50 = 150, and the
    // marked TOP.TXT adds 7, which makes 157 in six files. X.&&& with its 1000 bytes is left out.
    EXPECT_EQ(CountDirectorySelection(rows, "*.*", 0x21, [&] { ++walks; }),
              (SelectionCount{6, 157}));
    // SUB is reached within the walk of DIR, so beforeWalk runs once for the one marked directory
    // row.
    EXPECT_EQ(walks, 1);
    // C.TXT and TOP.TXT give 30 + 7. A marked file row counts without a look at the mask; the mask
    // applies below directories.
    EXPECT_EQ(CountDirectorySelection(rows, "*.TXT", 0x21), (SelectionCount{2, 37}));
    // The walk lists files of a level after queueing its subdirectories.
    std::vector<std::string> walked;
    WalkDirectory("DIR\\", "*.*", 0x21, [&](const std::string& dir, const os::SearchRec& f) {
        walked.push_back(dir + f.name);
    });
    // DIR supplies A, B, C.TXT and X.&&& at indexes 0 to 3, so the two files of SUB must be at 4
    // and 5.
    ASSERT_EQ(walked.size(), 6u);  // the walk itself keeps ".&&&" files
    EXPECT_EQ(walked[4].substr(0, 8), "DIR\\SUB\\");
    EXPECT_EQ(walked[5].substr(0, 8), "DIR\\SUB\\");
}

TEST_F(DirectoryListingTest, DirectoriesWithFurtherAttributesAreNotDescended) {
    MakeDir("C:\\DIR");
    MakeDir("C:\\DIR\\RO");
    MakeFile("C:\\DIR\\RO\\F", 5, kStamp);
    ASSERT_EQ(os::SetAttributes("C:\\DIR\\RO", 0x11), 0);
    uint8_t attributes = 0;
    ASSERT_EQ(os::GetAttributes("C:\\DIR\\RO", attributes), 0);
    std::vector<std::string> rows = {DirectoryDirRow("DIR", "")};
    SetMark(rows[0], ListKind::Directory, true);
    const SelectionCount count = CountDirectorySelection(rows, "*.*", 0x21);
    // Where the read-only bit was kept, RO reads back as 0x11 and its file is not reached, so the
    // count is 0. Where it was lost, RO is a plain 0x10 directory and F counts.
    EXPECT_EQ(count.count, attributes == 0x10 ? 1 : 0);
    ASSERT_EQ(os::SetAttributes("C:\\DIR\\RO", 0x10), 0);  // let the clean-up remove it
}

// The last two rows have the same text but only one of them is marked, so the sum is 100 + 23 and
// not 146.
TEST(CountArchiveSelection, SumsTheSizeColumnOfMarkedRows) {
    ArchiveEntry a, b;
    SetEntryName(a.header, "A", "");
    a.header.uncompressedSize = 100;
    SetEntryName(b.header, "B", "");
    b.header.uncompressedSize = 23;
    std::vector<std::string> rows = {ArchiveRowOf(a), ArchiveRowOf(b), ArchiveRowOf(b)};
    SetMark(rows[0], ListKind::Archive, true);
    SetMark(rows[2], ListKind::Archive, true);
    EXPECT_EQ(CountArchiveSelection(rows), (SelectionCount{2, 123}));
    EXPECT_EQ(CountArchiveSelection({}), (SelectionCount{0, 0}));
}

// List writes the bytes to T.ZEB, opens that file for reading and lists it from the open handle.
// The open is checked with EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a
// value.
class ArchiveListingTest : public ::testing::Test {
  protected:
    os::testing::ScopedDrives drives{{'C', os::testing::TempDir("shell-arch")}};
    ArchiveListing List(std::string_view bytes, int sortKey = 0, bool descending = false,
                        size_t maxRows = kMaxListRows) {
        MakeFileBytes("C:\\T.ZEB", bytes);
        os::File file;
        EXPECT_EQ(os::Open(file, "C:\\T.ZEB", os::Access::Read), 0);
        return ListArchiveRows(file, sortKey, descending, maxRows);
    }
};

TEST_F(ArchiveListingTest, EntriesBehindTheCommentWithTotals) {
    const std::vector<TestEntry> entries = {
        E("README", "TXT", 1000, 412, kStamp, 0x20, EntryFlags::kPassword, 0, "SUB\\", "note"),
        E("GONE", "BIN", 5000, 10, kStamp, 0x20, 0, 0x80, "", ""),  // passed over
        E("EMPTY", "", 0, 0, kStamp, 0x21, 0, 0, "", ""),
    };
    const std::string bytes = ArchiveBytes("archive comment", entries);
    // Offsets are given for every entry put in, the passed-over one included, so index 2 is EMPTY
    // although it is the second row.
    const auto offsets = testing::EntryOffsets("archive comment", entries);
    const ArchiveListing listing = List(bytes);
    EXPECT_EQ(listing.status, ListStatus::Ok);
    ASSERT_EQ(listing.rows.size(), 2u);
    // The first entry starts at 27, which is 12 plus the 15 characters of the archive comment. YY
    // stands for the password flag and the entry's own comment.
    EXPECT_EQ(
        listing.rows[0],
        "  README   TXT      1000        412  0.412  05/03/96  14:07:08  ...A  YY.        27");
    EXPECT_EQ(RowOffsetText(listing.rows[0]), "       27");
    // The first entry takes 35 + 4 + 4 + 412 = 455 bytes with its path and comment, the
    // passed-over one 35 + 10 = 45, and 27 + 455 + 45 = 527. Skipping an entry must still advance
    // by its full length.
    ASSERT_EQ(offsets[2], 527u);
    EXPECT_EQ(
        listing.rows[1],
        "  EMPTY                0          0  0.000  05/03/96  14:07:08  ..RA  ...       527");
    EXPECT_EQ(listing.totals.entryCount, 2u);
    EXPECT_EQ(listing.totals.totalOriginal, 6000);  // the passed-over entry counts here
    // Unlike the original sizes, the compressed sum leaves out the 10 bytes of the passed-over
    // entry.
    EXPECT_EQ(listing.totals.totalCompressed, 412);
    EXPECT_EQ(listing.totals.RatioText(), "0.069");  // 412 / 6000
    EXPECT_TRUE(listing.passwordEntriesSeen);
}

// With no original bytes the ratio is the fixed text 0.000, not the result of a division by zero.
TEST_F(ArchiveListingTest, EmptyArchiveHasNoRowsAndRatioZero) {
    const ArchiveListing listing = List(ArchiveBytes("", {}));
    EXPECT_EQ(listing.status, ListStatus::Ok);
    EXPECT_TRUE(listing.rows.empty());
    EXPECT_EQ(listing.totals.entryCount, 0u);
    EXPECT_EQ(listing.totals.RatioText(), "0.000");
    EXPECT_FALSE(listing.passwordEntriesSeen);
}

TEST_F(ArchiveListingTest, DamageEmptiesTheList) {
    const std::vector<TestEntry> entries = {E("A", "", 10, 5, kStamp), E("B", "", 10, 5, kStamp)};
    std::string badMagic = ArchiveBytes("", entries);
    // With an empty comment the first entry starts at 12 and takes 35 + 5 = 40 bytes, so the
    // second begins at 52. The first is intact, yet its row must not survive.
    badMagic[12 + 40] = 0x00;  // the second entry's magic
    const struct {
        std::string_view what;
        std::string bytes;
    } cases[] = {
        {"bad magic", badMagic},
        {"last entry past the end", ArchiveBytes("", entries).substr(0, 12 + 40 + 38)},
        {"short trailing header", ArchiveBytes("", entries) + std::string(20, '\x94')},
        {"comment past the end", ArchiveBytes("long comment", {}).substr(0, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ArchiveListing listing = List(c.bytes);
        EXPECT_EQ(listing.status, ListStatus::Damaged);
        EXPECT_TRUE(listing.rows.empty());
    }
}

TEST_F(ArchiveListingTest, TheRowBoundKeepsWhatWasRead) {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 5; ++i) entries.push_back(E("E" + std::to_string(i), "", 1, 1, kStamp));
    // Entries remain after the third row, so the status is Full, but the three rows are kept,
    // unlike after damage.
    const ArchiveListing three = List(ArchiveBytes("", entries), 0, false, 3);
    EXPECT_EQ(three.status, ListStatus::Full);
    EXPECT_EQ(three.rows.size(), 3u);
    const ArchiveListing five = List(ArchiveBytes("", entries), 0, false, 5);
    EXPECT_EQ(five.status, ListStatus::Ok);  // exactly full at the end of the file
    EXPECT_EQ(five.rows.size(), 5u);
}

// Position 73 tells the parts of a divided entry apart: N when it goes on in the next volume, P
// when it began in the previous one.
TEST_F(ArchiveListingTest, VolumeFlagsShowAsPAndN) {
    const ArchiveListing listing = List(
        ArchiveBytes("", {
                             E("FIRST", "", 100, 60, kStamp, 0x20, EntryFlags::kContinuesOnNext),
                             E("REST", "", 100, 30, kStamp, 0x20, EntryFlags::kContinuesPrevious),
                         }));
    ASSERT_EQ(listing.rows.size(), 2u);
    EXPECT_EQ(RowPart(listing.rows[0], 71, 73), "..N");
    EXPECT_EQ(RowPart(listing.rows[1], 71, 73), "..P");
}

// The entries are read as B, C, A. Merely reversing them would give A, C, B, so the expected order
// proves a real sort by name.
TEST_F(ArchiveListingTest, SortedByNameDescending) {
    const ArchiveListing listing = List(ArchiveBytes("",
                                                     {
                                                         E("B", "", 1, 1, kStamp),
                                                         E("C", "", 1, 1, kStamp),
                                                         E("A", "", 1, 1, kStamp),
                                                     }),
                                        1, true);
    EXPECT_EQ(Names(listing.rows), (Strings{"C", "B", "A"}));
}

}  // namespace
}  // namespace zeb
