// archive_rewrite_test.cpp — an archive written anew behind a stub: entries left out under a
// new header, a new archive comment, a stop after a copied entry, a read fault.
#include "archive/archive_rewrite.h"

#include <gtest/gtest.h>

#include "archive/testing/archive_builder.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the rewrites byte for byte against archives put together in memory. The fixture writes a
// five-byte stub and an archive of four entries to disk, Written runs one rewrite on it and reads
// the output back, and each test joins the expected parts with Append. Because the archive does
// not begin at 0, a mix-up of file offsets and offsets from the base shows up.
void Append(Bytes& to, std::span<const uint8_t> bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// An entry of a stored name and data bytes (the rewrite never reads the data).
testing::RawEntry Entry(std::string_view name, size_t dataLength, bool passedOver = false) {
    testing::RawEntry entry;
    entry.name = name;
    // Filled with the name's first letter, so that data of one entry cannot pass for that of
    // another.
    entry.data = Bytes(dataLength, static_cast<uint8_t>(name[0]));
    if (passedOver) entry.reserved = kPassedOverBit;
    return entry;
}

class ArchiveRewriteTest : public ::testing::Test {
  protected:
    std::string root = os::testing::TempDir("archive_rewrite");
    os::testing::ScopedDrives drives{{'C', root}};
    const Bytes stub = {'S', 'T', 'U', 'B', '!'};
    // Only C is marked as passed over: RewriteWithout must drop it unasked, while
    // RewriteWithComment must keep it.
    const testing::RawEntry entries[4] = {Entry("A", 10), Entry("B", 20), Entry("C", 5, true),
                                          Entry("D", 3)};
    const Bytes a = testing::EntryBytes(entries[0]), b = testing::EntryBytes(entries[1]),
                c = testing::EntryBytes(entries[2]), d = testing::EntryBytes(entries[3]);
    ArchiveHeader header;
    Bytes archive;

    void SetUp() override {
        // The count leaves out the passed-over entry. The byte total of 100 is not the sum of the
        // data, which is 38; the rewrites carry such header values along without checking them.
        header.fileCount = 3;
        header.byteTotal = 100;
        header.commentLength = 2;
        archive = stub;
        Append(archive, testing::BuildArchive({entries[0], entries[1], entries[2], entries[3]},
                                              "hi", header.fileCount, header.byteTotal));
        os::File f;
        ASSERT_EQ(os::Create(f, "C:\\ARC.EXE"), 0);
        ASSERT_EQ(os::Write(f, archive).count, archive.size());
        ASSERT_EQ(os::Close(f), 0);
    }

    // Runs a rewrite into C:\OUT.ZEB and gives what was written.
    template <typename Rewrite>
    Bytes Written(Rewrite rewrite, RewriteResult& result) {
        os::File in, out;
        // Opened for reading only, as a rewrite must not write to its archive.
        EXPECT_EQ(os::Open(in, "C:\\ARC.EXE", os::Access::Read), 0);
        EXPECT_EQ(os::Create(out, "C:\\OUT.ZEB"), 0);
        result = rewrite(in, out);
        uint32_t size = 0;
        os::Size(out, size);
        Bytes bytes(size);
        // The rewrite leaves the position behind its last write, so reading back has to begin with
        // a seek.
        os::Seek(out, 0);
        if (size != 0) {
            EXPECT_EQ(os::Read(out, bytes).count, size);
        }
        os::Close(in);
        os::Close(out);
        return bytes;
    }
};

TEST_F(ArchiveRewriteTest, EntriesLeftOutUnderANewHeaderWithTheOldComment) {
    ArchiveHeader changed = header;
    changed.fileCount = 2;
    changed.byteTotal = 60;
    changed.commentLength = 0;  // the old comment's length is written
    // The offset of B from the start of the file: the stub, the archive header, the two bytes of
    // "hi" and all of A come before it.
    const uint32_t bAt = static_cast<uint32_t>(stub.size() + kArchiveHeaderSize + 2 + a.size());
    RewriteResult r;
    const Bytes out = Written(
        [&](os::File& in, os::File& o) {
            return RewriteWithout(in, o, static_cast<uint32_t>(stub.size()), {bAt}, changed, {});
        },
        r);
    changed.commentLength = 2;
    Bytes expected;
    Append(expected, EncodeArchiveHeader(changed));
    Append(expected, Bytes{'h', 'i'});
    Append(expected, a);
    Append(expected, d);  // the entry passed over is dropped as well
    EXPECT_EQ(r.status, RewriteStatus::Done);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(out, expected);
}

TEST_F(ArchiveRewriteTest, ANewCommentKeepsTheHeaderAndEveryByteAfterIt) {
    RewriteResult r;
    const Bytes out = Written(
        [&](os::File& in, os::File& o) {
            return RewriteWithComment(in, o, static_cast<uint32_t>(stub.size()), "new text");
        },
        r);
    ArchiveHeader changed = header;
    // The eight characters of "new text"; the other header fields must come through unchanged.
    changed.commentLength = 8;
    Bytes expected;
    Append(expected, EncodeArchiveHeader(changed));
    for (const Bytes& part : {Bytes{'n', 'e', 'w', ' ', 't', 'e', 'x', 't'}, a, b, c, d})
        Append(expected, part);
    EXPECT_EQ(r.status, RewriteStatus::Done);
    EXPECT_EQ(out, expected);
}

TEST_F(ArchiveRewriteTest, StopIsAskedAfterEachCopiedEntry) {
    int asked = 0;
    RewriteResult r;
    const Bytes out = Written(
        [&](os::File& in, os::File& o) {
            // No header is given, so the old one and its comment are copied as one range. The
            // second question stops the run, after A and B and before C is reached.
            return RewriteWithout(in, o, static_cast<uint32_t>(stub.size()), {}, std::nullopt,
                                  [&] { return ++asked == 2; });
        },
        r);
    EXPECT_EQ(r.status, RewriteStatus::Broken);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(out.size(), kArchiveHeaderSize + 2 + a.size() + b.size());
}

TEST_F(ArchiveRewriteTest, AWriteThatFailsIsTheFault) {
    os::File in, out;
    ASSERT_EQ(os::Open(in, "C:\\ARC.EXE", os::Access::Read), 0);
    // The header is the first thing written, so the rewrite fails there, before any entry is
    // copied.
    ASSERT_EQ(os::Open(out, "C:\\ARC.EXE", os::Access::Read), 0);  // cannot be written
    const RewriteResult r = RewriteWithComment(in, out, static_cast<uint32_t>(stub.size()), "x");
    EXPECT_TRUE(r.fault);
    os::Close(in);
    os::Close(out);
}

}  // namespace
}  // namespace zeb
