// add_command_test.cpp — "add", "update" and "freshen" run by the real engine, read back by
// the extracting commands.
#include "engine/add_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/extract_command.h"
#include "engine/testing/engine_testing.h"
#include "os/testing/child_process.h"

namespace zeb {
namespace {

using testing::Bytes;
using testing::Frame;
using testing::ParsedArchive;
using testing::RunResult;
using testing::Sandbox;
namespace fs = std::filesystem;

// Turns code page 437 bytes into the text the frames hold, so that an expected message may be
// written with its DOS byte. In "zerst\x94rt" the byte 0x94 is the letter ö.
std::string Utf8(std::string_view cp437) { return testing::Cp437(cp437); }

// What a test changes about a run. The static functions each set one field and leave the rest at
// their defaults. Packing::Run copies the method, the delete flag, the password and the comment
// file into the request header, while feed and typedAhead bypass the header and go straight to
// RunEngine.
struct Options {
    static Options Method(char m) {
        Options o;
        o.method = m;
        return o;
    }
    static Options Deleting() {
        Options o;
        o.deleteAfter = true;
        return o;
    }
    static Options Password(std::string p) {
        Options o;
        o.password = std::move(p);
        return o;
    }
    static Options Comment(std::string file) {
        Options o;
        o.commentFile = std::move(file);
        return o;
    }
    char method = 'n';
    bool deleteAfter = false;
    std::string password;
    std::string commentFile;
    // Keys such as the Return that answers a message box. They are kept apart from typedAhead,
    // whose Esc bytes are meant to be waiting before the engine first polls the keyboard.
    testing::KeyFeed feed;
    std::string typedAhead;
};

// Common ground of the tests: a sandbox with the engine installed and four source files on C:.
// googletest builds a new fixture for each test, so no archive, drive mapping or changed file
// passes from one test to the next. The usual path is Put, Run, then Get or ExtractAll to compare
// bytes.
class Packing : public ::testing::Test {
  protected:
    // The body uses text and binary although they are declared after box. That works because all
    // members are initialised before the body runs. The files cover a plain name, one and two
    // levels of folders, data that does not shrink, and an empty file without an extension.
    Packing() : box("packing") {
        box.InstallProgram("RZEB.ovl");
        Put("A.TXT", text);
        Put("SUB\\B.DAT", binary);
        Put("SUB\\DEEP\\C.TXT", testing::SourceFile("engine/extract_command.cpp"));
        Put("EMPTY", {});
    }

    void Put(std::string_view path, const Bytes& bytes) {
        testing::WriteHostFile(box.Host("C:\\" + std::string(path)), bytes);
    }
    Bytes Get(std::string_view dosPath) const { return testing::ReadHostFile(box.Host(dosPath)); }
    // Sets a file's time stamp, in seconds from now.
    void Touch(std::string_view path, int seconds) {
        const std::string host = box.Host("C:\\" + std::string(path));
        // Tests pass an hour or more, because "newer" is decided on DOS time stamps, which count
        // in steps of two seconds. A shift of a second could vanish in the rounding.
        const time_t when = time(nullptr) + seconds;
        utimbuf times{when, when};
        utime(host.c_str(), &times);
    }

    // Builds the request for a packing command, runs the engine to its end and returns its result.
    // The items of the list are relative to C:\, which is also the directory the engine starts in.
    // An item with a drive of its own would get a second "C:\" in the size lookup, so such a test
    // has to build its header itself.
    RunResult Run(std::string_view command, std::string_view archive,
                  const std::vector<std::string>& list, const Options& o = {}) {
        RequestHeader header = testing::MakeHeader(command, archive, "C:\\");
        header.options.methodLetter = o.method;
        header.options.deleteAfter = o.deleteAfter;
        header.password = o.password;
        header.commentFile = o.commentFile;
        int32_t total = 0;
        for (const std::string& item : list) {
            // The overload with an error code keeps a missing file from throwing here. It adds
            // nothing to the byte total but still counts in fileCount, and so reaches the engine,
            // which has to report it.
            std::error_code error;
            const auto size = fs::file_size(box.Host("C:\\" + item), error);
            if (!error) total += static_cast<int32_t>(size);
        }
        header.numbers.fileCount = static_cast<int32_t>(list.size());
        header.numbers.byteTotal = total;
        return testing::RunEngine(box, header, list, "C:\\", o.feed, o.typedAhead);
    }

    // Extracts every entry of an archive with paths into C:\BACK and tests it.
    RunResult ExtractAll(std::string_view archive, std::string_view password = "") {
        // The entries to extract are named by their offsets in the archive, not by their names.
        // Two entries called B.DAT are therefore both extracted, and an archive that was rewritten
        // has to be parsed again before each extraction.
        const ParsedArchive parsed = testing::ParseArchive(Get(archive));
        std::vector<std::string> offsets;
        for (const auto& e : parsed.entries) offsets.push_back(OffsetRecord(e.offset));
        RequestHeader header = testing::MakeHeader("extractpath", archive, "C:\\BACK");
        header.password = password;
        // Does not fail when the folder exists, and does not empty it either. A test that extracts
        // more than once has to remove C:\BACK in between, or files of an earlier run could
        // satisfy its checks.
        fs::create_directories(box.Host("C:\\BACK"));
        return testing::RunEngine(box, header, offsets, "C:\\");
    }

    // Lists the entries in archive order as path plus name, for example "SUB\" and "B.DAT" as
    // "SUB\B.DAT". Comparing the whole list checks order, count and paths at once.
    std::vector<std::string> Names(const ParsedArchive& parsed) {
        std::vector<std::string> names;
        for (const auto& e : parsed.entries) names.push_back(e.path + EntryDisplayName(e.header));
        return names;
    }

    Sandbox box;
    // The length follows the source file, so tests compare with text itself and not with fixed
    // sizes. Some still lean on its range: its archive must fit on the 60000-byte floppy, and its
    // size must have at least two digits for the byte counter check.
    const Bytes text = testing::SourceFile("engine/add_command.cpp");
    // With blocks of 32000 bytes, 70000 bytes make 32000 + 32000 + 6000. Esc seen after the first
    // block therefore always finds work left to break off.
    const Bytes binary = testing::RandomBytes(70000, 3);  // three blocks, stored
};

// The private files a new archive is written to ("Z???????.&&&") in a host folder.
std::vector<std::string> PrivateFiles(const std::string& hostDirectory) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(hostDirectory)) {
        const std::string name = e.path().filename().string();
        // The pattern is one Z, seven free characters and four for ".&&&", together 12. The length
        // is tested first because substr(8) would throw on a name shorter than eight characters.
        if (name.size() == 12 && name[0] == 'Z' && name.substr(8) == ".&&&") names.push_back(name);
    }
    return names;
}

// A new archive is written under a private name and takes its own name only when complete: an
// engine killed half-way leaves nothing under the archive's name, and the next run removes the
// private file it left.
TEST_F(Packing, ANewArchiveKilledHalfWayLeavesNothingUnderItsName) {
    Bytes big;
    for (uint64_t i = 0; big.size() < (24u << 20); ++i) {
        const std::string line = "line " + std::to_string(i * 7919 % 100003) + "\r\n";
        big.insert(big.end(), line.begin(), line.end());
    }
    Put("BIG.TXT", big);
    // The request is put together by hand because Run returns only after the engine has ended, and
    // here the engine must still be at work when it is killed. Configuration and request have to
    // be on disk before the child starts.
    RequestHeader header = testing::MakeHeader("add", "C:\\NEW.ZEB", "C:\\");
    header.options.methodLetter = 'm';
    header.numbers.fileCount = 1;
    header.numbers.byteTotal = static_cast<int32_t>(big.size());
    testing::WriteHostFile(box.ProgramDir() + "/zebos.cnf", box.ConfigText());
    testing::WriteRequest(box.RequestHostPath(), header, {"BIG.TXT"});
    os::testing::ChildOptions options;
    options.workingDirectory = box.Host("C:\\");
    options.out = os::testing::ChildOutput::Null;
    os::testing::StartedChild engine(box.ProgramDir() + "/RZEB.ovl",
                                     {"C:\\", "E:\\", "P:\\", std::string(kLaunchWord)}, options);
    ASSERT_GT(engine.Pid(), 0);
    // Until the archive being written holds more than its header, under whatever name: the
    // packing is under way. A child that has ended shows as a zombie until it is waited for.
    const std::string c = box.Host("C:\\");
    // Reads the first three blank-separated fields of the process's stat file; the third is the
    // state. The split works because the program name RZEB.ovl has no blank in it. If the file
    // cannot be read, the stream fails and the answer is no. Without the test for Z, the waiting
    // loop would never end after an engine that stopped early.
    const auto running = [&] {
        std::ifstream stat("/proc/" + std::to_string(engine.Pid()) + "/stat");
        std::string pid, name, state;
        stat >> pid >> name >> state;
        return stat && state != "Z";
    };
    bool writing = false;
    while (!writing && running()) {
        std::vector<std::string> names = PrivateFiles(c);
        // The final name is watched too. An engine that wrote directly under it would end the loop
        // as well, and the check after the loop would then fail instead of the test hanging.
        names.push_back("NEW.ZEB");
        for (const std::string& name : names) {
            std::error_code error;
            const uintmax_t size = fs::file_size(fs::path(c) / name, error);
            // A private file can disappear between the listing and the size query. file_size then
            // sets the error and returns the largest possible value, so the error must be looked
            // at before the size. The limit of 100 lies well above the 12 bytes of an archive
            // header.
            writing = writing || (!error && size > 100);
        }
        if (!writing) usleep(1000);
    }
    ASSERT_TRUE(writing) << "the engine ended before its archive was seen growing";
    EXPECT_FALSE(fs::exists(box.Host("C:\\NEW.ZEB")));
    // SIGKILL cannot be caught, so the engine gets no chance to tidy up. Waiting for it makes sure
    // that nothing is still changing on disk when the folder is examined. Exactly one private file
    // must then be left, or the cleaning by the next run would prove nothing.
    engine.Signal(SIGKILL);
    engine.Wait();
    EXPECT_FALSE(fs::exists(box.Host("C:\\NEW.ZEB")));
    ASSERT_EQ(PrivateFiles(c).size(), 1u);

    const RunResult r = Run("add", "C:\\NEW.ZEB", {"A.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(PrivateFiles(c).empty());
    EXPECT_EQ(Names(testing::ParseArchive(Get("C:\\NEW.ZEB"))),
              (std::vector<std::string>{"A.TXT"}));
}

// Runs the whole round trip once for each method letter. Archive and C:\BACK are removed at the
// start of each pass: otherwise "add" would replace entries in the old archive instead of writing
// a new one, and files extracted by the previous method could pass for this one's.
TEST_F(Packing, AddWritesANewArchiveInPlaceThatExtractsByteForByte) {
    const std::vector<std::string> list = {"A.TXT", "SUB\\B.DAT", "SUB\\DEEP\\C.TXT", "EMPTY"};
    for (const char method : {'s', 'f', 'l', 'n', 'm'}) {
        SCOPED_TRACE(method);
        fs::remove(box.Host("C:\\T.ZEB"));
        fs::remove_all(box.Host("C:\\BACK"));
        Options o;
        o.method = method;
        const RunResult r = Run("add", "C:\\T.ZEB", list, o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_FALSE(testing::HostFileExists(box.Host("E:\\tmpaZEB.&&&")));
        const ParsedArchive parsed = testing::ParseArchive(Get("C:\\T.ZEB"));
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.header, ArchiveHeader{});  // AD 36 22, no counts, no comment
        EXPECT_EQ(Names(parsed),
                  (std::vector<std::string>{"A.TXT", "SUB\\B.DAT", "SUB\\DEEP\\C.TXT", "EMPTY"}));
        // An empty file has no blocks and EMPTY lies in the root, so its entry is the bare entry
        // header.
        EXPECT_EQ(parsed.entries[3].header.entryLength, kEntryHeaderSize);
        // Only method 's' may set the flag for fixed tables; the other four letters must leave it
        // clear.
        EXPECT_EQ((parsed.entries[0].header.flags & EntryFlags::kFixedTables) != 0, method == 's');
        const RunResult back = ExtractAll("C:\\T.ZEB");
        ASSERT_EQ(back.exitCode, 0) << back.err;
        EXPECT_EQ(Get("C:\\BACK\\A.TXT"), text);
        EXPECT_EQ(Get("C:\\BACK\\SUB\\B.DAT"), binary);
        EXPECT_EQ(Get("C:\\BACK\\SUB\\DEEP\\C.TXT"), Get("C:\\SUB\\DEEP\\C.TXT"));
        EXPECT_TRUE(testing::HostFileExists(box.Host("C:\\BACK\\EMPTY")));
        for (const std::string& line : back.WorkLines()) {
            if (!line.empty()) {
                EXPECT_NE(line.find("   CRC OK"), std::string::npos) << line;
            }
        }
    }
}

// Reads the last frame cell by cell. Text takes a row and its first and last column, both
// included: columns 20 to 60 are the 41 cells of the full bar.
TEST_F(Packing, AddScreenShowsTitleMethodRatiosAndAFullBar) {
    const RunResult r = Run("add", "C:\\T.ZEB", {"A.TXT", "EMPTY"}, Options::Method('m'));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Frame& screen = r.Last();
    // The title moves left by half the length of the archive name. T.ZEB has 5 characters, so it
    // starts at 36 - 2 = 34.
    EXPECT_EQ(screen.Find(2, " Adding to T.ZEB "), 36 - 5 / 2);
    EXPECT_EQ(screen.Find(24, "Methode: Max Komp."), 62);
    EXPECT_EQ(screen.Text(21, 20, 60), testing::RepeatText("\u2588", 41));
    EXPECT_EQ(screen.Text(20, 63, 71), "Datei:2  ");
    const std::vector<std::string> lines = r.WorkLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 5), "A.TXT");
    EXPECT_EQ(lines[1].find(" Ratio: "), 39u);  // column 40 of the working window
    // The five letters of EMPTY and 34 blanks fill 39 columns, which puts the ratio at the same
    // place as in the A.TXT line. A file of zero bytes has to show 0.000, with no division by its
    // size.
    EXPECT_EQ(lines[2], "EMPTY" + std::string(34, ' ') + " Ratio: 0.000");
}

TEST_F(Packing, EmptyListGivesHeaderAndCommentOnly) {
    Put("NOTE.TXT", testing::Repeat("x", 10000));
    const RunResult r = Run("add", "C:\\T.ZEB", {}, Options::Comment("NOTE.TXT"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes archive = Get("C:\\T.ZEB");
    ASSERT_EQ(archive.size(), 12u + 8192u);  // the comment file is cut at 8192 bytes
    EXPECT_EQ(testing::ParseArchive(archive).header.commentLength, 8192);
}

// "add" matches list records to entries by name and extension alone, ignoring the folder and,
// unlike "update", the time stamp. SUB\B.DAT takes the place of OLD\B.DAT although that one is
// dated 2099, and OTHER\B.DAT takes the place of X\B.DAT. A.TXT finds no partner and goes to the
// end.
TEST_F(Packing, AddReplacesByNameAndExtensionKeepsOrderAndBlanksTheRecord) {
    // An archive with an entry comment, a passed-over entry and two entries named B.DAT.
    testing::RawEntry old1 = testing::StoredEntry("B", "DAT", "OLD\\", testing::Repeat("old", 99));
    old1.comment = "entry comment";
    old1.timeStamp = os::PackDosTime({2099, 1, 1, 0, 0, 0});  // newer than the disk file
    testing::RawEntry keep = testing::StoredEntry("KEEP", "TXT", "", testing::Repeat("k", 500));
    testing::RawEntry gone = testing::StoredEntry("GONE", "TXT", "", testing::Repeat("g", 5));
    gone.reserved = 0x80;
    testing::RawEntry old2 = testing::StoredEntry("B", "DAT", "X\\", testing::Repeat("two", 9));
    testing::WriteHostFile(box.Host("C:\\T.ZEB"),
                           testing::BuildArchive({old1, keep, gone, old2}, "AC"));
    Put("OTHER\\B.DAT", testing::Repeat("second", 1000));
    const std::vector<std::string> list = {"SUB\\B.DAT", "A.TXT", "OTHER\\B.DAT"};
    const RunResult r = Run("add", "C:\\T.ZEB", list);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ParsedArchive parsed = testing::ParseArchive(Get("C:\\T.ZEB"));
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.comment, "AC");  // the old archive comment stays
    // The first B.DAT record replaces the first B.DAT entry wherever it lies, the second the
    // second; the passed-over entry is dropped; A.TXT is appended.
    EXPECT_EQ(Names(parsed),
              (std::vector<std::string>{"SUB\\B.DAT", "KEEP.TXT", "OTHER\\B.DAT", "A.TXT"}));
    EXPECT_EQ(parsed.entries[0].header.commentLength, 0);  // a replaced entry loses its comment
    // The engine blanks a list record in the request file once it has replaced an entry, so only
    // A.TXT is still there to be appended. This is also what stops the first B.DAT record from
    // being used for both entries.
    EXPECT_EQ(testing::ReadRequestList(box.RequestHostPath()),
              (std::vector<std::string>{"", "A.TXT", ""}));
    const RunResult back = ExtractAll("C:\\T.ZEB");
    EXPECT_EQ(Get("C:\\BACK\\SUB\\B.DAT"), binary);
    EXPECT_EQ(Get("C:\\BACK\\OTHER\\B.DAT"), testing::Repeat("second", 1000));
    EXPECT_EQ(Get("C:\\BACK\\KEEP.TXT"), testing::Repeat("k", 500));
}

// Covers the three cases of "update" in one run with deletion on. A.TXT is no newer than its entry
// and is kept, SUB\B.DAT is an hour newer and is replaced, and NEW.TXT has no entry and is
// appended. Only the two files that were packed may be deleted from disk.
TEST_F(Packing, UpdateReplacesOnlyNewerFilesAndCountsTheRest) {
    ASSERT_EQ(Run("add", "C:\\T.ZEB", {"A.TXT", "SUB\\B.DAT"}).exitCode, 0);
    const Bytes first = Get("C:\\T.ZEB");
    Put("SUB\\B.DAT", testing::Repeat("changed", 3000));
    Touch("SUB\\B.DAT", 3600);
    Put("NEW.TXT", testing::Repeat("new", 100));
    const RunResult r =
        Run("update", "C:\\T.ZEB", {"A.TXT", "SUB\\B.DAT", "NEW.TXT"}, Options::Deleting());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes second = Get("C:\\T.ZEB");
    const ParsedArchive parsed = testing::ParseArchive(second);
    ASSERT_EQ(Names(parsed), (std::vector<std::string>{"A.TXT", "SUB\\B.DAT", "NEW.TXT"}));
    const ParsedArchive before = testing::ParseArchive(first);
    // A.TXT has the entry's time stamp: kept byte for byte, and not deleted.
    EXPECT_EQ(
        Bytes(first.begin() + before.entries[0].offset, first.begin() + before.entries[1].offset),
        Bytes(second.begin() + parsed.entries[0].offset,
              second.begin() + parsed.entries[1].offset));
    EXPECT_EQ(Get("C:\\A.TXT"), text);
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\SUB\\B.DAT")));
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\NEW.TXT")));
    EXPECT_FALSE(testing::HostFileExists(box.Host("E:\\delfZEB.&&&")));
    EXPECT_TRUE(r.Last().Contains("Deleting NEW.TXT"));
    EXPECT_EQ(r.Last().Find(2, " Updating T.ZEB "), 36 - 5 / 2);
    ExtractAll("C:\\T.ZEB");
    EXPECT_EQ(Get("C:\\BACK\\SUB\\B.DAT"), testing::Repeat("changed", 3000));
}

// The copy-back keeps the archive's mode, and never replaces a read-only archive or one that
// another program rewrites just now.
TEST_F(Packing, RewritingKeepsTheModeAndSparesReadOnlyAndLockedArchives) {
    // Fixes what mode a newly created file gets. Under a umask of 077 it would be 0600 by itself,
    // and the check below would pass even if the archive's own mode had been lost.
    umask(022);
    ASSERT_EQ(Run("add", "C:\\T.ZEB", {"A.TXT"}).exitCode, 0);
    const std::string host = box.Host("C:\\T.ZEB");
    chmod(host.c_str(), 0600);
    ASSERT_EQ(Run("add", "C:\\T.ZEB", {"SUB\\B.DAT"}).exitCode, 0);
    struct stat st {};
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const Bytes before = Get("C:\\T.ZEB");

    chmod(host.c_str(), 0444);
    Options keys;
    keys.feed = testing::Keys({"\r", "\r", "\r"});
    const RunResult readOnly = Run("add", "C:\\T.ZEB", {"EMPTY"}, keys);
    EXPECT_EQ(readOnly.exitCode, 1);
    EXPECT_EQ(Get("C:\\T.ZEB"), before);
    // Makes the archive writable again, so that the lock is the only thing in the way of the next
    // runs.
    chmod(host.c_str(), 0600);

    // The lock of a command line that rewrites the archive: a file beside it, locked.
    const int held =
        open((box.Host("C:\\") + "/.T.ZEB.lock.&&&").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    for (const char* command : {"add", "update", "freshen"}) {
        SCOPED_TRACE(command);
        const RunResult locked = Run(command, "C:\\T.ZEB", {"EMPTY"}, keys);
        EXPECT_EQ(locked.exitCode, 0) << locked.err;
        // All frames are searched, because the message need not be on the screen any more in the
        // last one. Unlike the read-only case, this refusal ends with exit code 0.
        EXPECT_TRUE(std::any_of(locked.frames.begin(), locked.frames.end(), [](const Frame& f) {
            return f.Contains("T.ZEB wird gerade von einem anderen Programm ge\u00e4ndert");
        })) << locked.Last().Row(10);
        EXPECT_EQ(Get("C:\\T.ZEB"), before);
    }
    // Closing the descriptor gives up the lock, though the lock file is not removed here. The next
    // "add" must go through, and its three entries A.TXT, B.DAT and EMPTY show that none of the
    // refused runs had added anything.
    close(held);
    ASSERT_EQ(Run("add", "C:\\T.ZEB", {"EMPTY"}).exitCode, 0);
    EXPECT_EQ(testing::ParseArchive(Get("C:\\T.ZEB")).entries.size(), 3u);
}

// "freshen" only renews what the archive already holds. The first run has nothing to do and must
// reproduce the archive byte for byte; the second renews A.TXT, which is two hours newer, and
// again leaves NEW.TXT out.
TEST_F(Packing, FreshenReplacesNewerFilesAndAddsNothing) {
    ASSERT_EQ(Run("add", "C:\\T.ZEB", {"A.TXT", "SUB\\B.DAT"}).exitCode, 0);
    const Bytes first = Get("C:\\T.ZEB");
    Put("NEW.TXT", testing::Repeat("new", 100));
    RunResult r = Run("freshen", "C:\\T.ZEB", {"NEW.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Get("C:\\T.ZEB"), first);  // copied through the temporary archive unchanged
    EXPECT_FALSE(testing::HostFileExists(box.Host("E:\\tmpaZEB.&&&")));
    // The same title as for "update" but one column further left: 35 - 2 = 33.
    EXPECT_EQ(r.Last().Find(2, " Updating T.ZEB "), 35 - 5 / 2);

    Put("A.TXT", testing::Repeat("fresh", 100));
    Touch("A.TXT", 7200);
    r = Run("freshen", "C:\\T.ZEB", {"A.TXT", "NEW.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ParsedArchive parsed = testing::ParseArchive(Get("C:\\T.ZEB"));
    EXPECT_EQ(Names(parsed), (std::vector<std::string>{"A.TXT", "SUB\\B.DAT"}));
    ExtractAll("C:\\T.ZEB");
    EXPECT_EQ(Get("C:\\BACK\\A.TXT"), testing::Repeat("fresh", 100));
}

// Replacing by name applies to entries that were in the archive before the run. Records of one
// list do not replace each other, so both B.DAT files are stored.
TEST_F(Packing, SameNameFromTwoFoldersGivesTwoEntries) {
    Put("OTHER\\B.DAT", testing::Repeat("second", 10));
    ASSERT_EQ(Run("add", "C:\\T.ZEB", {"SUB\\B.DAT", "OTHER\\B.DAT"}).exitCode, 0);
    EXPECT_EQ(Names(testing::ParseArchive(Get("C:\\T.ZEB"))),
              (std::vector<std::string>{"SUB\\B.DAT", "OTHER\\B.DAT"}));
}

// Packs the same file with and without a password and compares the two archives. Both must have
// the same length, and the packed data must be identical, since the password enters only through a
// flag and the check value.
TEST_F(Packing, PasswordChangesOnlyTheFlagAndTheCheckValue) {
    ASSERT_EQ(Run("add", "C:\\P.ZEB", {"A.TXT"}, Options::Password("Kennwort12345")).exitCode, 0);
    ASSERT_EQ(Run("add", "C:\\N.ZEB", {"A.TXT"}).exitCode, 0);
    const Bytes p = Get("C:\\P.ZEB"), n = Get("C:\\N.ZEB");
    ASSERT_EQ(p.size(), n.size());
    const EntryHeader hp = testing::ParseArchive(p).entries[0].header;
    const EntryHeader hn = testing::ParseArchive(n).entries[0].header;
    EXPECT_EQ(hp.flags, hn.flags | EntryFlags::kPassword);
    // The password given has 13 characters, but the key is folded from its first 12. That is why
    // "Kennwort1234" is used here and also opens the archive below.
    EXPECT_EQ(hp.checkValue, XorKey(hn.checkValue, FoldPasswordKey("Kennwort1234")));
    EXPECT_EQ(Bytes(p.begin() + 47, p.end()), Bytes(n.begin() + 47, n.end()));
    EXPECT_EQ(ExtractAll("C:\\P.ZEB", "Kennwort1234").WorkLines().back(),
              "C:\\BACK\\A.TXT   CRC OK");
}

// ---- Comments, refusals and breaks ----------------------------------------------------------

TEST_F(Packing, MissingCommentFileLeavesTheArchiveAlone) {
    ASSERT_EQ(Run("add", "C:\\T.ZEB", {"A.TXT"}).exitCode, 0);
    const Bytes first = Get("C:\\T.ZEB");
    // The wording differs between "add" and the other two commands, so each case carries its own
    // text.
    const struct {
        std::string command, message;
    } cases[] = {
        {"add", "Datei NOPE.TXT wurde nicht gefunden."},
        {"update", "Datei NOPE.TXT nicht gefunden"},
        {"freshen", "Datei NOPE.TXT nicht gefunden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Options o;
        o.commentFile = "NOPE.TXT";
        o.feed = testing::Keys({"\r"});
        const RunResult r = Run(c.command, "C:\\T.ZEB", {"SUB\\B.DAT"}, o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_FALSE(r.frames.empty());
        // The message is centred on column 40. The 36 characters of the "add" text start at 40 -
        // 18 = 22, the 29 of the other two at 40 - 14 = 26.
        EXPECT_EQ(r.frames[0].Find(10, c.message), 40 - static_cast<int>(c.message.size()) / 2);
        EXPECT_EQ(Get("C:\\T.ZEB"), first);
        EXPECT_FALSE(testing::HostFileExists(box.Host("E:\\tmpaZEB.&&&")));
        // A brand-new archive is not left behind either.
        const RunResult fresh = Run(c.command, "C:\\NEW.ZEB", {"A.TXT"}, o);
        EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\NEW.ZEB")));
    }
}

// The first entry stays intact and only the second loses its magic, so the damage shows up after
// the engine has already got past a good entry. The old archive must stay as it is and the
// temporary one must be gone.
TEST_F(Packing, DamagedArchiveIsReportedAndKept) {
    ASSERT_EQ(Run("add", "C:\\T.ZEB", {"A.TXT", "EMPTY"}).exitCode, 0);
    Bytes broken = Get("C:\\T.ZEB");
    const ParsedArchive parsed = testing::ParseArchive(broken);
    broken[parsed.entries[1].offset] = 0;  // the second entry's magic
    testing::WriteHostFile(box.Host("C:\\T.ZEB"), broken);
    // Only the first pair names its type; the list takes its element type from that one, and the
    // other two are converted to it.
    for (const auto& [command, message] :
         {std::pair<std::string, std::string>{"add", " Archiv T.ZEB zerst\x94rt"},
          {"update", " Archiv T.ZEB ist zerst\x94rt"},
          {"freshen", " Archiv T.ZEB ist zerst\x94rt"}}) {
        SCOPED_TRACE(command);
        Options o;
        o.feed = testing::Keys({"\r"});
        const RunResult r = Run(command, "C:\\T.ZEB", {"SUB\\B.DAT"}, o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.frames[0].Contains(Utf8(message)));
        EXPECT_EQ(Get("C:\\T.ZEB"), broken);
        EXPECT_FALSE(testing::HostFileExists(box.Host("E:\\tmpaZEB.&&&")));
    }
}

TEST_F(Packing, EscLeavesTheOldArchiveOrNoneAtAll) {
    // Esc typed ahead is seen after the first block of B.DAT.
    Options o;
    o.typedAhead = "\x1b\x1b";
    RunResult r = Run("add", "C:\\T.ZEB", {"SUB\\B.DAT", "A.TXT"}, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\T.ZEB")));  // written in place, then erased

    ASSERT_EQ(Run("add", "C:\\T.ZEB", {"A.TXT"}).exitCode, 0);
    const Bytes first = Get("C:\\T.ZEB");
    for (const std::string command : {"add", "update", "freshen"}) {
        SCOPED_TRACE(command);
        // At 50000 bytes A.TXT is longer than one block of 32000, so there is a point within the
        // file where Esc is seen. The stamp an hour ahead makes "update" and "freshen" pack it
        // instead of keeping the entry.
        Put("A.TXT", testing::RandomBytes(50000, 9));
        Touch("A.TXT", 3600);
        Options esc;
        esc.typedAhead = "\x1b\x1b";
        esc.feed = testing::Keys({"\r"});  // the "User break" of update
        // Deletion is switched on to show that a broken-off command does not carry it out: the
        // sources would otherwise be lost without being in any archive.
        esc.deleteAfter = true;
        r = Run(command, "C:\\T.ZEB", {"A.TXT", "SUB\\B.DAT"}, esc);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Get("C:\\T.ZEB"), first);
        EXPECT_FALSE(testing::HostFileExists(box.Host("E:\\tmpaZEB.&&&")));
        EXPECT_TRUE(testing::HostFileExists(box.Host("C:\\A.TXT")));  // nothing deleted
        if (command == "update") {
            ASSERT_FALSE(r.frames.empty());
            EXPECT_TRUE(r.frames[0].Contains("User break"));
        }
    }
}

// No file is newer than its entry here, so Esc is met while entries are being copied and not while
// a file is being packed. The byte counter tells where the command stopped. Columns 63 to 70 hold
// "Bytes:" and two more characters, hence only the first two digits of A.TXT's size are compared.
TEST_F(Packing, EscAfterAKeptEntryEndsUpdateAndFreshen) {
    ASSERT_EQ(Run("add", "C:\\T.ZEB", {"A.TXT", "SUB\\B.DAT"}).exitCode, 0);
    const Bytes first = Get("C:\\T.ZEB");
    for (const std::string command : {"update", "freshen"}) {
        SCOPED_TRACE(command);
        Options o;
        o.typedAhead = "\x1b\x1b";
        const RunResult r = Run(command, "C:\\T.ZEB", {"A.TXT", "SUB\\B.DAT", "EMPTY"}, o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Get("C:\\T.ZEB"), first);
        EXPECT_FALSE(testing::HostFileExists(box.Host("E:\\tmpaZEB.&&&")));
        // update first polls after the kept A.TXT was counted; freshen before the first entry.
        EXPECT_EQ(
            r.Last().Text(21, 63, 70),
            command == "update" ? "Bytes:" + std::to_string(text.size()).substr(0, 2) : "Bytes:0 ");
    }
}

// On C: a new archive is written directly to its drive; on A: even a new one is built on E: first
// and then copied over. The copying message in the last frame is the proof of that detour.
TEST_F(Packing, NewArchiveOnAFloppyGoesThroughTheTemporaryArchive) {
    box.MapDrive('A', 1457664);
    const RunResult r = Run("add", "A:\\T.ZEB", {"A.TXT", "SUB\\B.DAT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.frames.back().Contains("Kopiere Tempor"));
    EXPECT_FALSE(testing::HostFileExists(box.Host("E:\\tmpaZEB.&&&")));
    ExtractAll("A:\\T.ZEB");
    EXPECT_EQ(Get("C:\\BACK\\SUB\\B.DAT"), binary);
}

TEST_F(Packing, FullFloppyKeepsTheOldArchiveAndTheSourceFiles) {
    // Room for the archive with A.TXT, but not for one that also holds the 70000 random bytes of
    // B.DAT, which do not shrink. The copy from E: to A: therefore fails after the packing itself
    // has succeeded, and the deletion of the sources must depend on the copy.
    box.MapDrive('A', 60000);
    ASSERT_EQ(Run("add", "A:\\T.ZEB", {"A.TXT"}).exitCode, 0);
    const Bytes first = Get("A:\\T.ZEB");
    Options o;
    o.deleteAfter = true;
    o.feed = testing::Keys({"\r"});
    const RunResult r = Run("add", "A:\\T.ZEB", {"SUB\\B.DAT"}, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.frames.empty());
    EXPECT_TRUE(
        r.frames[0].Contains("Nicht genug Speicher zum kopieren von E:\\ TMPAZEB.&&& nach A:"));
    EXPECT_EQ(Get("A:\\T.ZEB"), first);
    EXPECT_EQ(Get("C:\\SUB\\B.DAT"), binary);  // not deleted: it is in no archive
}

TEST_F(Packing, FullWorkDiskEndsWithDiskFullAndChangesNothing) {
    ASSERT_EQ(Run("add", "C:\\T.ZEB", {"A.TXT"}).exitCode, 0);
    const Bytes first = Get("C:\\T.ZEB");
    // Too small for the temporary archive, which has to take the 70000 bytes of B.DAT. The drive
    // is limited only after the first "add", and the old archive survives because it is not
    // touched before the temporary one is complete.
    box.MapDrive('E', 30000);
    Options o;
    o.feed = testing::Keys({"\r"});
    const RunResult r = Run("add", "C:\\T.ZEB", {"SUB\\B.DAT"}, o);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_FALSE(r.frames.empty());
    EXPECT_TRUE(r.frames[0].Contains("Diskette voll"));
    EXPECT_EQ(Get("C:\\T.ZEB"), first);
    EXPECT_FALSE(testing::HostFileExists(box.Host("E:\\tmpaZEB.&&&")));
}

TEST_F(Packing, FullDiskWhileWritingInPlaceErasesTheNewArchive) {
    // The 60000 random bytes go in as blocks of 32000 and 28000. The first fits into 40000 bytes
    // and the second does not, so the disk fills up when part of the archive has already been
    // written.
    box.MapDrive('F', 40000);
    Put("BIG.DAT", testing::RandomBytes(60000, 4));
    fs::create_directories(box.Drive('F'));
    Options o;
    o.feed = testing::Keys({"\r"});
    // Built without Run because the source is given with its drive, and Run would put another
    // "C:\" in front of it.
    RequestHeader header = testing::MakeHeader("add", "F:\\T.ZEB", "C:\\");
    const RunResult r = testing::RunEngine(box, header, {"C:\\BIG.DAT"}, "C:\\", o.feed);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.frames[0].Contains("Diskette voll"));
    EXPECT_FALSE(testing::HostFileExists(box.Host("F:\\T.ZEB")));
}

// A.TXT comes first in the list, so the archive has been started when the missing file is met. The
// failure must take the started archive away too.
TEST_F(Packing, MissingSourceFileEndsWithAnIoErrorAndNoArchive) {
    Options o;
    o.feed = testing::Keys({"\r"});
    const RunResult r = Run("add", "C:\\T.ZEB", {"A.TXT", "NOSUCH.TXT"}, o);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_FALSE(r.frames.empty());
    EXPECT_TRUE(r.frames[0].Contains("IO Error Datei nicht gefunden"));
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\T.ZEB")));
}

// Threads packing ahead and the blocks of a large file on several threads: files of text and
// of stored blocks, below and above the sizes packed ahead, a file packed by its entry alone.
class ThreadedPacking : public Packing {
  protected:
    // The base constructor has already filled the sandbox; this one adds files long enough to be
    // split among threads. Of these, LARGE.BIN has 1200000 bytes and MID.TXT 100000, which is four
    // blocks.
    ThreadedPacking() {
        Bytes large;
        for (const char* source : {"engine/add_command.cpp", "engine/volumes.cpp",
                                   "engine/extract_command.cpp", "archive/merge_files.cpp"})
            for (const uint8_t b : testing::SourceFile(source)) large.push_back(b);
        // The view points into large itself. This is sound because Repeat has built its whole
        // result before the assignment replaces the old contents.
        large = testing::Repeat(
            std::string_view(reinterpret_cast<const char*>(large.data()), large.size()), 1200000);
        const Bytes noise = testing::RandomBytes(40000, 11);
        // Overwrites bytes 500000 to 539999 with noise. With blocks of 32000 bytes this touches
        // the one from 480000 and the one from 512000, so text blocks lie on both sides of data
        // that packs badly.
        std::copy(noise.begin(), noise.end(), large.begin() + 500000);
        Put("LARGE.BIN", large);
        Put("MID.TXT", testing::Repeat("mid text, a little repetitive; ", 100000));
        Put("NEW.TXT", testing::SourceFile("archive/pack_ahead.cpp"));
    }

    // The archive a new "add" of the list writes, then an "add" that replaces two of its
    // entries and adds one, on a thread count.
    std::pair<Bytes, Bytes> Archives(unsigned threads, char method) {
        // The thread count is set before both runs, and the old archive is removed so that the
        // first "add" really starts a new one. The checks here are EXPECT and not ASSERT, because
        // ASSERT returns without a value and does not compile in a function that returns one.
        box.SetThreads(threads);
        fs::remove(box.Host("C:\\T.ZEB"));
        EXPECT_EQ(Run("add", "C:\\T.ZEB", list, Options::Method(method)).exitCode, 0);
        const Bytes added = Get("C:\\T.ZEB");
        EXPECT_EQ(
            Run("add", "C:\\T.ZEB", {"MID.TXT", "NEW.TXT", "LARGE.BIN"}, Options::Method(method))
                .exitCode,
            0);
        return {added, Get("C:\\T.ZEB")};
    }

    const std::vector<std::string> list = {"A.TXT",   "LARGE.BIN",        "SUB\\B.DAT",
                                           "MID.TXT", "SUB\\DEEP\\C.TXT", "EMPTY"};
};

// One thread gives the reference, and 2 and 8 threads must produce the same bytes, both for a new
// archive and for one with replaced entries. Threads may finish in any order, but that order must
// not show in the archive.
TEST_F(ThreadedPacking, EveryThreadCountWritesTheSameArchive) {
    for (const char method : {'s', 'f', 'l', 'n', 'm'}) {
        SCOPED_TRACE(method);
        const auto [added, replaced] = Archives(1, method);
        const ParsedArchive parsed = testing::ParseArchive(replaced);
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(Names(parsed),
                  (std::vector<std::string>{"A.TXT", "LARGE.BIN", "SUB\\B.DAT", "MID.TXT",
                                            "SUB\\DEEP\\C.TXT", "EMPTY", "NEW.TXT"}));
        for (const unsigned threads : {2u, 8u}) {
            SCOPED_TRACE(threads);
            const auto [addedOnThreads, replacedOnThreads] = Archives(threads, method);
            EXPECT_TRUE(addedOnThreads == added);
            EXPECT_TRUE(replacedOnThreads == replaced);
        }
    }
}

// Decoding ahead on threads: the same files, lines and verdicts as one thread, a damaged
// entry among good ones included.
TEST_F(ThreadedPacking, TestAndExtractGiveTheSameOnEveryThreadCount) {
    box.SetThreads(1);
    ASSERT_EQ(Run("add", "C:\\T.ZEB", list).exitCode, 0);
    Bytes archive = Get("C:\\T.ZEB");
    const ParsedArchive parsed = testing::ParseArchive(archive);
    ASSERT_EQ(parsed.entries.size(), list.size());
    std::vector<std::string> offsets;
    for (const auto& e : parsed.entries) offsets.push_back(OffsetRecord(e.offset));
    // Empties C:\BACK before each run, so the files found afterwards come from that run alone. The
    // archive is not written here: the loop below damages it once and all later runs use it.
    const auto run = [&](std::string_view command, unsigned threads) {
        box.SetThreads(threads);
        fs::remove_all(box.Host("C:\\BACK"));
        fs::create_directories(box.Host("C:\\BACK"));
        RequestHeader header = testing::MakeHeader(command, "C:\\T.ZEB", "C:\\BACK");
        header.numbers.fileCount = static_cast<int32_t>(offsets.size());
        return testing::RunEngine(box, header, offsets, "C:\\", testing::Keys({"x"}));
    };
    // The intact archive has to come first, since the damage is not undone.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        if (damaged) {  // a byte inside the blocks of MID.TXT
            const testing::ParsedEntry& mid = parsed.entries[3];
            // Skips the entry header and the stored path, which is empty for MID.TXT, and goes 200
            // bytes into the packed data. XOR with a value other than zero is certain to change
            // the byte.
            archive[mid.offset + kEntryHeaderSize + mid.path.size() + 200] ^= 0x5a;
            testing::WriteHostFile(box.Host("C:\\T.ZEB"), archive);
        }
        for (const std::string_view command : {"test", "extractpath"}) {
            SCOPED_TRACE(command);
            const RunResult one = run(command, 1);
            ASSERT_EQ(one.exitCode, 0) << one.err;
            // Has to be taken before the run on eight threads, which clears the folder.
            const std::vector<std::string> back = testing::HostTree(box.Host("C:\\BACK"));
            EXPECT_EQ(one.Last().Contains("fehlerhaft") || one.Last().Contains("nicht entpackt"),
                      damaged);
            const RunResult eight = run(command, 8);
            ASSERT_EQ(eight.exitCode, 0) << eight.err;
            EXPECT_EQ(eight.WorkLines(), one.WorkLines());
            EXPECT_EQ(eight.Last().rows, one.Last().rows);
            EXPECT_EQ(testing::HostTree(box.Host("C:\\BACK")), back);
        }
    }
    // The last run was "extractpath" on eight threads with the damaged archive. LARGE.BIN must
    // still be whole, so the bad entry has not spoiled its neighbour.
    EXPECT_EQ(Get("C:\\BACK\\LARGE.BIN"), Get("C:\\LARGE.BIN"));
}

// Esc is still seen between blocks with the work on threads: the command ends where one
// thread ends it, nothing written is left.
TEST_F(ThreadedPacking, EscEndsTheCommandBetweenBlocksOnEveryThreadCount) {
    box.SetThreads(1);
    ASSERT_EQ(Run("add", "C:\\PACKED.ZEB", {"LARGE.BIN", "MID.TXT"}).exitCode, 0);
    std::vector<std::string> offsets;
    for (const auto& e : testing::ParseArchive(Get("C:\\PACKED.ZEB")).entries)
        offsets.push_back(OffsetRecord(e.offset));
    // Empty in the first pass, which runs on one thread and stores its last frames here. The pass
    // with eight threads is then compared with them row by row.
    std::optional<Frame> packedEnd, extractedEnd;
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        box.SetThreads(threads);
        Options esc;
        esc.typedAhead = "\x1b\x1b";
        const RunResult packing = Run("add", "C:\\T.ZEB", {"MID.TXT", "LARGE.BIN"}, esc);
        ASSERT_EQ(packing.exitCode, 0) << packing.err;
        EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\T.ZEB")));
        // Other threads may have packed further blocks of MID.TXT by then, but the counter must
        // show only the one block accounted for when Esc was seen. Columns 63 to 73 are the 11
        // characters of "Bytes:32000".
        EXPECT_EQ(packing.Last().Text(21, 63, 73), "Bytes:32000");  // after one block
        if (packedEnd) {
            EXPECT_EQ(packing.Last().rows, packedEnd->rows);
        }
        packedEnd = packing.Last();

        fs::remove_all(box.Host("C:\\BACK"));
        fs::create_directories(box.Host("C:\\BACK"));
        RequestHeader header = testing::MakeHeader("extract", "C:\\PACKED.ZEB", "C:\\BACK");
        const RunResult extracting =
            testing::RunEngine(box, header, offsets, "C:\\", {}, "\x1b\x1b");
        ASSERT_EQ(extracting.exitCode, 0) << extracting.err;
        // The file being extracted when Esc was seen must be removed as well, not left cut short.
        EXPECT_TRUE(fs::is_empty(box.Host("C:\\BACK")));
        if (extractedEnd) {
            EXPECT_EQ(extracting.Last().rows, extractedEnd->rows);
        }
        extractedEnd = extracting.Last();
    }
}

}  // namespace
}  // namespace zeb
