// list_entries_test.cpp — the listing walk: what the sink lists and what is counted, the bound,
// damage behind a stub, and the row columns of large sizes.
#include "archive/list_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/testing/archive_builder.h"
#include "os/dos.h"
#include "os/files.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using testing::Bytes;

// Checks the listing walk against small archives built in memory, and the row columns against a
// header filled by hand. Raw makes entries with a fixed extension, time stamp and filler byte, so
// a test states just the sizes and flags it cares about. The fixture writes the archive to a
// temporary directory mapped as drive C, reopens it and runs ListEntries with a sink that records
// each name offered and accepts the chosen ones. Comparing the names seen with the totals
// separates what the walk offered from what was listed.
testing::RawEntry Raw(std::string name, uint32_t original, size_t data, uint8_t flags = 0,
                      uint8_t reserved = 0) {
    testing::RawEntry e;
    e.name = std::move(name);
    e.extension = "TXT";
    e.uncompressedSize = original;
    e.data = Bytes(data, 0x55);
    e.timeStamp = os::PackDosTime({1996, 3, 5, 14, 7, 8});
    e.flags = flags;
    e.reserved = reserved;
    return e;
}

// The members are built in order of declaration: root must come before drives, which maps C to it.
class ListEntriesTest : public ::testing::Test {
  protected:
    std::string root = os::testing::TempDir("list_entries");
    os::testing::ScopedDrives drives{{'C', root}};
    os::File file;

    // Writes the bytes as C:\L.ZEB, opens it and lists the names the sink takes.
    EntryListing List(const Bytes& bytes, uint32_t base, const std::vector<std::string>& taken,
                      std::vector<std::string>& seen, size_t maxListed = SIZE_MAX) {
        // The writing handle is closed before the file is opened for reading. The checks are
        // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns
        // a value. Names are appended to seen, so a caller that lists twice must clear it in
        // between.
        os::File out;
        EXPECT_EQ(os::Create(out, "C:\\L.ZEB"), 0);
        EXPECT_EQ(os::Write(out, bytes).count, bytes.size());
        EXPECT_EQ(os::Close(out), 0);
        EXPECT_EQ(os::Open(file, "C:\\L.ZEB", os::Access::Read), 0);
        const EntryListing listing = ListEntries(
            file, base,
            [&](const ArchiveEntry& entry) {
                const std::string name = EntryNamePart(entry.header);
                seen.push_back(name);
                return std::find(taken.begin(), taken.end(), name) != taken.end();
            },
            maxListed);
        os::Close(file);
        return listing;
    }
};

TEST_F(ListEntriesTest, CountsTheListedEntriesAndEveryHeaderRead) {
    const std::vector<testing::RawEntry> entries = {
        Raw("A", 1000, 400, EntryFlags::kPassword),
        Raw("HOST", 5000, 10, 0, 0x80),  // passed over: never given to the sink
        Raw("B", 300, 100, EntryFlags::kContinuesPrevious),
        Raw("C", 20, 20),
    };
    // Five bytes ahead of the archive make the base 5, so the walk has to start from the base and
    // not from the start of the file.
    const Bytes stub = {'M', 'Z', 0, 0, 0};
    Bytes bytes = stub;
    const Bytes archive = testing::BuildArchive(entries, "note");
    bytes.insert(bytes.end(), archive.begin(), archive.end());
    // Each case sums the taken entries alone: A, B and C give 1000 + 300 + 20 = 1320 original and
    // 400 + 100 + 20 = 520 compressed. The password result turns false once A, its one carrier, is
    // not taken.
    const struct {
        std::vector<std::string> taken;
        uint32_t count;
        int64_t original, compressed;
        bool password;
    } cases[] = {
        {{"A", "B", "C"}, 3, 1320, 520, true},
        {{"B", "C"}, 2, 320, 120, false},
        {{}, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<std::string> seen;
        const EntryListing listing = List(bytes, static_cast<uint32_t>(stub.size()), c.taken, seen);
        EXPECT_EQ(listing.status, ListStatus::Ok);
        EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_EQ(listing.listed.entryCount, c.count);
        EXPECT_EQ(listing.listed.totalOriginal, c.original);
        EXPECT_EQ(listing.listed.totalCompressed, c.compressed);
        EXPECT_EQ(listing.passwordEntriesSeen, c.password);
        // Whatever is listed: every header, and the files the archive header counts.
        EXPECT_EQ(listing.originalRead, 6320);
        // The three files are A, HOST and C. B continues an earlier piece, so its 300 bytes are in
        // the 6320 but not here: 6320 - 300 = 6020.
        EXPECT_EQ(listing.filesRead, 3u);
        EXPECT_EQ(listing.bytesRead, 6020u);
    }
}

TEST_F(ListEntriesTest, StopsAtTheBoundOnlyWithEntriesLeft) {
    std::vector<testing::RawEntry> entries;
    for (const char* name : {"A", "B", "C"}) entries.push_back(Raw(name, 1, 1));
    const Bytes bytes = testing::BuildArchive(entries);
    const std::vector<std::string> all = {"A", "B", "C"};
    std::vector<std::string> seen;
    // With two listed, C is still unread, so the walk stops before offering it. With a bound of 3
    // the file is used up when the bound is reached, and the result is Ok.
    EXPECT_EQ(List(bytes, 0, all, seen, 2).status, ListStatus::Full);
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B"}));
    seen.clear();
    EXPECT_EQ(List(bytes, 0, all, seen, 3).status, ListStatus::Ok);
    // Entries the sink does not list do not count towards the bound.
    seen.clear();
    // A and B are refused and leave the count at 0, so the walk goes on to C, which fills the
    // bound just as the file ends.
    EXPECT_EQ(List(bytes, 0, {"C"}, seen, 1).status, ListStatus::Ok);
    EXPECT_EQ(seen, all);
}

TEST_F(ListEntriesTest, DamageKeepsWhatWasListedAndSaysWhere) {
    const std::vector<testing::RawEntry> entries = {Raw("A", 10, 10), Raw("B", 10, 10)};
    Bytes bytes = testing::BuildArchive(entries);
    // The first entry starts 12 bytes in, as the archive is built without a comment, so the second
    // follows after the first one's full length.
    const size_t second = 12 + testing::EntryBytes(entries[0]).size();
    bytes[second] = 0;  // the second entry's magic
    std::vector<std::string> seen;
    const EntryListing listing = List(bytes, 0, {"A", "B"}, seen);
    EXPECT_EQ(listing.status, ListStatus::Damaged);
    // The offset reported is that of the entry that failed, not the end of the last good one's
    // data or the point where reading stopped inside it.
    EXPECT_EQ(listing.damagedAt, second);
    EXPECT_EQ(listing.listed.entryCount, 1u);
    EXPECT_EQ(seen, (std::vector<std::string>{"A"}));
}

TEST(EntryColumns, ATenDigitSizeMovesTheColumnsAndKeepsThemWhole) {
    ArchiveEntry e;
    SetEntryName(e.header, "BIG", "BIN");
    // Above the largest signed 32-bit value, so a signed conversion on the way would show up as a
    // negative number.
    e.header.uncompressedSize = 4000000000u;
    e.header.timeStamp = os::PackDosTime({1996, 3, 5, 14, 7, 8});
    // Read-only (0x01) and archive (0x20), which gives "..RA"; 0x27 further down adds hidden and
    // system.
    e.header.attributes = 0x21;
    e.header.flags = EntryFlags::kPassword | EntryFlags::kContinuesOnNext;
    e.header.commentLength = 3;
    e.dataLength = 1234567890;
    e.offset = 4000000001u;
    // Both sizes have ten digits in nine-wide columns, so the ratio starts two positions later
    // than usual. The ratio is 1234567890 / 4000000000 = 0.3086, shown as 0.309.
    EXPECT_EQ(EntryColumns(e),
              "  BIG      BIN 4000000000  1234567890  0.309  05/03/96  14:07:08  ..RA  YYN");
    EXPECT_EQ(ArchiveRowOf(e), EntryColumns(e) + " 4000000001");
    EXPECT_EQ(AttributeLetters(0x27), "HSRA");
    EXPECT_EQ(FlagLetters(e.header), "YYN");
}

}  // namespace
}  // namespace zeb
