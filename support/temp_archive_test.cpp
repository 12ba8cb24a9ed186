// temp_archive_test.cpp — entry copy and the copy of the temporary archive over an archive.
#include "support/temp_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "os/drives.h"
#include "os/screen.h"
#include "os/testing/child_process.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

// Checks the entry copy and the copy-back on real files in two host folders that stand for drives
// C: and A:. A test writes its files from the host side, runs the code through DOS paths, then
// compares bytes, names and modes on the host side again. The generator here gives repeatable
// bytes that differ by seed, so old and new contents cannot be confused and a misplaced chunk
// shows. Program ends are tested with EXPECT_EXIT, which runs the call in a child process; the
// files it leaves are then examined by the parent.
std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

void PutHost(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // for the next one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened reads as an empty string.
std::string GetHost(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool HostExists(const std::string& path) { return std::filesystem::exists(path); }

// The names in a host folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // directory_iterator promises no order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    // Returns 0 when the file is missing, which matches none of the modes expected below.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Work directory C:\ ; archives on C: or on a small floppy A:.
class TempArchive : public ::testing::Test {
  protected:
    // Members are initialised in the order declared, so both folders must come before the drives
    // that map them.
    std::string c_ = os::testing::TempDir("temp_c");
    std::string a_ = os::testing::TempDir("temp_a");
    // A: holds 8192 bytes in 16 clusters of 512, so the free-space limits below can be worked out
    // exactly.
    os::testing::ScopedDrives drives_{{'C', c_}, {'A', a_, 8192}};
    os::testing::HeadlessScreen screen_;
};

TEST_F(TempArchive, EntryCopyAppendsInChunksOfAtMost32768) {
    const std::string old = Pattern(100000, 1);
    PutHost(c_ + "/OLD.ZEB", old);
    // The lengths sit around the chunk edges: 0 needs no read, 32767 and 32768 take one pass,
    // 32769 two and 65537 three.
    for (uint32_t length : {0u, 1u, 32767u, 32768u, 32769u, 65537u}) {
        SCOPED_TRACE(length);
        // HEAD must survive in front of the entry, which shows that the copy seeks to the end of
        // the freshly opened file. The host name also differs in case from the DOS path and must
        // still be found.
        PutHost(c_ + "/tmpaZEB.&&&", "HEAD");
        os::File archive, temp;
        ASSERT_EQ(os::Open(archive, "C:\\OLD.ZEB", os::Access::ReadWrite), 0);
        ASSERT_EQ(os::Open(temp, "C:\\TMPAZEB.&&&", os::Access::ReadWrite), 0);
        EXPECT_EQ(CopyEntry(archive, temp, 7, length), length);
        uint32_t position = 0;
        ASSERT_EQ(os::Position(archive, position), 0);
        EXPECT_EQ(position, 7 + length);  // the archive stands after the entry
        os::Close(temp);
        EXPECT_EQ(GetHost(c_ + "/tmpaZEB.&&&"), "HEAD" + old.substr(7, length));
    }
}

TEST_F(TempArchive, EntryCopyEndsAtTheEndOfADamagedArchive) {
    PutHost(c_ + "/OLD.ZEB", Pattern(1000, 2));
    PutHost(c_ + "/tmpaZEB.&&&", "");
    os::File archive, temp;
    ASSERT_EQ(os::Open(archive, "C:\\OLD.ZEB", os::Access::ReadWrite), 0);
    ASSERT_EQ(os::Open(temp, "C:\\TMPAZEB.&&&", os::Access::ReadWrite), 0);
    // From 900 just 100 of the 1000 bytes remain. Start plus length would wrap to 644 in 32 bits,
    // so the copy must count bytes and never compute an end position.
    EXPECT_EQ(CopyEntry(archive, temp, 900, 0xFFFFFF00u), 100u);
    // The start lies past the end: the seek succeeds, the first read returns nothing and the
    // result is 0.
    EXPECT_EQ(CopyEntry(archive, temp, 2000, 50), 0u);
}

TEST_F(TempArchive, EntryCopyOfExactlyOneChunkFitsWhereTwoChunksDoNot) {
    PutHost(c_ + "/OLD.ZEB", Pattern(40000, 3));
    PutHost(c_ + "/tmpaZEB.&&&", "");
    os::File archive, temp;
    ASSERT_EQ(os::Open(archive, "C:\\OLD.ZEB", os::Access::ReadWrite), 0);
    ASSERT_EQ(os::Open(temp, "C:\\TMPAZEB.&&&", os::Access::ReadWrite), 0);
    {
        // The fault lets 32768 more bytes onto drive 3 (C:), exactly one full chunk. Its scope
        // ends before the next fault is set, so that one starts with a fresh allowance.
        os::testing::ScopedFault full(os::testing::ScopedFault::Kind::DiskFullAfter, 3, 32768);
        EXPECT_EQ(CopyEntry(archive, temp, 0, 32768), 32768u);
    }
    os::testing::ScopedFault full(os::testing::ScopedFault::Kind::DiskFullAfter, 3, 32768);
    screen_.QueueKeys("\r\r");
    // The first chunk uses up the allowance and the single byte of the second no longer fits,
    // which ends the program with code 1.
    EXPECT_EXIT(CopyEntry(archive, temp, 0, 32769), ::testing::ExitedWithCode(1), "");
}

TEST_F(TempArchive, CopyReplacesTheArchiveAndErasesTheTemporaryArchive) {
    PutHost(c_ + "/SUB.ZEB", Pattern(5000, 4));
    // 70000 bytes take three passes, 32768 + 32768 + 4464, and are more than the old archive held.
    const std::string fresh = Pattern(70000, 5);
    PutHost(c_ + "/tmpaZEB.&&&", fresh);
    os::File archive;
    ASSERT_EQ(os::Open(archive, "C:\\SUB.ZEB", os::Access::ReadWrite), 0);
    EXPECT_EQ(CopyTempArchive(archive, "C:\\SUB.ZEB", 3, "C:\\"), TempCopyResult::Replaced);
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_EQ(GetHost(c_ + "/SUB.ZEB"), fresh);
    // One name left means that the temporary archive is erased and the new file has taken over the
    // archive's name.
    EXPECT_EQ(Names(c_), std::vector<std::string>{"SUB.ZEB"});
    // The 23 characters start at 40 - 11 = 29. Nothing is drawn over the window after a successful
    // copy.
    EXPECT_EQ(screen_.Text(10, 29, 51), "Kopiere Temporär-Archiv");
}

TEST_F(TempArchive, TheNewArchiveKeepsModeAndAttributesAndNoPlantedFileIsWrittenThrough) {
    // Fixes the default permissions, so that the unusual modes in the table have to come from the
    // old archive.
    umask(022);
    const struct {
        mode_t mode;
        bool planted;
    } cases[] = {{0600, false}, {0640, true}, {0755, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        PutHost(c_ + "/OLD.ZEB", Pattern(2000, 11));
        chmod((c_ + "/OLD.ZEB").c_str(), c.mode);
        // Some file systems refuse user attributes; the check further down is then skipped instead
        // of failing.
        const bool attributes =
            setxattr((c_ + "/OLD.ZEB").c_str(), "user.zeb.note", "kept", 4, 0) == 0;
        // Another user's file and a hard link to it where the copy-back once wrote its fixed name.
        PutHost(c_ + "/victim", "victim");
        // Both names share one file, so anything written through the link would show up in victim.
        if (c.planted) std::filesystem::create_hard_link(c_ + "/victim", c_ + "/NEWAZEB.&&&");
        const std::string fresh = Pattern(3000, 12);
        PutHost(c_ + "/tmpaZEB.&&&", fresh);
        os::File archive;
        ASSERT_EQ(os::Open(archive, "C:\\OLD.ZEB", os::Access::ReadWrite), 0);
        EXPECT_EQ(CopyTempArchive(archive, "C:\\OLD.ZEB", 3, "C:\\"), TempCopyResult::Replaced);
        EXPECT_EQ(GetHost(c_ + "/OLD.ZEB"), fresh);
        EXPECT_EQ(ModeOf(c_ + "/OLD.ZEB"), c.mode);
        if (attributes) {
            char value[8] = {};
            EXPECT_EQ(getxattr((c_ + "/OLD.ZEB").c_str(), "user.zeb.note", value, sizeof value), 4);
        }
        EXPECT_EQ(GetHost(c_ + "/victim"), "victim");
        // remove does not fail on a name that is absent, so cases without the link can run it too.
        std::filesystem::remove(c_ + "/NEWAZEB.&&&");
        std::filesystem::remove(c_ + "/victim");
        EXPECT_EQ(Names(c_), std::vector<std::string>{"OLD.ZEB"});
    }
}

TEST_F(TempArchive, AReadOnlyArchiveIsNeverReplaced) {
    const std::string old = Pattern(2000, 13);
    PutHost(c_ + "/RO.ZEB", old);
    chmod((c_ + "/RO.ZEB").c_str(), 0444);
    PutHost(c_ + "/tmpaZEB.&&&", Pattern(3000, 14));
    os::File archive;
    // Opened for reading, so this step succeeds and the refusal has to come from CopyTempArchive
    // itself.
    ASSERT_EQ(os::Open(archive, "C:\\RO.ZEB", os::Access::Read), 0);
    screen_.QueueKeys("\r\r");
    EXPECT_EXIT(CopyTempArchive(archive, "C:\\RO.ZEB", 3, "C:\\"), ::testing::ExitedWithCode(1),
                "");
    EXPECT_EQ(GetHost(c_ + "/RO.ZEB"), old);
    EXPECT_EQ(ModeOf(c_ + "/RO.ZEB"), 0444u);
    // The temporary archive is kept and no new file was left behind. Capitals sort before small
    // letters.
    EXPECT_EQ(Names(c_), (std::vector<std::string>{"RO.ZEB", "tmpaZEB.&&&"}));
}

// A file a killed copy-back left beside the archive goes once its process has ended.
TEST_F(TempArchive, AStaleNewArchiveOfAnEndedProcessIsRemoved) {
    const pid_t pid = os::testing::EndedProcessId();
    // The name carries the process number: 77 is below 18000, so dividing the value by 18000 gives
    // the number back. Seven base-36 digits hold up to 78364164095, enough for Linux process
    // numbers up to 4194304.
    uint64_t value = static_cast<uint64_t>(pid) * 18000 + 77;
    std::string stale = "Z0000000.&&&";
    // Fills positions 7 down to 1 with the lowest digit first; the test comes before the
    // decrement, so the leading Z is not touched.
    for (size_t i = 8; i-- > 1; value /= 36)
        stale[i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % 36];
    PutHost(c_ + "/" + stale, Pattern(500, 15));
    chmod((c_ + "/" + stale).c_str(), 0600);
    PutHost(c_ + "/OLD.ZEB", Pattern(2000, 16));
    PutHost(c_ + "/tmpaZEB.&&&", Pattern(100, 17));
    os::File archive;
    // The archive was never opened here: CopyTempArchive takes a closed file and skips closing it.
    EXPECT_EQ(CopyTempArchive(archive, "C:\\OLD.ZEB", 3, "C:\\"), TempCopyResult::Replaced);
    EXPECT_EQ(Names(c_), std::vector<std::string>{"OLD.ZEB"});
}

TEST_F(TempArchive, TemporaryArchiveAsLargeAsTheFreeSpaceIsRefused) {
    const std::string old = Pattern(1000, 6);  // two clusters of the 16 on A:
    // The 1000 bytes occupy two clusters, 1024 bytes, which leaves 7168. The loop tries 7169 and
    // then 7168, and both must be refused.
    const int32_t freeBytes = 8192 - 1024;
    for (int32_t size : {freeBytes + 1, freeBytes}) {
        SCOPED_TRACE(size);
        PutHost(a_ + "/OLD.ZEB", old);
        ASSERT_EQ(os::FreeBytes(1), freeBytes);
        PutHost(c_ + "/tmpaZEB.&&&", Pattern(static_cast<size_t>(size), 7));
        os::File archive;
        ASSERT_EQ(os::Open(archive, "A:\\OLD.ZEB", os::Access::ReadWrite), 0);
        // MessageWindow drops the first key and returns on the second.
        screen_.QueueKeys("\r\r");
        EXPECT_EQ(CopyTempArchive(archive, "A:\\OLD.ZEB", 1, "C:\\"),
                  TempCopyResult::NotEnoughSpace);
        EXPECT_FALSE(archive.IsOpen());
        EXPECT_EQ(GetHost(a_ + "/OLD.ZEB"), old);
        EXPECT_TRUE(HostExists(c_ + "/tmpaZEB.&&&"));
        EXPECT_EQ(Names(a_), std::vector<std::string>{"OLD.ZEB"});
        const std::string text = NotEnoughSpaceText("C:\\", 1);
        EXPECT_EQ(text, "Nicht genug Speicher zum kopieren von C:\\ TMPAZEB.&&& nach A:");
        // 61 characters run from column 40 - 30 = 10 to 39 - 30 + 61 = 70.
        EXPECT_EQ(
            screen_.Text(10, 40 - static_cast<int>(text.size()) / 2,
                         39 - static_cast<int>(text.size()) / 2 + static_cast<int>(text.size())),
            text);
        EXPECT_EQ(screen_.Foreground(10, 40), os::kRed);
    }
    // One byte less fits beside the old archive, which is then replaced.
    const std::string fits = Pattern(static_cast<size_t>(freeBytes - 1), 8);
    // 7167 bytes need 14 clusters, which are exactly the ones still free.
    PutHost(c_ + "/tmpaZEB.&&&", fits);
    os::File archive;
    ASSERT_EQ(os::Open(archive, "A:\\OLD.ZEB", os::Access::ReadWrite), 0);
    EXPECT_EQ(CopyTempArchive(archive, "A:\\OLD.ZEB", 1, "C:\\"), TempCopyResult::Replaced);
    EXPECT_EQ(GetHost(a_ + "/OLD.ZEB"), fits);
}

TEST_F(TempArchive, ShortWriteKeepsTheOldArchiveAndTheTemporaryArchive) {
    const std::string old = Pattern(3000, 9);
    PutHost(a_ + "/OLD.ZEB", old);
    PutHost(c_ + "/tmpaZEB.&&&", Pattern(4000, 10));
    os::File archive;
    ASSERT_EQ(os::Open(archive, "A:\\OLD.ZEB", os::Access::ReadWrite), 0);
    // 4000 bytes pass the free-space check, so the copy starts and is stopped by the fault after
    // 1000 bytes on drive 1 (A:).
    os::testing::ScopedFault full(os::testing::ScopedFault::Kind::DiskFullAfter, 1, 1000);
    screen_.QueueKeys("\r\r");
    EXPECT_EXIT(CopyTempArchive(archive, "A:\\OLD.ZEB", 1, "C:\\"), ::testing::ExitedWithCode(1),
                "");
    EXPECT_EQ(GetHost(a_ + "/OLD.ZEB"), old);
    EXPECT_TRUE(HostExists(c_ + "/tmpaZEB.&&&"));
    // The partly written new file is gone again, although the program ended in the middle of the
    // copy.
    EXPECT_EQ(Names(a_), std::vector<std::string>{"OLD.ZEB"});
}

TEST_F(TempArchive, MissingTemporaryArchiveIsAnIoError) {
    os::File archive;
    screen_.QueueKeys("\r\r");
    // Opening the temporary archive is the first file access, so the program ends there before
    // X.ZEB, which does not exist either, is looked at.
    EXPECT_EXIT(CopyTempArchive(archive, "C:\\X.ZEB", 3, "C:\\"), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace zeb
