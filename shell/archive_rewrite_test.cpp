// archive_rewrite_test.cpp — the temporary archives the shell builds: entries left out, new
// archive and entry comments; byte for byte against archives built by hand.
#include "shell/archive_rewrite.h"

#include <gtest/gtest.h>

#include "shell/testing/command_fixture.h"

namespace zeb {
namespace {

using namespace zeb::testing;

// Builds small archives in memory, runs one rewrite on them and compares the temporary file with
// an archive built from the expected entries. SetUp gives each test the same three entries, of
// which a test changes its own copy. Build writes the bytes to disk, calls the rewrite, checks its
// status and the untouched source, and hands back the output. The expected side comes from
// ArchiveBytes too, so a comparison covers lengths and order as well as text.
class ArchiveRewrite : public ::testing::Test {
  protected:
    void SetUp() override {
        entries = {Entry("ONE", "TXT", 100, 40), Entry("TWO", "", 30, 30),
                   Entry("THREE", "B", 64, 33)};
        // Only this entry has a path and a comment here, so dropping or moving a variable-length
        // part shows up as a byte difference.
        entries[1].path = "SUB\\DEEP\\";
        entries[1].comment = "old entry comment";
        entries[2].flags = EntryFlags::kPassword | EntryFlags::kFixedTables;
    }
    // Runs build on C:\A.ZEB holding bytes; returns the temporary file's bytes.
    std::string Build(const std::string& bytes,
                      const std::function<RewriteStatus(os::File&, os::File&)>& build,
                      RewriteStatus expected = RewriteStatus::Done) {
        MakeFileBytes("C:\\A.ZEB", bytes);
        os::File archive, temp;
        EXPECT_EQ(os::Open(archive, "C:\\A.ZEB", os::Access::Read), 0);
        EXPECT_EQ(os::Create(temp, "C:\\T.&&&", os::CreateKind::Private), 0);
        EXPECT_EQ(build(archive, temp), expected);
        // Both files are closed before FileBytes reads them back by name.
        os::Close(archive);
        os::Close(temp);
        EXPECT_EQ(FileBytes("C:\\A.ZEB"), bytes);  // the archive itself is only read
        return FileBytes("C:\\T.&&&");
    }
    os::testing::ScopedDrives drives{{'C', os::testing::TempDir("rewrite-c")}};
    std::vector<TestEntry> entries;
};

TEST_F(ArchiveRewrite, EntriesLeftOutAndPassedOverOnesDropped) {
    std::vector<TestEntry> withGone = entries;
    // GONE goes in at index 1, so the offsets are ONE 0, GONE 1, TWO 2, THREE 3; at[2] therefore
    // belongs to entries[1].
    withGone.insert(withGone.begin() + 1, Entry("GONE", "", 9, 9));
    withGone[1].reserved = kPassedOverBit;
    const std::string bytes = ArchiveBytes("archive comment", withGone);
    const std::vector<uint32_t> at = EntryOffsets("archive comment", withGone);
    const auto without = [&](std::vector<uint32_t> offsets) {
        return Build(
            bytes, [&](os::File& a, os::File& t) { return CopyArchiveWithout(a, t, offsets, {}); });
    };
    // Lists ONE and THREE. GONE is not listed, yet only TWO may remain, since the passed-over bit
    // drops it.
    EXPECT_EQ(without({at[0], at[3]}), ArchiveBytes("archive comment", {entries[1]}));
    EXPECT_EQ(without({at[2]}), ArchiveBytes("archive comment", {entries[0], entries[2]}));
    EXPECT_EQ(without({}), ArchiveBytes("archive comment", entries));
    // With every live entry listed, the result is still an archive: the header and its comment, no
    // entries.
    EXPECT_EQ(without({at[0], at[2], at[3]}), ArchiveBytes("archive comment", {}));
}

TEST_F(ArchiveRewrite, EscAndDamageStopTheCopy) {
    const std::string bytes = ArchiveBytes("", entries);
    int asked = 0;
    Build(
        bytes,
        [&](os::File& a, os::File& t) {
            // Answers false after the first entry and true after the second, so the third of the
            // three entries is never copied and the status is Broken.
            return CopyArchiveWithout(a, t, {}, [&] { return ++asked == 2; });
        },
        RewriteStatus::Broken);
    EXPECT_EQ(asked, 2);  // asked after each copied entry
    // One byte short at the end cuts into the last entry; the copy must report this rather than
    // end as Done.
    Build(
        bytes.substr(0, bytes.size() - 1),
        [&](os::File& a, os::File& t) { return CopyArchiveWithout(a, t, {}, {}); },
        RewriteStatus::Damaged);
    Build(
        "not an archive",
        [&](os::File& a, os::File& t) { return CopyWithArchiveComment(a, t, "x"); },
        RewriteStatus::Damaged);
}

TEST_F(ArchiveRewrite, ArchiveCommentReplacedAndCut) {
    const std::string bytes = ArchiveBytes("old", entries);
    // 809 bytes over the limit of 8191, so the stored text is a true prefix.
    const std::string longText(9000, 'L');
    const struct {
        std::string_view text, stored;
    } cases[] = {{"new comment", "new comment"},
                 {longText, std::string_view(longText).substr(0, 8191)},
                 {"x", "x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(Build(bytes, [&](os::File& a,
                                   os::File& t) { return CopyWithArchiveComment(a, t, c.text); }),
                  ArchiveBytes(c.stored, entries));
    }
    // The header keeps its other fields (a self-extracting or first-volume count).
    std::string counted = bytes;
    // The same two bytes are set in the input and in the expected archive, so a header rebuilt
    // from defaults would fail the comparison.
    counted[4] = 3;
    counted[6] = 0x40;
    std::string expected = ArchiveBytes("abc", entries);
    expected[4] = 3;
    expected[6] = 0x40;
    EXPECT_EQ(Build(counted,
                    [&](os::File& a, os::File& t) { return CopyWithArchiveComment(a, t, "abc"); }),
              expected);
}

TEST_F(ArchiveRewrite, EntryCommentGrowsOrShrinksItsEntry) {
    const std::string bytes = ArchiveBytes("c", entries);
    const std::vector<uint32_t> at = EntryOffsets("c", entries);
    const std::string longText(8500, 'e');
    // The old comment of entry 1 has 17 bytes: "short" shrinks the entry by 12, the 48-byte text
    // grows it by 31. The last case cuts 8500 bytes to 8191.
    const struct {
        size_t entry;
        std::string_view text, stored;
    } cases[] = {
        {1, "short", "short"},
        {1, "a much longer comment than the old entry comment",
         "a much longer comment than the old entry comment"},
        {0, "first", "first"},
        {2, longText, std::string_view(longText).substr(0, 8191)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        std::vector<TestEntry> expected = entries;
        expected[c.entry].comment = std::string(c.stored);
        EXPECT_EQ(Build(bytes,
                        [&](os::File& a, os::File& t) {
                            return CopyWithEntryComment(a, t, at[c.entry], c.text);
                        }),
                  ArchiveBytes("c", expected));
    }
    // One byte past a header is no entry start, so the offset must be refused as Damaged.
    Build(
        bytes, [&](os::File& a, os::File& t) { return CopyWithEntryComment(a, t, at[1] + 1, "x"); },
        RewriteStatus::Damaged);
}

}  // namespace
}  // namespace zeb
