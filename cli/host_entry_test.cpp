// host_entry_test.cpp — the host table: its documented bytes, growth, the refusals of hostile
// tables, link targets, and the replay of the inputs kept from fuzzing.
#include "cli/host_entry.h"

#include <gtest/gtest.h>

#include "cli/testing/host_table_check.h"
#include "os/host_meta.h"
#include "os/testing/testing.h"

namespace zeb::cli {
namespace {

// Builds host records, encodes them with HostTableWriter and checks what ReadHostTable makes of
// the bytes against a set of entry keys. Tests of damaged tables edit the finished bytes and then
// recompute the closing check value, so that the reader gets as far as the fault meant instead of
// stopping at the checksum. The record rules are also tested directly through RecordProblem. Link
// targets, 8.3 name matching and the inputs kept from fuzzing are tested without building a table
// here.
HostRecord File(std::string stored, std::string dos, std::string host) {
    HostRecord r;
    r.storedPath = std::move(stored);
    r.dosName = std::move(dos);
    r.hostPath = std::move(host);
    r.mode = 0644;
    r.seconds = 1706778000;
    r.nanoseconds = 123456789;
    return r;
}

// The stored path and DOS name stay empty, because a folder or link pairs with no ordinary entry.
// The times stay zero.
HostRecord Other(HostKind kind, std::string host, std::string target = {}) {
    HostRecord r;
    r.kind = kind;
    r.hostPath = std::move(host);
    r.target = std::move(target);
    r.mode = 0755;
    return r;
}

// Records go in as given, in the order given. The tests of refused records rely on the writer
// taking them unchecked, so that it is the reader that turns them down.
std::vector<uint8_t> Table(const std::vector<HostRecord>& records) {
    HostTableWriter writer;
    for (const HostRecord& r : records) writer.Add(r);
    return writer.Finish();
}

// Fixes the check value after a test changed bytes of a table.
void Reseal(std::vector<uint8_t>& table) {
    // Everything but the last four bytes is what the check value covers, so the table must be at
    // least four bytes long.
    const std::vector<uint8_t> body(table.begin(), table.end() - 4);
    table = body;
    // Bitwise CRC-32: reflected polynomial, start value of all ones, inverted at the end. It is
    // worked out here without the table code, so the two check each other.
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t b : body) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    // Low byte first: the value 0x98C6C0D8 is stored as D8 C0 C6 98, as at the end of the
    // documented table below.
    for (int i = 0; i < 4; ++i) table.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}

TEST(HostTable, EncodesTheDocumentedBytes) {
    HostRecord r = File("", "A.TXT", "a.txt");
    // Five different bytes make a wrong byte order show up: they must come out as 05 04 03 02 01,
    // padded with zeros to eight.
    r.seconds = 0x0102030405;
    r.nanoseconds = 7;
    // The body length 0x1E is the 20 fixed bytes plus five for "A.TXT" and five for "a.txt". The
    // mode 0644 is 0x01A4 and so is written as A4 01.
    const std::vector<uint8_t> expected = {
        0x5A, 0x45, 0x42, 0x48, 0x01, 0x01, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00,  // preamble
        0x01, 0x1E, 0x00, 0x00, 0x00,                                            // file, 30 bytes
        0x00, 0x05, 0x41, 0x2E, 0x54, 0x58, 0x54,                                // "", "A.TXT"
        0x05, 0x00, 0x61, 0x2E, 0x74, 0x78, 0x74,                                // "a.txt"
        0xA4, 0x01,                                                              // 0644
        0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00,                          // seconds
        0x07, 0x00, 0x00, 0x00, 0x00, 0x00,                                      // ns, no target
        0xD8, 0xC0, 0xC6, 0x98};                                                 // CRC-32
    EXPECT_EQ(Table({r}), expected);
}

TEST(HostTable, ReadsBackFilesFoldersAndLinks) {
    const std::vector<HostRecord> records = {
        File("", "LON~RPHM.TEX", "long file name.text"),
        File("SUB\\", "B", "Sub/b"),
        Other(HostKind::Folder, "empty/inner"),
        Other(HostKind::Link, "Sub/to-b", "b"),
    };
    // The third key has no record. That must raise no problem, and FileOf must give null for it,
    // which leaves such an entry with its 8.3 name.
    const HostView view = ReadHostTable(
        Table(records), {HostKey("", "LON~RPHM.TEX"), HostKey("SUB\\", "B"), HostKey("", "X")});
    EXPECT_EQ(view.problems, std::vector<std::string>{});
    ASSERT_EQ(view.files.size(), 2u);
    EXPECT_EQ(*view.FileOf("SUB\\", "B"), records[1]);
    EXPECT_EQ(view.FileOf("", "X"), nullptr);
    ASSERT_EQ(view.folders.size(), 1u);
    EXPECT_EQ(view.folders[0], records[2]);
    ASSERT_EQ(view.links.size(), 1u);
    EXPECT_EQ(view.links[0], records[3]);
}

TEST(HostTable, LaterMinorVersionsGrowWithoutBreakingThisReader) {
    std::vector<uint8_t> table = Table({File("", "A.TXT", "a.txt")});
    table[5] = 7;  // minor version
    // A field appended to the record's body, and a record of an unknown kind after it.
    table[13] += 3;
    // The first three bytes lengthen the file record's body from 30 to 33, matching the length
    // byte raised at offset 13 (12 bytes of preamble, then the kind). The rest is a whole record:
    // kind 9, length 2 in four bytes, and two bytes of body. The reader has to step over both by
    // their lengths.
    const std::vector<uint8_t> extra = {0xEE, 0xEE, 0xEE, 9, 2, 0, 0, 0, 0xAB, 0xCD};
    table.insert(table.end() - 4, extra.begin(), extra.end());
    // The count starts at offset 8 and includes the record of unknown kind. Left at 1, the added
    // record would count as bytes after the last one.
    table[8] = 2;  // two records
    Reseal(table);
    const HostView view = ReadHostTable(table, {HostKey("", "A.TXT")});
    EXPECT_EQ(view.problems, std::vector<std::string>{});
    ASSERT_NE(view.FileOf("", "A.TXT"), nullptr);
    EXPECT_EQ(view.FileOf("", "A.TXT")->hostPath, "a.txt");
}

TEST(HostTable, HostileRecordsAreRefusedOneByOne) {
    const struct {
        HostRecord record;
        std::string problem;
    } cases[] = {
        {File("", "A.TXT", "../a.txt"),
         "host file '../a.txt' refused: a '..' part in its host path"},
        {File("SUB\\", "A.TXT", "sub/../a.txt"), "a '..' part"},
        {File("", "A.TXT", "/etc/a.txt"), "an absolute host path"},
        {File("", "A.TXT", ""), "an empty host path"},
        {File("SUB\\", "A.TXT", "sub//a.txt"), "an empty part"},
        {File("SUB\\", "A.TXT", "./a.txt"), "a '.' part"},
        {File("", "A.TXT", std::string("a\0.txt", 6)), "a NUL byte"},
        {File("", "A.TXT", "\xFF\xFE.txt"), "not UTF-8"},
        {File("", "A.TXT", "b.txt"), "a host name that disagrees with its entry's name"},
        {File("", "A.TXT", "sub/a.txt"), "disagrees with its entry's path"},
        {File("SUB\\", "A.TXT", "other/a.txt"), "a host name that disagrees"},
        {File("", "A.TXT", std::string(300, 'a')), "longer than 255 bytes"},
        {File("", "NO.TXT", "no.txt"), "it names no entry"},
        {Other(HostKind::Link, "l", ""), "a link without a target"},
        {Other(HostKind::Link, "l", std::string("a\0b", 3)), "a NUL byte in its link target"},
        {Other(HostKind::Folder, "d", "x"), "a link target on a folder"},
        {Other(HostKind::Folder, "/d"), "an absolute host path"},
    };
    // Two files with the same DOS name in different folders: the key needs the stored path to tell
    // them apart.
    const std::unordered_set<std::string> keys = {HostKey("", "A.TXT"), HostKey("SUB\\", "A.TXT")};
    for (const auto& c : cases) {
        // This record follows the bad one in the table, so it shows whether the reader finds its
        // place again after a refusal.
        HostRecord good = File("SUB\\", "A.TXT", "sub/a.txt");
        const HostView view = ReadHostTable(Table({c.record, good}), keys);
        ASSERT_EQ(view.problems.size(), 1u) << c.problem;
        // The problem is searched for as a part of the line, so most cases name just the reason;
        // the first case spells out the whole line.
        EXPECT_NE(view.problems[0].find(c.problem), std::string::npos) << view.problems[0];
        // The refused record costs only itself: a record after it still holds.
        if (c.record.storedPath != "SUB\\") {
            EXPECT_NE(view.FileOf("SUB\\", "A.TXT"), nullptr);
        }
    }
    HostRecord modeBits = File("", "A.TXT", "a.txt");
    // 010000 is the first value above the limit of 07777, just as 1'000'000'000 is the first count
    // of nanoseconds that makes a full second.
    modeBits.mode = 010000;
    HostRecord nanos = File("", "A.TXT", "a.txt");
    nanos.nanoseconds = 1'000'000'000;
    EXPECT_EQ(RecordProblem(modeBits), "permission bits beyond 07777");
    EXPECT_EQ(RecordProblem(nanos), "a time with more than 999999999 nanoseconds");
}

// Records checked one after the other: a record's folders are judged by its own paths, whatever
// the record before had.
TEST(HostTable, EachRecordsFoldersAreJudgedByItsOwnPaths) {
    const struct {
        HostRecord record;
        std::string problem;
    } cases[] = {
        {File("SUB\\", "A.TXT", "sub/a.txt"), ""},
        {File("OTHER\\", "B.TXT", "sub/b.txt"), "a host name that disagrees"},
        {File("SUB\\", "A.TXT", "sub/a.txt"), ""},
        {File("SUB\\", "C.TXT", "other/c.txt"), "a host name that disagrees"},
        {File("SUB\\", "D.TXT", "sub/d.txt"), ""},
        {File("SUB\\", "E.TXT", "sub/x.txt"), "a host name that disagrees"},
        {File("SUB\\", "F.TXT", "sub/f.txt"), ""},
        {File("SUB\\IN\\", "G.TXT", "sub/g.txt"), "disagrees with its entry's path"},
    };
    for (const auto& c : cases) {
        const std::string problem = RecordProblem(c.record);
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "") << c.record.hostPath;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos)
                << c.record.hostPath << ": " << problem;
        }
    }
}

TEST(HostTable, DuplicatesAreRefusedOnBothSides) {
    const std::unordered_set<std::string> keys = {HostKey("", "A.TXT"), HostKey("", "B.TXT")};
    // The host paths differ in case, so the shared key is the clash here. Neither record can be
    // preferred: both are dropped, with a problem line for each.
    const HostView sameKey =
        ReadHostTable(Table({File("", "A.TXT", "a.txt"), File("", "A.TXT", "A.txt")}), keys);
    EXPECT_TRUE(sameKey.files.empty());
    EXPECT_EQ(sameKey.problems.size(), 2u);
    // With a host path used twice the first record stays and the later one is refused, even though
    // they are of different kinds.
    const HostView samePath =
        ReadHostTable(Table({File("", "A.TXT", "a.txt"), Other(HostKind::Folder, "a.txt")}), keys);
    EXPECT_EQ(samePath.files.size(), 1u);
    EXPECT_TRUE(samePath.folders.empty());
    ASSERT_EQ(samePath.problems.size(), 1u);
    EXPECT_NE(samePath.problems[0].find("used twice"), std::string::npos);
}

TEST(HostTable, BrokenTablesAreRefusedWhole) {
    const std::vector<uint8_t> good = Table({File("", "A.TXT", "a.txt")});
    // The table is taken by value, so resealing changes a copy and "good" can serve the next case.
    const auto problemOf = [](std::vector<uint8_t> table, bool reseal) {
        if (reseal) Reseal(table);
        const HostView view = ReadHostTable(table, {HostKey("", "A.TXT")});
        EXPECT_TRUE(view.files.empty());
        return view.problems.empty() ? std::string() : view.problems[0];
    };
    // The good table has 51 bytes: 12 of preamble, 5 of record head, 30 of body and 4 of check
    // value. After the cut and the resealing, 20 of the 30 body bytes are left, with a check value
    // that fits.
    std::vector<uint8_t> cut(good.begin(), good.end() - 10);
    EXPECT_EQ(problemOf(cut, true), "record 1 of the host table is cut short");
    EXPECT_EQ(problemOf({good.begin(), good.begin() + 10}, false), "the host table is cut short");
    std::vector<uint8_t> flipped = good;
    // This changes a character inside the DOS name and leaves the structure intact, so without
    // resealing the check value alone can give it away.
    flipped[20] ^= 1;
    EXPECT_EQ(problemOf(flipped, false), "the host table fails its check value");
    std::vector<uint8_t> counted = good;
    // The count becomes 0x00FF00FF, or 16,711,935, far beyond both kMaxHostRecords and what 51
    // bytes could hold.
    counted[8] = 0xFF;
    counted[10] = 0xFF;
    EXPECT_EQ(problemOf(counted, true), "the host table counts more records than it can hold");
    std::vector<uint8_t> major = good;
    major[4] = 2;
    EXPECT_EQ(problemOf(major, true), "the host table has version 2.1; this zeb reads version 1.x");
    std::vector<uint8_t> mark = good;
    mark[0] = 'X';
    EXPECT_EQ(problemOf(mark, true), "the host table does not begin with its mark");
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end() - 4, 0);
    EXPECT_EQ(problemOf(trailing, true), "the host table holds bytes after its last record");
    // One byte over the limit. The zeros have no mark and no fitting check value either, so the
    // expected text also shows that the size is judged first.
    std::vector<uint8_t> oversized(kMaxHostTable + 1, 0);
    EXPECT_EQ(problemOf(oversized, false), "the host table is larger than 64 MiB");
}

TEST(HostTable, LinksStayInsideTheirRoot) {
    const std::unordered_set<std::string> links = {"sub/up", "sub/to-b"};
    // The ".." parts are counted from the link's own folder: from "sub/l", one reaches the root
    // and a second goes above it. "up/../x" is refused because it goes on through the link sub/up,
    // while "sub/to-b" may itself be a link because nothing follows it.
    const struct {
        std::string_view link, target;
        bool inside;
    } cases[] = {
        {"l", "a.txt", true},        {"sub/l", "../a.txt", true}, {"sub/l", "../../a.txt", false},
        {"l", "/etc/passwd", false}, {"l", "..", false},          {"sub/l", "./x/../../b", true},
        {"sub/l", "up/../x", false}, {"l", "sub/to-b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkStaysInside(c.link, c.target, links), c.inside) << c.link << " " << c.target;
}

TEST(HostTable, DosViewsOfHostNames) {
    EXPECT_TRUE(os::CouldBeDosViewOf("readme.txt", "README.TXT"));
    EXPECT_TRUE(os::CouldBeDosViewOf("My Document.final.txt", "MYD~KJPK.TXT"));
    EXPECT_TRUE(os::CouldBeDosViewOf("Readme.Txt", "REA~7W7Y.TXT"));
    EXPECT_TRUE(os::CouldBeDosViewOf("long file name.text", "LON~RPHM.TEX"));
    // After a clash: another hash, and after many '~' and seven characters.
    EXPECT_TRUE(os::CouldBeDosViewOf("long file name.text", "LON~Z9Z9.TEX"));
    EXPECT_TRUE(os::CouldBeDosViewOf("long file name.text", "~ABCDEFG.TEX"));
    // The extension has to agree as well: "text" shortens to TEX, never to TXT, and a name with an
    // extension does not match a DOS name without one.
    EXPECT_FALSE(os::CouldBeDosViewOf("long file name.text", "LON~RPHM.TXT"));
    EXPECT_FALSE(os::CouldBeDosViewOf("readme.txt", "OTHER.TXT"));
    EXPECT_FALSE(os::CouldBeDosViewOf("readme.txt", "REA~AAAA"));
}

TEST(HostTable, KeptFuzzInputsHoldTheRules) {
    const auto inputs =
        os::testing::KeptInputs(std::string(ZEB_SOURCE_DIR) + "/cli/testdata/host_table");
    // A wrong folder would give an empty list and let the loop below pass without checking
    // anything.
    EXPECT_GE(inputs.size(), 8u);
    for (const auto& in : inputs) EXPECT_EQ(testing::CheckHostTable(in.bytes), "") << in.name;
}

}  // namespace
}  // namespace zeb::cli
