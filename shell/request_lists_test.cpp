// request_lists_test.cpp — file lists of marked rows and entry lists of whole archives.
#include "shell/request_lists.h"

#include <gtest/gtest.h>

#include "shell/list_rows.h"
#include "shell/listing.h"
#include "shell/testing/command_fixture.h"

namespace zeb {
namespace {

using namespace zeb::testing;

// Runs the list builders against real files on a temporary directory mapped as drive C. The
// fixture reads directory rows and marks them by name, as input for FileListOf; ScanArchiveTest
// builds on it and feeds archives to ScanArchive as raw bytes, which lets a test damage or cut
// them at exact positions.
class RequestLists : public ::testing::Test {
  protected:
    os::testing::ScopedDrives drives{{'C', os::testing::TempDir("lists-c")}};
    std::vector<std::string> Rows() {
        return ReadDirectoryRows("C:\\", "*.*", 0x21, 0, false).rows;
    }
    static void Mark(std::vector<std::string>& rows, std::string_view name) {
        for (std::string& row : rows) {
            if (rowFileName(row) == name) SetMark(row, ListKind::Directory, true);
        }
    }
};

TEST_F(RequestLists, NeitherExchangeFilesNorTheArchiveItself) {
    MakeDir("C:\\DIR");
    MakeFile("C:\\DIR\\KEEP.TXT", 1, kStamp);
    MakeFile("C:\\DIR\\NEW.ZEB", 12, kStamp);
    MakeFile("C:\\DIR\\RQSTFZEB.&&&", 80, kStamp);
    MakeFile("C:\\OTHER.ZEB", 12, kStamp);
    std::vector<std::string> rows = Rows();
    Mark(rows, "DIR");
    Mark(rows, "OTHER.ZEB");
    // DIR is marked, but its NEW.ZEB is the target archive and RQSTFZEB.&&& an exchange file, so
    // only KEEP.TXT comes from it.
    EXPECT_EQ(FileListOf(rows, "*.*", 0x21, "C:\\DIR\\NEW.ZEB"),
              (std::vector<std::string>{"DIR\\KEEP.TXT", "OTHER.ZEB"}));
    // With the target changed, the directly marked OTHER.ZEB drops out and NEW.ZEB becomes an
    // ordinary file. The exclusion thus covers marked file rows as well as files found in
    // directories.
    EXPECT_EQ(FileListOf(rows, "*.*", 0x21, "C:\\OTHER.ZEB"),
              (std::vector<std::string>{"DIR\\KEEP.TXT", "DIR\\NEW.ZEB"}));
    EXPECT_EQ(FileListOf(rows, "*.TXT", 0x21, "C:\\X.ZEB"),
              (std::vector<std::string>{"DIR\\KEEP.TXT", "OTHER.ZEB"}));  // marked files stay
    // An empty mask finds nothing below DIR, while the marked file row never meets the mask.
    EXPECT_EQ(FileListOf(rows, "", 0x21, "C:\\X.ZEB"), (std::vector<std::string>{"OTHER.ZEB"}));
}

TEST_F(RequestLists, APathARecordCannotHoldIsFound) {
    const std::vector<std::string> fits = {"A", std::string(79, 'x')};
    EXPECT_EQ(OverlongPath(fits), nullptr);
    // Two paths are too long, so the test also shows that the first one is returned.
    const std::vector<std::string> over = {"A", std::string(80, 'y'), std::string(81, 'z')};
    ASSERT_NE(OverlongPath(over), nullptr);
    EXPECT_EQ(*OverlongPath(over), over[1]);
}

class ScanArchiveTest : public RequestLists {
  protected:
    ArchiveScan Scan(const std::string& bytes) {
        MakeFileBytes("C:\\A.ZEB", bytes);
        os::File file;
        EXPECT_EQ(os::Open(file, "C:\\A.ZEB", os::Access::Read), 0);
        return ScanArchive(file);
    }
};

TEST_F(ScanArchiveTest, ListsWholeEntriesAndCountsEveryHeader) {
    std::vector<TestEntry> entries = {
        Entry("A", "", 10, 4), Entry("B", "", 20, 5, EntryFlags::kContinuesPrevious),
        Entry("C", "", 30, 6, EntryFlags::kPassword), Entry("D", "", 40, 7)};
    entries[3].reserved = kPassedOverBit | EntryFlags::kPassword;
    const std::vector<uint32_t> at = EntryOffsets("comment", entries);
    const ArchiveScan scan = Scan(ArchiveBytes("comment", entries));
    EXPECT_EQ(scan.status, ArchiveScan::Status::Ok);
    EXPECT_EQ(scan.headers, 4u);
    // 10 + 20 + 30 + 40: the continued entry B and the passed-over entry D count here too.
    EXPECT_EQ(scan.bytes, 100);
    EXPECT_TRUE(scan.passwordSeen);
    // Only A and C are requested. B continues an earlier volume and D is passed over.
    EXPECT_EQ(scan.offsets, (std::vector<uint32_t>{at[0], at[2]}));
    const ArchiveScan empty = Scan(ArchiveBytes("", {}));
    EXPECT_EQ(empty.status, ArchiveScan::Status::Ok);
    EXPECT_EQ(empty.headers, 0u);
    EXPECT_TRUE(empty.offsets.empty());
}

TEST_F(ScanArchiveTest, EveryDamageFailsTheScan) {
    const std::string good = ArchiveBytes("c", {Entry("A", "", 10, 4), Entry("B", "", 20, 5)});
    std::string badMagic = good;
    // 12 bytes of archive header, 1 of comment and 35 + 4 for entry A put entry B at offset 52.
    badMagic[12 + 1 + 35 + 4] ^= 0x55;  // the second entry's magic
    std::string zeroLength = good;
    // Entry A starts at 13, after the archive header and comment; the field two bytes into it is
    // set to zero.
    PutLe32(reinterpret_cast<uint8_t*>(zeroLength.data()) + 13 + 2, 0);
    // Only the 12-byte header is left, and it now announces 5 comment bytes that do not follow.
    std::string commentPastEnd = good.substr(0, 12);
    commentPastEnd[10] = 5;
    for (const std::string& bytes :
         {good.substr(0, good.size() - 1), badMagic, zeroLength, commentPastEnd, good + "x"}) {
        EXPECT_EQ(Scan(bytes).status, ArchiveScan::Status::Damaged) << bytes.size();
    }
    // Every cut of a good archive either fails or ends at an entry boundary.
    for (size_t n = 12; n < good.size(); ++n) {
        const ArchiveScan scan = Scan(good.substr(0, n));
        // At 13 the archive ends after its comment with no entries, and at 13 + 39 = 52 it ends
        // right after entry A. Both look like complete archives, so a cut there cannot be noticed.
        EXPECT_TRUE(scan.status == ArchiveScan::Status::Damaged || n == 13 || n == 13 + 39) << n;
    }
}

}  // namespace
}  // namespace zeb
