// files_test.cpp — files in DOS terms on temporary drives: names, records, attributes, links,
// critical errors and injected faults.
#include "os/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "os/critical.h"
#include "os/drives.h"
#include "os/find.h"
#include "os/testing/testing.h"

namespace zeb::os {
namespace {

using testing::ScopedDrives;
using testing::ScopedFault;
using testing::TempDir;
using Bytes = std::vector<uint8_t>;

// Puts a file on the host without going through the DOS layer, so lower-case and long names stay
// as written. Existing content is replaced, and failures are not reported.
void HostFile(const std::string& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Reads the bytes behind the DOS layer's back. A missing file gives an empty string just like an
// empty one, so a comparison with non-empty text also proves that the file is there.
std::string HostContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Bytes BytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Returns the DOS error of the first step that fails. Write reports a full disk as a short count
// with error 0, so that case gets -1, which no DOS error uses. On the early returns the File
// destructor closes the handle.
int WriteDosFile(std::string_view path, std::string_view content) {
    File f;
    if (const int e = Create(f, path); e != 0) return e;
    const IoResult r = Write(f, BytesOf(content));
    if (r.error != 0) return r.error;
    return r.count == content.size() ? Close(f) : -1;
}

// Gives each test two fresh folders as drives C and A. The folders are declared before the drive
// table because members are initialised in that order and the table is built from their paths.
class FilesTest : public ::testing::Test {
  protected:
    std::string c = TempDir("c");
    std::string a = TempDir("a");
    // The capacity makes A an emulated floppy of 4096 bytes, small enough to fill in a test. C has
    // none and behaves as a fixed drive.
    ScopedDrives drives{{'C', c}, {'A', a, 4096}};
};

// Follows a DOS name to the host name it gets when no such file exists: upper case, converted from
// the DOS code page, and cut to eight and three characters.
TEST_F(FilesTest, CreatedFilesGetTheirDosNameOnTheHost) {
    EXPECT_EQ(WriteDosFile("c:\\rqstfZEB.&&&", "abc"), 0);
    EXPECT_EQ(HostContent(c + "/RQSTFZEB.&&&"), "abc");
    EXPECT_EQ(WriteDosFile("C:\\\x84RGER.TXT", "u"), 0);  // ä in code page 437
    EXPECT_EQ(HostContent(c + "/ÄRGER.TXT"), "u");
    EXPECT_EQ(WriteDosFile("C:\\LONGFILENAME.TEXT", "cut"), 0);  // DOS cuts to 8.3
    EXPECT_EQ(HostContent(c + "/LONGFILE.TEX"), "cut");
    // A wildcard cannot be part of a created name. It is refused with the same error as a missing
    // folder, while an unmapped drive has its own.
    EXPECT_EQ(WriteDosFile("C:\\A*.TXT", "x"), kPathNotFound);
    EXPECT_EQ(WriteDosFile("C:\\NODIR\\A.TXT", "x"), kPathNotFound);
    EXPECT_EQ(WriteDosFile("B:\\A.TXT", "x"), kInvalidDrive);
}

// Existing host files are found by comparing DOS views, so case does not matter and a long name is
// reached through its alias.
TEST_F(FilesTest, LookupsGoThroughTheViewWithoutRegardToCase) {
    HostFile(c + "/readme.txt", "lower");
    HostFile(c + "/a long name.text", "long");
    File f;
    std::array<uint8_t, 16> buffer{};
    for (const std::string_view path : {"C:\\README.TXT", "c:\\ReadMe.txt"}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(Open(f, path, Access::Read), 0);
        // Path() gives the normalised DOS path, whatever case the caller used and whatever the
        // host name is.
        EXPECT_EQ(f.Path(), "C:\\README.TXT");
        EXPECT_EQ(Read(f, buffer).count, 5u);
        EXPECT_EQ(Close(f), 0);
    }
    ASSERT_EQ(Open(f, "C:\\ALO~6K62.TEX", Access::Read), 0);
    EXPECT_EQ(Read(f, buffer).count, 4u);
    Close(f);
    // Writing to a found name keeps the host's name.
    EXPECT_EQ(WriteDosFile("C:\\README.TXT", "new"), 0);
    EXPECT_EQ(HostContent(c + "/readme.txt"), "new");
    EXPECT_FALSE(std::filesystem::exists(c + "/README.TXT"));
    EXPECT_EQ(Open(f, "C:\\MISSING.TXT", Access::Read), kFileNotFound);
    // A root is a directory, and opening it as a file gives the error of a missing file.
    EXPECT_EQ(Open(f, "C:\\", Access::Read), kFileNotFound);
}

// One path after another through the same folders, relative and absolute, valid names and
// names that end the walk: each is found as if it were the first.
TEST_F(FilesTest, PathsThroughTheSameFoldersAreFoundAsAlone) {
    std::filesystem::create_directories(c + "/SUB/DEEP");
    // Both drives hold the same folder names with different files, so an answer remembered for a
    // folder of one drive would show up as a wrong result on the other.
    std::filesystem::create_directories(a + "/SUB/DEEP");
    HostFile(c + "/SUB/DEEP/ONE.TXT", "1");
    HostFile(a + "/SUB/DEEP/TWO.TXT", "2");
    const struct {
        const char* path;
        bool exists;
    } cases[] = {{"C:\\SUB\\DEEP\\ONE.TXT", true},  {"C:\\SUB\\DEEP\\TWO.TXT", false},
                 {"A:\\SUB\\DEEP\\TWO.TXT", true},  {"A:\\SUB\\DEEP\\ONE.TXT", false},
                 {"C:\\SUB\\DE*P\\ONE.TXT", false}, {"C:\\SUB\\DEEP\\ONE.TXT", true},
                 {"C:\\SUB\\DEEP\\O*E.TXT", false}, {"C:\\SUB\\DEEP", true},
                 {"C:\\SUB\\DEEP\\", true},         {"SUB\\DEEP\\ONE.TXT", true},
                 {"C:SUB\\DEEP\\ONE.TXT", true},    {"C:\\SUB\\DEEP\\ONE.TXT\\X", false}};
    // In the second round the first rows are looked up after the last ones, so the order of the
    // table cannot hide a result left over from an earlier path.
    for (int round = 0; round < 2; ++round) {
        for (const auto& k : cases) EXPECT_EQ(Exists(k.path), k.exists) << k.path;
    }
}

// One handle is taken through its whole life, with the position tracked by each step. The contents
// are checked on the host only after Close.
TEST_F(FilesTest, BlockIoPositionsAndTruncation) {
    File f;
    ASSERT_EQ(Create(f, "C:\\DATA.BIN"), 0);
    // An empty file is at its end at once, because position 0 is not below size 0.
    EXPECT_TRUE(AtEnd(f));
    EXPECT_EQ(Write(f, BytesOf("0123456789")).count, 10u);
    uint32_t position = 0, size = 0;
    EXPECT_EQ(Position(f, position), 0);
    EXPECT_EQ(position, 10u);
    // Seek to 4 and a read of 3 bytes leave the position at 7. Truncate cuts there, so 7 bytes
    // remain, and the next read finds none.
    EXPECT_EQ(Seek(f, 4), 0);
    EXPECT_FALSE(AtEnd(f));
    std::array<uint8_t, 3> three{};
    EXPECT_EQ(Read(f, three).count, 3u);
    EXPECT_EQ(std::string(three.begin(), three.end()), "456");
    EXPECT_EQ(Truncate(f), 0);
    EXPECT_EQ(Size(f, size), 0);
    EXPECT_EQ(size, 7u);
    std::array<uint8_t, 8> rest{};
    EXPECT_EQ(Read(f, rest).count, 0u);  // end of file: short count, no error
    EXPECT_EQ(Flush(f), 0);
    EXPECT_EQ(Close(f), 0);
    // Closing twice is an error and not a silent success, and the handle stays usable for another
    // open.
    EXPECT_EQ(Close(f), kFileNotOpen);
    EXPECT_EQ(Read(f, rest).error, kFileNotOpen);
    EXPECT_EQ(HostContent(c + "/DATA.BIN"), "0123456");

    ASSERT_EQ(Open(f, "C:\\DATA.BIN", Access::Read), 0);
    // The write is refused because of the mode given to Open. The file itself is writable, as its
    // creation above shows.
    EXPECT_NE(Write(f, BytesOf("x")).error, 0);  // opened for reading only
}

// Records have no header, so the count is the size divided by 80 and a record starts at index *
// 80.
TEST_F(FilesTest, RecordsOf80Bytes) {
    File f;
    ASSERT_EQ(Create(f, "C:\\LIST.&&&"), 0);
    Record r{};
    for (uint8_t i = 0; i < 3; ++i) {
        // The whole record carries its own number, so the last byte, checked below, proves both
        // the position and a complete read.
        r.fill(i);
        EXPECT_EQ(WriteRecord(f, r), 0);
    }
    uint32_t count = 0;
    EXPECT_EQ(RecordCount(f, count), 0);
    EXPECT_EQ(count, 3u);
    // Index 1 is byte 80. The two reads that follow take records 1 and 2 and end at byte 240, the
    // end of the file, where a third read has nothing left.
    EXPECT_EQ(SeekRecord(f, 1), 0);
    EXPECT_EQ(ReadRecord(f, r), 0);
    EXPECT_EQ(r[79], 1);
    EXPECT_EQ(ReadRecord(f, r), 0);
    EXPECT_EQ(ReadRecord(f, r), kDiskReadError);
    Close(f);

    HostFile(c + "/SHORT.&&&", std::string(79, 'x'));  // one byte short of a record
    ASSERT_EQ(Open(f, "C:\\SHORT.&&&", Access::Read), 0);
    // A record is read whole or not at all. The 79 bytes present are not handed out as a partial
    // record.
    EXPECT_EQ(ReadRecord(f, r), kDiskReadError);
    // Starts at 1 so that the 0 expected below must really come from Position.
    uint32_t position = 1;
    EXPECT_EQ(Position(f, position), 0);
    EXPECT_EQ(position, 0u);  // nothing was taken
    Close(f);
    HostFile(c + "/EMPTY.&&&", "");
    ASSERT_EQ(Open(f, "C:\\EMPTY.&&&", Access::Read), 0);
    EXPECT_EQ(ReadRecord(f, r), kDiskReadError);
    Close(f);
}

// Stamps pass through the host's file time and back, so they have to survive the conversion in
// both directions.
TEST_F(FilesTest, TimeStampsInDosForm) {
    File f;
    ASSERT_EQ(Create(f, "C:\\T.TXT"), 0);
    // The second is even because the packed form counts in steps of two. An odd one would not come
    // back equal.
    const uint32_t stamp = PackDosTime({1999, 12, 31, 23, 59, 58});
    EXPECT_EQ(SetFileTime(f, stamp), 0);
    uint32_t read = 0;
    EXPECT_EQ(GetFileTime(f, read), 0);
    EXPECT_EQ(read, stamp);
    Close(f);
    // Host times before 1980 are seen as 1980-01-01 00:00:00.
    ASSERT_EQ(std::system(("touch -d '1970-01-02 00:00' '" + c + "/T.TXT'").c_str()), 0);
    ASSERT_EQ(Open(f, "C:\\T.TXT", Access::Read), 0);
    EXPECT_EQ(GetFileTime(f, read), 0);
    // The packed form cannot express 1970, so the oldest date it has is given, with no error.
    EXPECT_EQ(read, PackDosTime({1980, 1, 1, 0, 0, 0}));
}

// The steps build on each other: the file renamed over TWO.TXT is then moved to DIR and finally
// erased there.
TEST_F(FilesTest, EraseRenameExists) {
    ASSERT_EQ(WriteDosFile("C:\\ONE.TXT", "1"), 0);
    ASSERT_EQ(WriteDosFile("C:\\TWO.TXT", "2"), 0);
    ASSERT_EQ(MakeDirectory("C:\\DIR"), 0);
    EXPECT_TRUE(Exists("C:\\ONE.TXT"));
    EXPECT_TRUE(Exists("C:\\DIR"));
    EXPECT_TRUE(IsDirectory("C:\\DIR"));
    EXPECT_TRUE(IsDirectory("C:\\"));
    EXPECT_FALSE(IsDirectory("C:\\ONE.TXT"));
    EXPECT_EQ(Rename("C:\\ONE.TXT", "C:\\TWO.TXT"), 0);  // replaces the target
    EXPECT_FALSE(Exists("C:\\ONE.TXT"));
    EXPECT_EQ(HostContent(c + "/TWO.TXT"), "1");
    EXPECT_EQ(Rename("C:\\TWO.TXT", "C:\\DIR\\MOVED.TXT"), 0);
    EXPECT_EQ(HostContent(c + "/DIR/MOVED.TXT"), "1");
    // Rename does not copy between drives. The file stays where it was, which the successful Erase
    // below depends on.
    EXPECT_EQ(Rename("C:\\DIR\\MOVED.TXT", "A:\\MOVED.TXT"), 17);  // another drive
    EXPECT_EQ(Rename("C:\\NONE.TXT", "C:\\X.TXT"), kFileNotFound);
    // Erase is for files. A directory is refused with an access error and not reported as missing.
    EXPECT_EQ(Erase("C:\\DIR"), kAccessDenied);
    EXPECT_EQ(Erase("C:\\DIR\\MOVED.TXT"), 0);
    EXPECT_EQ(Erase("C:\\DIR\\MOVED.TXT"), kFileNotFound);
    HostFile(c + "/lower.txt", "l");
    EXPECT_EQ(Rename("C:\\LOWER.TXT", "C:\\LOWER.TXT"), 0);  // the host name takes the DOS form
    EXPECT_TRUE(std::filesystem::exists(c + "/LOWER.TXT"));
}

// Shows where each attribute comes from on a plain file: read-only from the write bits, hidden
// from a leading dot, and archive as the default.
TEST_F(FilesTest, AttributesMapToWriteBitsDotNamesAndStoredBits) {
    HostFile(c + "/PLAIN.TXT", "p");
    HostFile(c + "/.hidden", "h");
    std::filesystem::create_directories(c + "/SUB");
    uint8_t attr = 0;
    EXPECT_EQ(GetAttributes("C:\\PLAIN.TXT", attr), 0);
    EXPECT_EQ(attr, kAttrArchive);
    EXPECT_EQ(GetAttributes("C:\\HID~8LHF", attr), 0);
    // The file was given no attributes. The dot in its host name is enough to make it hidden, and
    // the archive default is added to that.
    EXPECT_EQ(attr, kAttrArchive | kAttrHidden);
    EXPECT_EQ(GetAttributes("C:\\SUB", attr), 0);
    EXPECT_EQ(attr, kAttrDirectory);  // a plain directory is exactly 0x10

    EXPECT_EQ(SetAttributes("C:\\PLAIN.TXT", kAttrReadOnly | kAttrArchive), 0);
    struct stat st {};
    ASSERT_EQ(stat((c + "/PLAIN.TXT").c_str(), &st), 0);
    // Read-only takes away the write bits of owner, group and others, not just those of the owner.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(GetAttributes("C:\\PLAIN.TXT", attr), 0);
    EXPECT_EQ(attr, kAttrReadOnly | kAttrArchive);
    // A read-only file is refused as DOS refuses it, even to a user who may write anywhere.
    File f;
    EXPECT_EQ(Create(f, "C:\\PLAIN.TXT"), kAccessDenied);
    EXPECT_EQ(Open(f, "C:\\PLAIN.TXT", Access::ReadWrite), kAccessDenied);
    EXPECT_EQ(Erase("C:\\PLAIN.TXT"), kAccessDenied);
    // Clearing read-only must come first, because Erase was refused two steps above for as long as
    // the bit was set.
    EXPECT_EQ(SetAttributes("C:\\PLAIN.TXT", kAttrArchive), 0);
    EXPECT_EQ(Erase("C:\\PLAIN.TXT"), 0);
}

// Hidden and system have no counterpart in the permission bits, so they are stored in an extended
// attribute as text. What can be checked depends on whether the temporary folder's file system
// takes such attributes.
TEST_F(FilesTest, HiddenAndSystemAreKeptInExtendedAttributes) {
    HostFile(c + "/probe", "");
    HostFile(c + "/SYS.BIN", "s");
    uint8_t attr = 0;
    // Tries the store on a separate file, so that SYS.BIN enters either branch without an
    // attribute of its own.
    if (setxattr((c + "/probe").c_str(), "user.DOSATTRIB", "0x20", 4, 0) != 0) {
        // Without extended attributes only read-only is kept; hidden and system are let go and
        // setting them still succeeds.
        EXPECT_EQ(SetAttributes("C:\\SYS.BIN", kAttrHidden | kAttrSystem | kAttrArchive), 0);
        EXPECT_EQ(GetAttributes("C:\\SYS.BIN", attr), 0);
        EXPECT_EQ(attr, kAttrArchive);
        EXPECT_EQ(SetAttributes("C:\\SYS.BIN", kAttrReadOnly | kAttrSystem), 0);
        EXPECT_EQ(GetAttributes("C:\\SYS.BIN", attr), 0);
        // Archive was not asked for, but with nowhere to store its absence the default comes back.
        // System is lost for the same reason.
        EXPECT_EQ(attr, kAttrReadOnly | kAttrArchive);
        EXPECT_EQ(SetAttributes("C:\\SYS.BIN", kAttrArchive), 0);
        return;
    }
    EXPECT_EQ(SetAttributes("C:\\SYS.BIN", kAttrHidden | kAttrSystem | kAttrArchive), 0);
    EXPECT_EQ(GetAttributes("C:\\SYS.BIN", attr), 0);
    EXPECT_EQ(attr, kAttrHidden | kAttrSystem | kAttrArchive);
    char stored[16] = {};
    // The value is four characters with no closing zero. The buffer was zero-filled, which is what
    // makes the string comparison below valid. 0x26 is hidden 0x02, system 0x04 and archive 0x20.
    EXPECT_EQ(getxattr((c + "/SYS.BIN").c_str(), "user.DOSATTRIB", stored, sizeof stored), 4);
    EXPECT_STREQ(stored, "0x26");
    // No attributes at all differs from the default, so this state has to be stored. Without a
    // stored value the file would read as archive again.
    EXPECT_EQ(SetAttributes("C:\\SYS.BIN", 0), 0);  // the archive bit can be cleared
    EXPECT_EQ(GetAttributes("C:\\SYS.BIN", attr), 0);
    EXPECT_EQ(attr, 0);
    EXPECT_EQ(SetAttributes("C:\\SYS.BIN", kAttrArchive), 0);  // the default needs no store
    // The failing call shows that the attribute was removed and not just rewritten as 0x20.
    EXPECT_LT(getxattr((c + "/SYS.BIN").c_str(), "user.DOSATTRIB", stored, sizeof stored), 0);
    // Samba's binary form starts with the same text and a zero byte.
    const char samba[] = "0x22\0\0\0\3\0\3\0\x11\0\0\0";
    // The size leaves out the zero that the compiler adds to the literal but keeps the ones inside
    // it. Measuring with strlen would stop after "0x22".
    ASSERT_EQ(setxattr((c + "/SYS.BIN").c_str(), "user.DOSATTRIB", samba, sizeof samba - 1, 0), 0);
    EXPECT_EQ(GetAttributes("C:\\SYS.BIN", attr), 0);
    EXPECT_EQ(attr, kAttrHidden | kAttrArchive);
    // A value longer than the first read takes is read in full.
    std::string longer("0x02\0", 5);
    // The length 5 given above includes the zero byte after "0x02", so the value is 105 bytes long
    // and its text ends at that zero. The bytes behind it must not change the result.
    longer.append(100, '\x01');
    ASSERT_EQ(setxattr((c + "/SYS.BIN").c_str(), "user.DOSATTRIB", longer.data(), longer.size(), 0),
              0);
    EXPECT_EQ(GetAttributes("C:\\SYS.BIN", attr), 0);
    EXPECT_EQ(attr, kAttrHidden);
    Search search;
    SearchRec found;
    EXPECT_EQ(FindFirst("C:\\SYS.BIN", kAttrHidden, search, found), 0);
    EXPECT_EQ(found.attributes, kAttrHidden);
    // The search mask admits hidden files only when it has the hidden bit. Asking for archive does
    // not find this file, though it is there.
    EXPECT_EQ(FindFirst("C:\\SYS.BIN", kAttrArchive, search, found), kNoMoreFiles);
}

// One open gives what GetAttributes, Size, GetFileTime and the host stat give one by one, and
// refuses what Open refuses.
TEST_F(FilesTest, OpenToReadSeesWhatTheSeparateCallsSee) {
    // The sizes matter for the read below: one file is longer than the four-byte buffer and the
    // others are shorter.
    HostFile(c + "/PLAIN.TXT", "twelve bytes");
    HostFile(c + "/.hidden", "h");
    HostFile(c + "/RO.TXT", "r");
    chmod((c + "/RO.TXT").c_str(), 0444);
    chmod((c + "/PLAIN.TXT").c_str(), 0640);
    // UTIME_OMIT leaves the access time alone and sets just the modification time. The nanoseconds
    // are there because the DOS stamp would drop them, while OpenedFile keeps them.
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, (c + "/PLAIN.TXT").c_str(), times, 0), 0);
    for (const char* path : {"C:\\PLAIN.TXT", "C:\\HID~8LHF", "C:\\RO.TXT"}) {
        SCOPED_TRACE(path);
        uint8_t attributes = 0;
        uint32_t size = 0, time = 0;
        File separate;
        ASSERT_EQ(GetAttributes(path, attributes), 0);
        ASSERT_EQ(Open(separate, path, Access::Read), 0);
        ASSERT_EQ(Size(separate, size), 0);
        ASSERT_EQ(GetFileTime(separate, time), 0);
        Close(separate);
        File once;
        OpenedFile seen;
        ASSERT_EQ(OpenToRead(once, path, seen), 0);
        EXPECT_EQ(seen.attributes, attributes);
        EXPECT_EQ(seen.size, size);
        EXPECT_EQ(seen.time, time);
        std::array<uint8_t, 4> first{};
        // Gathering the details must not move the position: the first read still starts at byte 0
        // and gets 4 of the 12 bytes, or the single byte of a short file.
        EXPECT_EQ(Read(once, first).count, std::min<uint32_t>(size, 4));
        Close(once);
    }
    File f;
    OpenedFile seen;
    ASSERT_EQ(OpenToRead(f, "C:\\PLAIN.TXT", seen), 0);
    EXPECT_EQ(seen.hostMode, 0640);
    EXPECT_EQ(seen.hostSeconds, 1700000000);
    EXPECT_EQ(seen.hostNanoseconds, 123456789u);
    ASSERT_EQ(OpenToRead(f, "C:\\RO.TXT", seen), 0);
    // The write bits are missing in the host mode, and the same fact appears as read-only in the
    // attributes checked next.
    EXPECT_EQ(seen.hostMode, 0444);
    EXPECT_EQ(seen.attributes, kAttrReadOnly | kAttrArchive);

    std::filesystem::create_directories(c + "/SUB");
    std::filesystem::create_symlink(c + "/PLAIN.TXT", c + "/LINK.TXT");
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
    // of failing.
    ASSERT_EQ(mkfifo((c + "/FIFO").c_str(), 0600), 0);
    for (const char* path : {"C:\\SUB", "C:\\LINK.TXT", "C:\\FIFO", "C:\\MISSING.TXT"}) {
        SCOPED_TRACE(path);
        File plain, once;
        // Compares the two functions with each other, so they may not drift apart in which error
        // they give. The File must stay closed after a refusal, since a caller may use it again.
        EXPECT_EQ(OpenToRead(once, path, seen), Open(plain, path, Access::Read));
        EXPECT_FALSE(once.IsOpen());
    }
}

// Each read bit brings the execute bit of the same class: 0640 lets owner and group read, so they
// gain 0110 and the mode becomes 0750. Others could not read and gain nothing.
TEST_F(FilesTest, MakeExecutableSetsExecuteWhereReadIs) {
    HostFile(c + "/STUB.EXE", "x");
    chmod((c + "/STUB.EXE").c_str(), 0640);
    EXPECT_EQ(MakeExecutable("C:\\STUB.EXE"), 0);
    struct stat st {};
    ASSERT_EQ(stat((c + "/STUB.EXE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}

// The old file is world-readable and has a second name. Truncating it would keep its mode and put
// the password into the file under the other name too, so a private file has to be a new inode.
TEST_F(FilesTest, PrivateFilesAreNewAndOwnerOnly) {
    HostFile(c + "/RQSTFZEB.&&&", "old secret");
    std::filesystem::create_hard_link(c + "/RQSTFZEB.&&&", c + "/elsewhere");
    chmod((c + "/RQSTFZEB.&&&").c_str(), 0644);
    File f;
    ASSERT_EQ(Create(f, "C:\\RQSTFZEB.&&&", CreateKind::Private), 0);
    EXPECT_EQ(Write(f, BytesOf("password")).count, 8u);
    Close(f);
    struct stat st {};
    ASSERT_EQ(stat((c + "/RQSTFZEB.&&&").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(HostContent(c + "/RQSTFZEB.&&&"), "password");
    EXPECT_EQ(HostContent(c + "/elsewhere"), "old secret");  // the old inode was left alone
}

// Tries the operations on a link to a file and on a link to a folder, both leading out of the
// mapped drives. Lookups treat such a link as not there, and creating through it fails.
TEST_F(FilesTest, SymbolicLinksAreNeverFollowed) {
    const std::string outside = TempDir("outside");
    HostFile(outside + "/TARGET.TXT", "keep");
    std::filesystem::create_directory_symlink(outside, c + "/LINKDIR");
    std::filesystem::create_symlink(outside + "/TARGET.TXT", c + "/LINK.TXT");
    File f;
    EXPECT_EQ(Open(f, "C:\\LINK.TXT", Access::Read), kFileNotFound);
    EXPECT_FALSE(Exists("C:\\LINK.TXT"));
    EXPECT_FALSE(Exists("C:\\LINKDIR"));
    // Both kinds must refuse the link: Normal would otherwise truncate the target, and Private has
    // to refuse although it makes new files elsewhere.
    for (const CreateKind kind : {CreateKind::Normal, CreateKind::Private}) {
        EXPECT_NE(Create(f, "C:\\LINK.TXT", kind), 0);
        EXPECT_NE(Create(f, "C:\\LINKDIR\\TARGET.TXT", kind), 0);
        EXPECT_NE(Create(f, "C:\\LINKDIR\\NEW.TXT", kind), 0);
    }
    EXPECT_EQ(Erase("C:\\LINK.TXT"), kFileNotFound);
    EXPECT_NE(SetAttributes("C:\\LINK.TXT", kAttrReadOnly), 0);
    EXPECT_NE(MakeDirectory("C:\\LINKDIR\\SUB"), 0);
    EXPECT_NE(ChangeDirectory("C:\\LINKDIR"), 0);
    EXPECT_EQ(HostContent(outside + "/TARGET.TXT"), "keep");
    // The link itself must survive as well. Erase above reported it as missing and so may not have
    // removed it.
    EXPECT_TRUE(std::filesystem::is_symlink(c + "/LINK.TXT"));
    // One entry means that neither NEW.TXT nor SUB was made in the outside folder through the
    // linked directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside),
                            std::filesystem::directory_iterator()),
              1);
}

// Running out of space is not an error for Write. The caller has to compare the count with what it
// asked for: 4096 - 3000 leaves 1096 of the 2000 bytes.
TEST_F(FilesTest, AFloppyFillsUpWithShortWrites) {
    File f;
    ASSERT_EQ(Create(f, "A:\\BIG.BIN"), 0);
    const IoResult r = Write(f, Bytes(3000, 7));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.count, 3000u);
    const IoResult full = Write(f, Bytes(2000, 7));  // 4096 bytes of capacity
    EXPECT_EQ(full.error, 0);
    EXPECT_EQ(full.count, 1096u);
    EXPECT_EQ(FreeBytes(kDriveA), 0);
}

// The same short-write rule holds on a fixed drive, where the fault allows 100 bytes: 60 fit, then
// 40 of 60, then none.
TEST_F(FilesTest, DiskFullAfterABudgetGivesShortWrites) {
    File f;
    ASSERT_EQ(Create(f, "C:\\OUT.BIN"), 0);
    ScopedFault full{ScopedFault::Kind::DiskFullAfter, kDriveC, 100};
    EXPECT_EQ(Write(f, Bytes(60, 1)).count, 60u);
    const IoResult r = Write(f, Bytes(60, 1));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.count, 40u);
    EXPECT_EQ(Write(f, Bytes(1, 1)).count, 0u);
    // WriteRecord returns only an error number and has no count to show a short write, so a record
    // that does not fit becomes a write error.
    EXPECT_EQ(WriteRecord(f, Record{}), kDiskWriteError);
}

// A handler receives just the code, so the tests learn how often it ran and with what through
// these variables.
int criticalCalls = 0;
int lastCritical = -1;
CriticalAnswer FailAtOnce(int code) {
    ++criticalCalls;
    lastCritical = code;
    return CriticalAnswer::Fail;
}
// The counter is raised before the comparison, so calls 1 and 2 answer Retry and call 3 answers
// Fail. The count must be 0 at the start, or there are fewer retries.
CriticalAnswer RetryTwice(int code) {
    lastCritical = code;
    return ++criticalCalls <= 2 ? CriticalAnswer::Retry : CriticalAnswer::Fail;
}

// Adds the handler's bookkeeping to the drives of FilesTest. Tests install a handler themselves,
// after any setup that should run without one.
class CriticalTest : public FilesTest {
  protected:
    void SetUp() override {
        criticalCalls = 0;
        lastCritical = -1;
    }
    // The installed handler is shared by the whole process. Left in place, it would answer for the
    // tests that run later.
    void TearDown() override { SetCriticalErrorHandler(nullptr); }
};

// For each kind of fault, one failing operation must call the handler once with the matching code
// and return that code added to the base.
TEST_F(CriticalTest, FaultsReachTheHandlerAndFailAs150PlusCode) {
    const struct {
        ScopedFault::Kind kind;
        int code;
    } cases[] = {{ScopedFault::Kind::WriteError, kCritWriteFault},
                 {ScopedFault::Kind::ReadError, kCritReadFault},
                 {ScopedFault::Kind::CriticalWriteProtect, kCritWriteProtected}};
    ASSERT_EQ(WriteDosFile("C:\\IN.BIN", "data"), 0);
    SetCriticalErrorHandler(FailAtOnce);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.code);
        File f;
        ASSERT_EQ(Open(f, "C:\\IN.BIN", Access::ReadWrite), 0);
        // Cleared for each row, so the count of 1 below belongs to this operation and not to
        // earlier rows.
        criticalCalls = 0;
        // Created after Open, so that the fault hits the read or write under test and not the
        // opening of the file.
        ScopedFault fault{row.kind, kDriveC};
        std::array<uint8_t, 4> buffer{};
        const IoResult r =
            row.kind == ScopedFault::Kind::ReadError ? Read(f, buffer) : Write(f, BytesOf("x"));
        EXPECT_EQ(r.error, kCriticalErrorBase + row.code);
        EXPECT_EQ(criticalCalls, 1);
        EXPECT_EQ(lastCritical, row.code);
    }
}

// A protected medium is reported as 150, the base plus code 0. Changes to names, folders and
// attributes are stopped as well, not just writes to open files.
TEST_F(CriticalTest, WriteProtectStopsChangesToTheDrive) {
    // Has to be written before the fault exists. The file then serves to show that a refused Erase
    // left it in place.
    ASSERT_EQ(WriteDosFile("A:\\KEEP.TXT", "k"), 0);
    SetCriticalErrorHandler(FailAtOnce);
    ScopedFault protect{ScopedFault::Kind::CriticalWriteProtect, kDriveA};
    File f;
    EXPECT_EQ(Create(f, "A:\\NEW.TXT"), 150);
    EXPECT_EQ(Erase("A:\\KEEP.TXT"), 150);
    EXPECT_EQ(MakeDirectory("A:\\D"), 150);
    EXPECT_EQ(SetAttributes("A:\\KEEP.TXT", kAttrReadOnly), 150);
    EXPECT_EQ(WriteDosFile("C:\\OTHER.TXT", "c"), 0);     // other drives are fine
    EXPECT_EQ(Open(f, "A:\\KEEP.TXT", Access::Read), 0);  // reading too
    EXPECT_EQ(HostContent(a + "/KEEP.TXT"), "k");
}

// The fault does not go away, so each retry fails again and asks the handler once more. When it
// answers Fail, the error is 161, the base 150 plus 11 for a read fault.
TEST_F(CriticalTest, RetryRepeatsTheOperation) {
    ASSERT_EQ(WriteDosFile("C:\\IN.BIN", "data"), 0);
    File f;
    ASSERT_EQ(Open(f, "C:\\IN.BIN", Access::Read), 0);
    SetCriticalErrorHandler(RetryTwice);
    ScopedFault fault{ScopedFault::Kind::ReadError, kDriveC};
    std::array<uint8_t, 4> buffer{};
    EXPECT_EQ(Read(f, buffer).error, 161);
    EXPECT_EQ(criticalCalls, 3);  // two retries, then the failure
}

// Drive B is in the table but its folder is gone, like a drive with no disk in it. That is a
// critical error, 150 + 2, and not the plain invalid-drive error of an unmapped letter.
TEST_F(CriticalTest, AMissingRootIsADriveNotReady) {
    const std::string gone = TempDir("gone");
    std::filesystem::remove(gone);
    // Replaces the fixture's table for this test, because B is not part of that one.
    ScopedDrives floppy{{'C', c}, {'B', gone}};
    SetCriticalErrorHandler(FailAtOnce);
    File f;
    EXPECT_EQ(Open(f, "B:\\X.TXT", Access::Read), 152);
    EXPECT_EQ(lastCritical, kCritDriveNotReady);
    // Exists can only say yes or no, so a drive that is not ready counts as the file not being
    // there.
    EXPECT_FALSE(Exists("B:\\X.TXT"));
    SetCriticalErrorHandler(nullptr);  // no handler: fail at once
    // Without a handler the operation fails with the same number, so callers need not know whether
    // one is installed.
    EXPECT_EQ(Create(f, "B:\\X.TXT"), 152);
}

}  // namespace
}  // namespace zeb::os
