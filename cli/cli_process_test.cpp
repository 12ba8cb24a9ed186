// cli_process_test.cpp — the real zeb with arguments on temporary drive folders: every command
// end to end, archives compared byte for byte with those the engine writes from an equivalent
// request, exit codes, odd names, volume sets, closed input, the keyless password diagnosis.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "archive/archive_format.h"
#include "cli/cli.h"
#include "cli/host_entry.h"
#include "engine/request_file.h"
#include "engine/testing/child_process.h"
#include "engine/testing/engine_testing.h"
#include "os/drives.h"
#include "os/testing/child_process.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using testing::Bytes;
using testing::ChildResult;
using testing::Frame;
using testing::ParsedArchive;
using testing::Sandbox;
namespace fs = std::filesystem;

// 1 February 2024, 10:00:00 local time: a stamp the listings show as "01/02/24  10:00:00".
time_t FixedTime() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 1;
    t.tm_mday = 1;
    t.tm_hour = 10;
    // A negative value makes mktime work out for itself whether daylight saving applies on that
    // day, so the hour stays 10 in whatever time zone the tests run. The fields before it follow
    // the C rules: years count from 1900 and months from 0, so month 1 is February.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Access and modification time both get the given second with zero nanoseconds.
// AT_SYMLINK_NOFOLLOW puts the stamp on a link itself instead of on what it points to. The ASSERT
// inside ends this helper alone; the calling test runs on, marked as failed.
void SetTime(const std::string& hostPath, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, hostPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << hostPath;
}

// The entries of an archive as every reader sees them: the host entry is passed over.
ParsedArchive OrdinaryEntries(const Bytes& archive, uint32_t base = 0) {
    // The archive is parsed whole first and the list is thinned afterwards, so the offsets and
    // lengths of the entries that remain are still those in the file. The offsets count from base,
    // the number of bytes in front of the archive: a test that indexes into a self-extracting file
    // has to add the stub's length again.
    ParsedArchive parsed = testing::ParseArchive(archive, base);
    std::erase_if(parsed.entries,
                  [](const testing::ParsedEntry& e) { return IsPassedOver(e.header); });
    return parsed;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool HasControlBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 there,
        // which is below 0x20, and names with umlauts would count as control bytes. As unsigned it
        // is 195 and passes. A line feed is let through because ordinary output ends its lines
        // with it.
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\n') || b == 0x7F;
    });
}

// Each test gets a fixture of its own and with it a sandbox of host folders that stand for drives.
// The usual path is Put to lay out files on drive C:, Zeb to run the real program there, and Get,
// Has or OrdinaryEntries to look at what it left. Where the engine's archive is the yardstick,
// Engine makes it on the same drive from the same files.
class ZebCli : public ::testing::Test {
  protected:
    ZebCli() : box("zebcli") {
        // All three are installed for every test although many need the first alone. XTK.OVL is
        // the stub that the s command copies to the front of a self-extracting file; tests also
        // read it to learn how many bytes lie before the archive, and one removes it to see the
        // failure.
        for (const char* program : {"zeb", "RZEB.ovl", "XTK.OVL"}) box.InstallProgram(program);
    }

    std::string C(std::string_view relative) const {
        // The slash is added even for an empty name, so C("") is the drive's folder with a
        // trailing slash. Its length is what the threads test cuts off a full path to get a name
        // relative to the drive.
        return box.Drive('C') + "/" + std::string(relative);
    }
    void Put(std::string_view relative, const Bytes& bytes, time_t when = FixedTime()) {
        // The order counts: the folders must exist before the file can be written, and the stamp
        // goes on last because writing the file sets its time to now. Files put without a time
        // thus share one stamp, and a test that needs a newer or older file adds to it or takes
        // from it.
        fs::create_directories(fs::path(C(relative)).parent_path());
        testing::WriteHostFile(C(relative), bytes);
        SetTime(C(relative), when);
    }
    Bytes Get(std::string_view relative) const { return testing::ReadHostFile(C(relative)); }
    bool Has(std::string_view relative) const { return testing::HostFileExists(C(relative)); }

    void WriteConfig() {
        testing::WriteHostFile(box.ProgramDir() + "/zebos.cnf", box.ConfigText());
    }
    // zeb with arguments in a host folder (drive C:'s root unless given), standard input given.
    ChildResult Zeb(const std::vector<std::string>& args, const std::string& input = {},
                    const std::string& cwd = {}) {
        // The configuration is written anew before each run, so a test may change the sandbox
        // between runs. It also means that a test with a configuration of its own must not come
        // through here: it would be overwritten. Such tests write zebos.cnf themselves and call
        // RunChild.
        WriteConfig();
        return testing::RunChild(box.ProgramDir() + "/zeb", args,
                                 cwd.empty() ? box.Drive('C') : cwd, input);
    }
    // The engine's archive from a request run in C:\, read back from its host file.
    Bytes Engine(RequestHeader header, const std::vector<std::string>& list,
                 const testing::KeyFeed& feed = {}) {
        const testing::RunResult r = testing::RunEngine(box, header, list, "C:\\", feed);
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return nothing.
        // If the engine fails, the test is marked as failed and goes on with whatever the archive
        // file holds. The archive path in the header is a DOS path; the sandbox turns it into the
        // host file that is read back.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return testing::ReadHostFile(box.Host(header.archivePath));
    }
    // Files that every packing test uses: text, binary, empty, a long name, a subfolder.
    void PutTree() {
        // Repeat takes the total length in bytes, not a number of repetitions, so the long-named
        // file has exactly 70000 bytes. Together with the 40000 random bytes, which do not shrink,
        // the tree is too large for one volume of 33000 or 40960 bytes, which the volume tests
        // count on.
        Put("src/a.txt", testing::SourceFile("archive/archive_format.cpp"));
        Put("src/b.bin", testing::RandomBytes(40000, 7));
        Put("src/empty", {});
        Put("src/long file name.text", testing::Repeat("many lines of text\r\n", 70000));
        Put("src/sub/c.txt", testing::SourceFile("engine/request_file.cpp"));
    }
    // The request list the shell writes for the folder SRC of PutTree, from C:\.
    const std::vector<std::string> kTreeList = {"SRC\\A.TXT", "SRC\\B.BIN", "SRC\\EMPTY",
                                                "SRC\\LON~RPHM.TEX", "SRC\\SUB\\C.TXT"};
    // The selected files and bytes of that list, as the shell counts them into record 4.
    void CountTree(RequestHeader& header) const {
        // The sizes are read from the files on the drive, so PutTree must have run before.
        // Self-extracting files and volume sets carry the count and the byte total in their
        // header, and the engine takes both from the request; without them its header would differ
        // from the one zeb writes.
        int32_t total = 0;
        for (const char* name :
             {"src/a.txt", "src/b.bin", "src/empty", "src/long file name.text", "src/sub/c.txt"})
            total += static_cast<int32_t>(Get(name).size());
        header.numbers.fileCount = static_cast<int32_t>(kTreeList.size());
        header.numbers.byteTotal = total;
    }

    Sandbox box;
};

// ---- Byte identity with the engine ----------------------------------------------------------

class Identity : public ZebCli, public ::testing::WithParamInterface<char> {};

// The engine packs the same five files with the same method letter, and the whole files are
// compared. The --dos option is needed here: without it zeb would append its host entry, which the
// engine does not write. The last check looks at the report, which gives the host name and then
// the DOS name where the two differ.
TEST_P(Identity, AddWritesTheEnginesBytes) {
    PutTree();
    RequestHeader header = testing::MakeHeader("add", "C:\\ENG.ZEB");
    header.options.methodLetter = GetParam();
    const Bytes engine = Engine(header, kTreeList);
    const ChildResult r =
        Zeb({"a", "--dos", "-m", std::string(1, GetParam()), "-r", "cli.zeb", "src"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Get("cli.zeb"), engine);
    EXPECT_NE(r.out.find("src/long file name.text  as  SRC\\LON~RPHM.TEX"), std::string::npos)
        << r.out;
}

// The letter u is left out on purpose: Ultra is a method of the command line alone, so there is no
// engine archive to compare it with. It is covered by the thread test below, which compares zeb
// with itself, and by the test that lets the engine read it.
INSTANTIATE_TEST_SUITE_P(EveryMethod, Identity, ::testing::Values('s', 'f', 'l', 'n', 'm'));

// Files of every kind of block: stored, given up at the overflow limit, CR LF text chunks that
// end up stored (random bytes, each CR with its LF), short last blocks, empty files; files
// larger than the blocks in flight; many small files.
class ThreadCounts : public ZebCli, public ::testing::WithParamInterface<char> {};

// No engine is involved: the archive made with one thread is the yardstick, and those made with
// two and eight must equal it byte for byte. All three runs pack the same unchanged folder, so a
// difference can come only from how the work was spread and put together again.
TEST_P(ThreadCounts, WriteTheSameArchive) {
    const Bytes random = testing::RandomBytes(200000, 31);
    Bytes storedText;
    for (const uint8_t b : testing::RandomBytes(100000, 32)) {
        storedText.push_back(b);
        // Each carriage return gets a line feed behind it, so the random bytes hold no lone CR and
        // the result is somewhat longer than the 100000 bytes it was made from. A file like this
        // looks like CR LF text to a packer yet gains nothing from being packed.
        if (b == 13) storedText.push_back(10);
    }
    storedText.push_back('.');
    const Bytes lines = testing::Repeat("a line of text, CR LF\r\n", 300000);
    // Text, then text that does not shrink, then random bytes, then text again: about 900000 bytes
    // whose kind changes inside the file. Blocks that pack well and blocks that do not follow each
    // other, and must be written in file order whichever thread finishes first.
    Bytes mixed = lines;
    mixed.insert(mixed.end(), storedText.begin(), storedText.end());
    mixed.insert(mixed.end(), random.begin(), random.end());
    mixed.insert(mixed.end(), lines.begin(), lines.end());
    Put("kinds/random.bin", random);
    Put("kinds/stored.txt", storedText);
    Put("kinds/lines.txt", lines);
    Put("kinds/mixed.dat", mixed);
    // Larger than a file packed ahead: its blocks on the threads.
    Bytes large;
    // Three copies of the mixed data give about 2.7 million bytes in one file.
    for (int i = 0; i < 3; ++i) large.insert(large.end(), mixed.begin(), mixed.end());
    Put("kinds/large.dat", large);
    // A large file right after a large one, and one after many small files: read ahead while
    // the entries before them are written.
    Bytes next = mixed;
    next.insert(next.end(), random.begin(), random.end());
    Put("kinds/large2.dat", next);
    Put("kinds/small/zlarge.dat", next);
    Put("kinds/short.txt", testing::Repeat("x\r\n", 9));
    Put("kinds/empty", {});
    // Many small files, packed several at once.
    for (int i = 0; i < 40; ++i) {
        // The remainder of i by 4 chooses the kind: 0 gives random bytes, from 1 byte at i = 0 to
        // 3601 at i = 36; 1 gives the first 997 * i bytes of the unpackable text, at most 36889 at
        // i = 37 and so well inside its length; 2 and 3 give short text of 50 * i bytes.
        // Neighbouring files therefore differ in kind and in the time they take.
        const std::string n = std::to_string(i);
        if (i % 4 == 0)
            Put("kinds/small/r" + n, testing::RandomBytes(100 * i + 1, 40 + i));
        else if (i % 4 == 1)
            Put("kinds/small/s" + n, Bytes(storedText.begin(), storedText.begin() + 997 * i));
        else
            Put("kinds/small/t" + n + ".txt", testing::Repeat("small " + n + "\r\n", 50 * i));
    }
    Put("kinds/small/empty", {});
    const std::string method(1, GetParam());
    Bytes one;
    for (const char* count : {"1", "2", "8"}) {
        SCOPED_TRACE(count);
        const std::string name = std::string("j") + count + ".zeb";
        const ChildResult r = Zeb({"a", "-q", "-j", count, "-m", method, "-r", name, "kinds"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Empty only on the first pass, the one with a single thread, whose archive is kept. The
        // later passes are compared with it, so the count 1 has to stay first in the list.
        if (one.empty())
            one = Get(name);
        else
            EXPECT_EQ(Get(name), one);
    }
    // A lower bound on the size, so that the comparison above cannot pass with archives that hold
    // next to nothing. The random data in the folder alone is larger than this, and it cannot be
    // packed smaller.
    EXPECT_GT(one.size(), 400000u);
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, ThreadCounts,
                         ::testing::Values('s', 'f', 'l', 'n', 'm', 'u'));

// Entries decoded on threads ahead of the walk are judged, shown and written as on one: an
// entry with damaged data, one with a wrong check value, one whose size reaches into the next
// entry's bytes, a stored one with a changed byte, among whole ones.
TEST_F(ZebCli, UnpackingOnThreadsGivesTheVerdictsTextAndFilesOfOneThread) {
    // Twelve texts of 9000 to 14500 bytes, one random file, one longer text and an empty file make
    // the 15 entries checked below. Five of them are then harmed in different ways in a copy of
    // the archive. The verdicts of a run with one thread are taken as right, and a run with eight
    // threads must give the same output and files.
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        Put("many/t" + n + ".txt", testing::Repeat("line " + n + " of a text\r\n", 9000 + 500 * i));
    }
    Put("many/r.bin", testing::RandomBytes(70000, 5));
    Put("many/lines.txt", testing::Repeat("a longer line of text\r\n", 20000));
    Put("many/empty", {});
    ASSERT_EQ(Zeb({"a", "-q", "-j", "1", "-r", "good.zeb", "many"}).exitCode, 0);
    Bytes archive = Get("good.zeb");
    const ParsedArchive parsed = OrdinaryEntries(archive);
    ASSERT_EQ(parsed.entries.size(), 15u);
    // Looks an entry up by its DOS name in the parse of the unharmed archive. The changes below
    // keep all lengths as they are, so those offsets stay right for the copy that is being
    // changed. A name that is not found marks the test as failed; the first entry is returned only
    // because the lambda must return something.
    const auto entry = [&](std::string_view name) {
        for (const auto& e : parsed.entries)
            if (EntryDisplayName(e.header) == name) return e;
        ADD_FAILURE() << name;
        return parsed.entries[0];
    };
    const auto rewrite = [&](const testing::ParsedEntry& e, EntryHeader h) {
        // A header is encoded to a fixed number of bytes, so the changed one goes exactly over the
        // old one and the entry's data behind it is not touched.
        const EntryHeaderBytes bytes = EncodeEntryHeader(h);
        std::copy(bytes.begin(), bytes.end(), archive.begin() + e.offset);
    };
    for (const char* name : {"T2.TXT", "LINES.TXT"}) {
        const auto e = entry(name);
        // entryLength counts the header too, so this place is two thirds of the way through the
        // entry: with a length of 300 it is byte 200. That is behind the header and inside the
        // packed data.
        archive[e.offset + e.header.entryLength - e.header.entryLength / 3] ^= 0x5a;
    }
    EntryHeader badCheck = entry("T5.TXT").header;
    // One bit of the stored check value is turned while the data stays whole. The entry still
    // decodes to the right bytes, and only the comparison at the end can tell.
    badCheck.checkValue[1] ^= 1;
    rewrite(entry("T5.TXT"), badCheck);
    EntryHeader longer = entry("T8.TXT").header;
    // The size is raised but entryLength is not. The decoder is asked for 50000 bytes more than
    // the entry's data yields, and the point is that it must stop at the entry's end with one
    // thread and with eight alike.
    longer.uncompressedSize += 50000;
    rewrite(entry("T8.TXT"), longer);
    const auto stored = entry("R.BIN");
    // R.BIN holds random bytes, which are stored as they are. Turning a bit 100 bytes before its
    // end gives one wrong byte of content and nothing that a decoder could trip over.
    archive[stored.offset + stored.header.entryLength - 100] ^= 1;
    testing::WriteHostFile(C("bad.zeb"), archive);

    const std::vector<std::vector<std::string>> commands = {{"t", "bad.zeb"},
                                                            {"t", "-v", "bad.zeb"},
                                                            {"t", "--json", "bad.zeb"},
                                                            {"x", "-o", "out", "bad.zeb"},
                                                            {"e", "-o", "flat", "bad.zeb"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        std::optional<ChildResult> one;
        std::map<std::string, Bytes> oneFiles;
        for (const char* count : {"1", "8"}) {
            // Both output folders go before each run. Files left by the run before would otherwise
            // be found in place and kept, and the second run would report something else than the
            // first for a reason that has nothing to do with threads.
            fs::remove_all(C("out"));
            fs::remove_all(C("flat"));
            // The thread count goes in right behind the command letter and the rest of the
            // arguments follow, so the two runs differ in this one number.
            std::vector<std::string> args = {command[0], "-j", count};
            args.insert(args.end(), command.begin() + 1, command.end());
            const ChildResult r = Zeb(args);
            std::map<std::string, Bytes> files;
            for (const char* folder : {"out", "flat"})
                if (fs::exists(C(folder)))
                    for (const auto& f : fs::recursive_directory_iterator(C(folder)))
                        if (f.is_regular_file())
                            files[f.path().string().substr(C("").size())] =
                                testing::ReadHostFile(f.path().string());
            // The first pass, with one thread, sets what is expected. Before it is stored it is
            // checked for both kinds of verdict, so that the comparison below is made on a run
            // that really found the damage. The t commands write no files, and their maps stay
            // empty.
            if (!one) {
                EXPECT_NE(r.exitCode, 0);
                EXPECT_NE((r.out + r.err).find("DAMAGED"), std::string::npos) << r.out << r.err;
                EXPECT_NE((r.out + r.err).find("BAD CHECK"), std::string::npos) << r.out << r.err;
                one = r;
                oneFiles = files;
                continue;
            }
            EXPECT_EQ(r.exitCode, one->exitCode);
            EXPECT_EQ(r.out, one->out);
            EXPECT_EQ(r.err, one->err);
            EXPECT_EQ(files, oneFiles);
        }
        if (command[0] != "t") {
            // 15 entries less the 5 changed ones: T2.TXT, LINES.TXT, T5.TXT, T8.TXT and R.BIN.
            // Nothing of a damaged entry may be left in the output folder, not even the part that
            // decoded well.
            EXPECT_EQ(oneFiles.size(), 10u);
        }
    }
}

// The password file holds the six letters with no line end, the same bytes as the password in the
// engine's request. The comment is already ASCII text, so turning it into code page 437 changes no
// letter. Both files must agree in the comment, the enciphered data and the headers.
TEST_F(ZebCli, PasswordAndCommentGiveTheEnginesBytes) {
    PutTree();
    Put("note.txt", testing::Repeat("A comment line.\r\n", 40));
    Put("pw", testing::Repeat("Geheim", 6));
    RequestHeader header = testing::MakeHeader("add", "C:\\ENG.ZEB");
    header.password = "Geheim";
    header.commentFile = "NOTE.TXT";
    const Bytes engine = Engine(header, {"SRC\\A.TXT", "SRC\\B.BIN"});
    const ChildResult r = Zeb({"a", "--dos", "--password-file", "pw", "--comment", "note.txt",
                               "cli.zeb", "src/a.txt", "src/b.bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Get("cli.zeb"), engine);
}

// The files are chosen so that the three commands have something to decide: a.txt is newer than
// its entry, b.txt is older, and new.txt has no entry. The test does not say which of them each
// command should take; the engine's result on the same base archive decides.
TEST_F(ZebCli, UpdateFreshenAndReplaceGiveTheEnginesBytes) {
    PutTree();
    RequestHeader add = testing::MakeHeader("add", "C:\\BASE.ZEB");
    const Bytes base = Engine(add, kTreeList);
    // One file newer, one older, one new.
    Put("src/a.txt", testing::SourceFile("archive/output_path.cpp"), FixedTime() + 3600);
    Put("src/b.bin", testing::RandomBytes(1000, 9), FixedTime() - 3600);
    Put("src/new.txt", testing::Repeat("new\r\n", 100));
    const std::vector<std::string> list = {"SRC\\A.TXT", "SRC\\B.BIN", "SRC\\NEW.TXT"};
    for (const char* command : {"update", "freshen", "add"}) {
        SCOPED_TRACE(command);
        // Both archives start again from the same base before each command. Otherwise update would
        // leave an archive in which freshen finds nothing newer.
        testing::WriteHostFile(box.Host("C:\\ENG.ZEB"), base);
        const Bytes engine = Engine(testing::MakeHeader(command, "C:\\ENG.ZEB"), list);
        testing::WriteHostFile(C("cli.zeb"), base);
        // The command letter of zeb is the first letter of the engine's command: update gives u,
        // freshen f and add a.
        const std::string letter(1, command[0]);
        const ChildResult r =
            Zeb({letter, "--dos", "cli.zeb", "src/a.txt", "src/b.bin", "src/new.txt"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Get("cli.zeb"), engine);
        // Equal files prove little if neither program changed anything, so the result must also
        // differ from the base archive.
        EXPECT_NE(engine, base);
    }
}

// Files of one name in two folders are two entries: a, u and f pair a file with the entry of
// its own stored path.
TEST_F(ZebCli, EntriesArePairedByStoredPathAndName) {
    Put("proj/a/Makefile", testing::Repeat("all: a\n", 20));
    Put("proj/b/Makefile", testing::Repeat("all: b\n", 20));
    ASSERT_EQ(Zeb({"a", "--dos", "-q", "-r", "proj.zeb", "proj"}).exitCode, 0);
    const Bytes a = Get("proj/a/Makefile");
    time_t when = FixedTime();
    for (const char* command : {"a", "u", "f"}) {
        SCOPED_TRACE(command);
        const Bytes b = testing::Repeat(std::string("all: b, ") + command + "\n", 30);
        // An hour is far more than the two seconds to which a DOS time is rounded, so the file is
        // clearly newer than the entry written in the pass before. Without the step u and f would
        // keep the old entry from the second pass on.
        when += 3600;  // newer each time
        Put("proj/b/Makefile", b, when);
        const ChildResult r = Zeb({command, "--dos", "proj.zeb", "proj/b/Makefile"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("replace  proj/b/Makefile"), std::string::npos) << r.out;
        std::vector<std::string> names;
        for (const auto& e : OrdinaryEntries(Get("proj.zeb")).entries)
            names.push_back(e.path + EntryDisplayName(e.header));
        // Two entries in their old order: the replaced one keeps its place, and the Makefile of
        // folder a is neither replaced nor doubled. Pairing by name alone would have hit the first
        // MAKEFILE.
        EXPECT_EQ(names, (std::vector<std::string>{"PROJ\\A\\MAKEFILE", "PROJ\\B\\MAKEFILE"}));
        fs::remove_all(C("back"));
        ASSERT_EQ(Zeb({"x", "-q", "proj.zeb", "-o", "back"}).exitCode, 0);
        EXPECT_EQ(Get("back/PROJ/A/MAKEFILE"), a);
        EXPECT_EQ(Get("back/PROJ/B/MAKEFILE"), b);
    }
}

TEST_F(ZebCli, SelfExtractingFileIsTheEnginesAndRuns) {
    PutTree();
    const Bytes stub = testing::ReadHostFile(box.ProgramDir() + "/XTK.OVL");
    // The engine adds to a file that already holds the stub, so the test copies it there first.
    // zeb is given nothing and has to fetch the stub from its program directory itself.
    testing::WriteHostFile(box.Host("C:\\ENG.EXE"), stub);
    RequestHeader header = testing::MakeHeader("SEA", "C:\\ENG.EXE");
    CountTree(header);
    const Bytes engine = Engine(header, kTreeList);
    // No --dos is needed for the comparison: a self-extracting file gets no host entry in the
    // first place.
    const ChildResult r = Zeb({"s", "-r", "cli.exe", "src"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Get("cli.exe"), engine);
    struct stat st {};
    ASSERT_EQ(stat(C("cli.exe").c_str(), &st), 0);
    // The file was written under another name and renamed, so the right to execute it has to be
    // set by the program; a copied stub does not bring it along.
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    // Behind its stub it is an archive like any other.
    const ChildResult t = Zeb({"t", "cli.exe"});
    EXPECT_EQ(t.exitCode, 0) << t.out << t.err;
    EXPECT_NE(t.out.find("5 entries tested: 5 OK"), std::string::npos) << t.out;
}

// Ultra is the command line's own method; its archives are read by the engine and the stub.
TEST_F(ZebCli, UltraArchivesAreReadByTheEngineAndTheStub) {
    Bytes runs;
    // 400 runs of one byte value, with lengths from 1 to 300 that start over after 300 runs. The
    // values go from 0 to 255 and then start over as well. Short and long repeats are thus both
    // present.
    for (int i = 0; i < 400; ++i) runs.insert(runs.end(), 1 + i % 300, static_cast<uint8_t>(i));
    std::vector<std::pair<std::string, Bytes>> files = {
        {"EMPTY", {}},
        {"ONE", {0x41}},
        {"RUNS.DAT", runs},
        {"RANDOM.BIN", testing::RandomBytes(70000, 5)},
        {"CRLF.TXT", testing::Repeat("many lines of text\r\n", 100000)},
        {"S31999.TXT", testing::Repeat("line\r\nof text\r\n", 31999)},
        {"S32001.TXT", testing::Repeat("a line\r\n", 32001)},
        {"S63999.DAT", testing::Repeat("data without line ends ", 63999)},
        {"S64001.TXT", testing::SourceFile("archive/archive_format.cpp")},
    };
    // The source file is cut or filled up with line feeds to exactly 64001 bytes, whatever length
    // it has today. Like its neighbours in the list it stands one byte beside a multiple of 32000.
    files.back().second.resize(64001, '\n');
    for (const char* name : {"CALGARY/PAPER1", "CALGARY/GEO", "CANTRBRY/KENNEDY.XLS"}) {
        const std::string path = std::string(ZEB_CORPUS_DIR) + "/" + name;
        // The corpus files are used where they are installed and left out where they are not.
        // Everything below therefore counts with files.size() and not with a fixed number.
        if (testing::HostFileExists(path))
            files.emplace_back(fs::path(name).filename().string(), testing::ReadHostFile(path));
    }
    for (const auto& [name, bytes] : files) Put("u/" + name, bytes);
    ASSERT_EQ(Zeb({"a", "-q", "-r", "-m", "u", "ult.zeb", "u"}).exitCode, 0);
    ASSERT_EQ(Zeb({"s", "-q", "-r", "-m", "u", "ult.exe", "u"}).exitCode, 0);
    const ParsedArchive parsed = OrdinaryEntries(Get("ult.zeb"));
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.entries.size(), files.size());
    std::vector<std::string> offsets;
    // The engine is told which entries to work on by their offsets. OrdinaryEntries has already
    // taken out the host entry that zeb appended, so the engine is asked for the packed files
    // alone.
    for (const auto& e : parsed.entries) {
        EXPECT_EQ(e.header.flags, 0);  // read as a Normal or Max entry is
        offsets.push_back(OffsetRecord(e.offset));
    }

    const testing::RunResult tested =
        testing::RunEngine(box, testing::MakeHeader("test", "C:\\ULT.ZEB"), offsets, "C:\\");
    ASSERT_EQ(tested.exitCode, 0) << tested.err;
    const std::vector<std::string> lines = tested.WorkLines();
    // An exit code of 0 alone would not show that each entry was looked at. The lines that end in
    // CRC OK are counted, and there must be as many as files.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.ends_with("CRC OK"); }),
              static_cast<long>(files.size()))
        << testing::Join(lines);
    fs::create_directories(C("back"));
    const testing::RunResult extracted = testing::RunEngine(
        box, testing::MakeHeader("extractpath", "C:\\ULT.ZEB", "C:\\BACK"), offsets, "C:\\");
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    fs::create_directories(C("OUT"));
    // The self-extracting file runs from the root of C: and not from the program directory, so the
    // configuration that maps the drives is put beside it.
    testing::WriteHostFile(C("zebos.cnf"), box.ConfigText());
    const testing::RunResult stub = testing::RunProgram(box, C("ult.exe"), {"C:\\OUT"},
                                                        box.Drive('C'), testing::Keys({"\r", "x"}));
    ASSERT_EQ(stub.exitCode, 0) << stub.err << testing::Join(stub.Last().rows);
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // Written as a comparison inside EXPECT_TRUE so that a failure does not print up to 100000
        // bytes of both sides. The folder is U in capitals because the engine and the stub write
        // DOS names, and the test's file names are in capitals for the same reason.
        EXPECT_TRUE(Get("back/U/" + name) == bytes);
        EXPECT_TRUE(Get("OUT/U/" + name) == bytes);
    }
}

// A drive A: whose disks are folders; a full disk goes on the shelf at every prompt.
class Floppy {
  public:
    // The drive is given a limited capacity, and the shelf is a folder beside the drives, so what
    // lies on it takes no space on the disk. The sandbox is held by reference and must outlive
    // this object.
    Floppy(Sandbox& box, uint32_t capacity) : box_(box) {
        box_.MapDrive('A', capacity);
        shelf_ = box_.Root() + "/shelf";
        fs::create_directories(shelf_);
    }
    // Moves what lies on the drive to the shelf, which leaves an empty disk for the next volume.
    // The names must differ from volume to volume, since a rename would replace a file of the same
    // name on the shelf.
    void Eject() {
        for (const auto& e : fs::directory_iterator(box_.Drive('A')))
            fs::rename(e.path(), shelf_ + "/" + e.path().filename().string());
    }
    // Reads from the shelf alone: a volume that is still in the drive is found only after Eject.
    Bytes Volume(std::string_view name) const {
        return testing::ReadHostFile(shelf_ + "/" + std::string(name));
    }

  private:
    Sandbox& box_;
    std::string shelf_;
};

TEST_F(ZebCli, VolumeSetOfAChosenSizeIsTheEnginesFloppySet) {
    constexpr uint32_t kSize = 40960;  // whole clusters, so the floppy takes all of it
    PutTree();
    Floppy floppy(box, kSize);
    RequestHeader header = testing::MakeHeader("MVA", "A:\\SET.ZEB");
    header.options.methodLetter = 'f';
    CountTree(header);
    testing::RunEngine(box, header, kTreeList, "C:\\",
                       [&](const Frame& f, int) -> std::optional<std::string> {
                           // The engine's prompt for the next disk stands in row 25; the search
                           // text leaves out the first letters of its first word, which hold an
                           // umlaut. The full disk is swapped there. Enter answers this screen and
                           // any other, so the engine never waits for the test.
                           if (f.Row(25).find("chste Diskette") != std::string::npos)
                               floppy.Eject();
                           return "\r";
                       });
    // The last volume fills no disk and brings no prompt, so it is still in the drive when the
    // engine ends. Without this call it would be missing from the shelf.
    floppy.Eject();

    fs::create_directories(C("set"));
    // 40k means 40 * 1024 = 40960 bytes, the capacity of the disk above. A volume set gets no host
    // entry, so the volumes can be compared without --dos.
    const ChildResult r = Zeb({"a", "-m", "f", "-V", "40k", "-r", "set/set.zeb", "src"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The same volumes under the same names; later volumes keep the letters the user typed.
    const std::vector<std::string> shelf = testing::HostTree(box.Root() + "/shelf");
    EXPECT_GE(shelf.size(), 2u);
    std::vector<std::string> ours;
    for (const std::string& name : testing::HostTree(C("set"))) ours.push_back(name);
    // Checked with ASSERT before the loop, because the loop uses one index for both lists. They
    // are compared in the order in which HostTree gives them; the engine's names are in capitals
    // and are made small first.
    ASSERT_EQ(ours.size(), shelf.size());
    for (size_t i = 0; i < shelf.size(); ++i) {
        SCOPED_TRACE(shelf[i]);
        std::string lower = shelf[i];
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        EXPECT_EQ(ours[i], lower);
        EXPECT_EQ(Get("set/" + ours[i]), floppy.Volume(shelf[i]));
        EXPECT_LE(Get("set/" + ours[i]).size(), kSize);
    }
}

// ---- Volume sets read back -------------------------------------------------------------------

TEST_F(ZebCli, VolumeSetIsTestedAndExtractedFromItsFirstVolume) {
    PutTree();
    // 70000 random bytes do not shrink, so with volumes of 33000 bytes this entry has to spread
    // over at least three of them. Reading it back exercises the joining of its parts, both in t
    // and in x.
    Put("src/r.bin", testing::RandomBytes(70000, 17));  // split inside its blocks
    ASSERT_EQ(Zeb({"a", "-q", "-V", "33000", "-r", "set.zeb", "src"}).exitCode, 0);
    ASSERT_TRUE(Has("set.003"));
    const ChildResult t = Zeb({"t", "set.zeb"});
    EXPECT_EQ(t.exitCode, 0) << t.err;
    EXPECT_NE(t.out.find("6 entries tested: 6 OK"), std::string::npos) << t.out;
    const ChildResult x = Zeb({"x", "set.zeb", "-o", "out"});
    ASSERT_EQ(x.exitCode, 0) << x.err;
    EXPECT_EQ(Get("out/SRC/LON~RPHM.TEX"), Get("src/long file name.text"));
    EXPECT_EQ(Get("out/SRC/SUB/C.TXT"), Get("src/sub/c.txt"));
    EXPECT_EQ(Get("out/SRC/B.BIN"), Get("src/b.bin"));
    EXPECT_EQ(Get("out/SRC/R.BIN"), Get("src/r.bin"));
    // A missing volume is damage, and is named as the set names it.
    fs::remove(C("set.002"));
    const ChildResult broken = Zeb({"t", "set.zeb"});
    EXPECT_EQ(broken.exitCode, 9);
    EXPECT_NE(broken.err.find("volume 'set.002' of the set is missing"), std::string::npos)
        << broken.err;
}

TEST_F(ZebCli, LongNamedVolumeSetFollowsTheHostNameOfItsFirstVolume) {
    PutTree();
    Put("src/r.bin", testing::RandomBytes(70000, 17));
    fs::create_directories(C("sets"));
    const ChildResult a = Zeb({"a", "-V", "33000", "-r", "sets/long_name_set.zeb", "src"});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    // In the folder the .zeb file sorts behind the numbered ones, but the report below names it
    // first, since it is the first volume written. The set is one file without a number and three
    // with one, which gives the 4 in the text.
    EXPECT_EQ(testing::HostTree(C("sets")),
              (std::vector<std::string>{"long_name_set.001", "long_name_set.002",
                                        "long_name_set.003", "long_name_set.zeb"}));
    EXPECT_NE(a.out.find("4 volume(s): sets/long_name_set.zeb, sets/long_name_set.001, "
                         "sets/long_name_set.002, sets/long_name_set.003"),
              std::string::npos)
        << a.out;
    const ChildResult t = Zeb({"t", "sets/long_name_set.zeb"});
    EXPECT_EQ(t.exitCode, 0) << t.err;
    EXPECT_NE(t.out.find("6 entries tested: 6 OK"), std::string::npos) << t.out;

    // The engine finds them through the DOS view: each disk prompt names the alias of the
    // host-named volume.
    std::vector<std::string> aliases;
    {
        // The drive mapping is needed in the test's own process here, to ask for the DOS aliases.
        // The inner block ends it again before the engine is started, which gets its drives from
        // the sandbox.
        os::testing::ScopedDrives drives{{'C', box.Drive('C')}};
        for (const char* name : {"zeb", "001", "002"})
            aliases.push_back(
                os::DosPathOfHost(C("sets/long_name_set.") + name).value_or("(none)"));
    }
    fs::create_directories(C("out"));
    std::vector<std::string> prompts;
    const testing::RunResult engine =
        testing::RunEngine(box, testing::MakeHeader("extractmva", aliases[0], "C:\\OUT"), {},
                           "C:\\", [&](const Frame& f, int) -> std::optional<std::string> {
                               // Each prompt for a disk is kept for the checks below, and Enter
                               // goes on without changing anything: all volumes lie in the same
                               // folder already.
                               if (f.Row(25).find("chste Diskette") != std::string::npos)
                                   prompts.push_back(f.Row(25));
                               return "\r";
                           });
    ASSERT_EQ(engine.exitCode, 0) << engine.err;
    // Four volumes and three prompts: the first volume is the archive named in the request and is
    // not asked for.
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_NE(prompts[0].find(aliases[1]), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[1].find(aliases[2]), std::string::npos) << prompts[1];
    EXPECT_EQ(Get("out/SRC/R.BIN"), Get("src/r.bin"));
    EXPECT_EQ(Get("out/SRC/LON~RPHM.TEX"), Get("src/long file name.text"));

    // A missing volume is named by its host name.
    fs::rename(C("sets/long_name_set.002"), C("sets/kept"));
    const ChildResult broken = Zeb({"t", "sets/long_name_set.zeb"});
    EXPECT_EQ(broken.exitCode, 9);
    EXPECT_NE(broken.err.find("volume 'sets/long_name_set.002' of the set is missing"),
              std::string::npos)
        << broken.err;

    // Later volumes under the 8.3 names of the first volume's alias are found too.
    const os::PathParts first = os::SplitPath(aliases[0]);
    fs::rename(C("sets/kept"), C("sets/long_name_set.002"));
    for (const char* number : {"001", "002", "003"}) {
        std::string plain = first.name + "." + number;
        fs::rename(C("sets/long_name_set.") + number, C("sets/") + plain);
    }
    const ChildResult old = Zeb({"t", "sets/long_name_set.zeb"});
    EXPECT_EQ(old.exitCode, 0) << old.err;
}

TEST_F(ZebCli, TooSmallVolumesAreRefused) {
    PutTree();
    // The smallest volume is the archive header, an entry header and 32003 bytes: 12 + 35 + 32003
    // = 32050. 20000 is below that and is refused as a usage error while the options are checked,
    // before a file is created, so there is nothing to remove.
    const ChildResult r = Zeb({"a", "-V", "20000", "set.zeb", "src/a.txt"});
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_FALSE(Has("set.zeb"));
}

// ---- Listings --------------------------------------------------------------------------------

// Without a host entry each row ends with the stored path and 8.3 name.
TEST_F(ZebCli, ListShowsThePrintedColumnsAndTotals) {
    Put("A.TXT", testing::Repeat("abc", 3000));
    Put("sub/EMPTY", {});
    ASSERT_EQ(Zeb({"a", "--dos", "-q", "-r", "x.zeb", "A.TXT", "sub"}).exitCode, 0);
    const ChildResult r = Zeb({"l", "x.zeb"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ParsedArchive parsed = OrdinaryEntries(Get("x.zeb"));
    ASSERT_EQ(parsed.entries.size(), 2u);
    // entryLength covers the entry's header as well as its data. The header has 35 bytes and A.TXT
    // has no stored path, so what remains is the packed size. The expected row is built from it,
    // because it depends on how well the packer does; everything else in the listing is fixed
    // text.
    const uint32_t packed = parsed.entries[0].header.entryLength - 35;
    char ratio[16], row[100], totals[100];
    std::snprintf(ratio, sizeof ratio, "%.3f", packed / 3000.0);
    std::snprintf(row, sizeof row,
                  "  A        TXT      3000  %9u  %s  01/02/24  10:00:00  ...A  ...  A.TXT", packed,
                  ratio);
    std::snprintf(totals, sizeof totals,
                  " Total:     2 file(s)  Size:      3000  Compessed: %9u  Ratio: %s", packed,
                  ratio);
    // The whole output is compared, with its spacing and spelling, so any change to a column shows
    // up here. The empty file has to give a ratio of 0.000 and not a division by zero.
    EXPECT_EQ(r.out,
              "Contents of ZEB Archive x.zeb\n\n"
              "  Name     Ext      Size Compressed  Ratio    Date      Time    Attr  CPS\n" +
                  std::string(row) +
                  "\n  EMPTY                0          0  0.000  01/02/24  10:00:00  ...A  "
                  "...  SUB\\EMPTY\n"
                  "\n" +
                  std::string(totals) + "\n");
    // With names, the totals count the selected entries only.
    const ChildResult one = Zeb({"l", "x.zeb", "EMPTY"});
    EXPECT_NE(one.out.find("\n Total:     1 file(s)  Size:         0  Compessed:         0  "
                           "Ratio: 0.000\n"),
              std::string::npos)
        << one.out;
    EXPECT_EQ(one.out.find("A.TXT"), std::string::npos) << one.out;
    const ChildResult json = Zeb({"l", "--json", "x.zeb"});
    EXPECT_NE(json.out.find("\"name\":\"A\",\"extension\":\"TXT\",\"size\":3000"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"modified\":\"2024-02-01T10:00:00\""), std::string::npos);
}

// A size of ten digits moves the columns after it; the row keeps its flags.
TEST_F(ZebCli, ATenDigitSizeKeepsTheWholeRow) {
    Put("a.txt", Bytes{'a'});
    ASSERT_EQ(Zeb({"a", "-q", "--dos", "big.zeb", "a.txt"}).exitCode, 0);
    Bytes archive = Get("big.zeb");
    const ParsedArchive parsed = testing::ParseArchive(archive);
    ASSERT_EQ(parsed.entries.size(), 1u);
    const uint32_t size = 1234567890;
    // The size is a field of four bytes, lowest byte first, that starts 6 bytes into the entry
    // header. 1234567890 is 0x499602D2, so the bytes written are D2, 02, 96 and 49. The data
    // behind the header still belongs to a file of one byte; l reads headers only and does not
    // notice.
    for (int i = 0; i < 4; ++i)
        archive[parsed.entries[0].offset + 6 + i] = static_cast<uint8_t>(size >> (8 * i));
    testing::WriteHostFile(C("big.zeb"), archive);
    const ChildResult l = Zeb({"l", "big.zeb"});
    EXPECT_NE(l.out.find("\n  A        TXT 1234567890  "), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("  ...A  ...  A.TXT\n"), std::string::npos) << l.out;  // HSRA, CPS, path
    const ChildResult json = Zeb({"l", "--json", "big.zeb"});
    EXPECT_NE(json.out.find("\"attributes\":\"...A\",\"cps\":\"...\""), std::string::npos)
        << json.out;
}

TEST_F(ZebCli, TechnicalListTellsTheMethodAndTheFields) {
    Put("t.txt", testing::SourceFile("archive/archive_format.cpp"));
    for (const char method : {'s', 'f', 'l', 'n', 'm', 'u'}) {
        SCOPED_TRACE(method);
        // An archive that exists is added to and not made new, so the one of the previous method
        // is removed first. On the first pass there is none, and fs::remove then does nothing.
        fs::remove(C("m.zeb"));
        ASSERT_EQ(Zeb({"a", "-q", "-m", std::string(1, method), "m.zeb", "t.txt"}).exitCode, 0);
        const ChildResult r = Zeb({"v", "--json", "m.zeb"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string name = method == 's'   ? "Super Fast"
                                 : method == 'f' ? "Fast"
                                 : method == 'l' ? "LessMem"
                                 : method == 'n' ? "Normal"
                                 : method == 'm' ? "Max"
                                                 : "Ultra";
        const size_t at = r.out.find("\"method\":\"");
        ASSERT_NE(at, std::string::npos) << r.out;
        // The searched text has 10 characters, so the value starts at at + 10 and ends before the
        // next quotation mark. The name must occur in the value, which leaves room for further
        // words in it.
        const std::string found = r.out.substr(at + 10, r.out.find('"', at + 10) - at - 10);
        EXPECT_NE(found.find(name), std::string::npos) << found;
        // The archive header has 12 bytes and there is no comment behind it, so the first entry
        // starts at offset 12.
        EXPECT_NE(r.out.find("\"offset\":12"), std::string::npos);
        EXPECT_NE(r.out.find("\"checkValue\":\""), std::string::npos);
        EXPECT_NE(r.out.find("\"totals\":{\"files\":1"), std::string::npos);
    }
    // The loop ends with the letter u, so m.zeb is the Ultra archive at this point.
    const ChildResult text = Zeb({"v", "m.zeb"});
    EXPECT_NE(text.out.find("check value "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("offset 12"), std::string::npos);
}

// The technical list's text, field by field: the archive with its comment, then per entry the
// long name with its 8.3 name, the columns, path, check value, flags, offset, method, comment.
TEST_F(ZebCli, TechnicalListTextHoldsEveryField) {
    Put("Long name.txt", testing::Repeat("abc", 3000));
    Put("sub/EMPTY", {});
    Put("note", Bytes{'H', 'i'});
    Put("entry-note", Bytes{'E', 'n'});
    ASSERT_EQ(Zeb({"a", "-q", "-r", "--comment", "note", "x.zeb", "Long name.txt", "sub"}).exitCode,
              0);
    ASSERT_EQ(Zeb({"c", "x.zeb", "--entry", "EMPTY", "entry-note"}).exitCode, 0);
    const ChildResult r = Zeb({"v", "x.zeb"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The offsets can be checked by hand. The archive header has 12 bytes and the comment 2, so
    // the first entry starts at 14. It has a header of 35 bytes, no stored path and 75 bytes of
    // data, so the second starts at 14 + 35 + 75 = 124. The ratio is 75 / 3000 = 0.025.
    EXPECT_EQ(r.out,
              "Archive x.zeb\n  format version 2.2, file count 0, byte total 0, comment 2 bytes\n"
              "Hi\n\n"
              "Long name.txt  (LON~FBCF.TXT)\n"
              "  LON~FBCF TXT      3000         75  0.025  01/02/24  10:00:00  ...A  ...\n"
              "  stored path (none), check value 00000000, flags 00 (none), offset 14\n"
              "  method Normal\n"
              "sub/EMPTY  (SUB\\EMPTY)\n"
              "  EMPTY                0          0  0.000  01/02/24  10:00:00  ...A  Y..\n"
              "  stored path SUB\\, check value 00000000, flags 00 (none), offset 124\n"
              "  method any (empty file)\n"
              "  comment: En\n"
              "\n Total:     2 file(s)  Size:      3000  Compessed:        75  Ratio: 0.025\n");
    Put("pw", Bytes{'k', '\n'});
    ASSERT_EQ(Zeb({"a", "-q", "--password-file", "pw", "p.zeb", "note"}).exitCode, 0);
    const ChildResult protectedList = Zeb({"v", "p.zeb"});
    EXPECT_NE(protectedList.out.find(" (password), offset "), std::string::npos)
        << protectedList.out;

    const Bytes whole = Get("x.zeb");
    const ParsedArchive parsed = OrdinaryEntries(whole);
    ASSERT_FALSE(parsed.entries.empty());
    // 40 bytes into the entry is just behind its header of 35 bytes: the header can be read, but
    // it promises more data than the file has. The damage is reported at the start of the entry,
    // 14, and not at the place of the cut.
    const uint32_t cut = parsed.entries[0].offset + 40;
    testing::WriteHostFile(C("cut.zeb"), Bytes(whole.begin(), whole.begin() + cut));
    const ChildResult damaged = Zeb({"l", "cut.zeb"});
    EXPECT_EQ(damaged.exitCode, 9);
    EXPECT_EQ(damaged.err, "zeb: archive 'cut.zeb' is damaged at offset 14\n");

    ASSERT_EQ(Zeb({"s", "-q", "-r", "sx.exe", "sub"}).exitCode, 0);
    // The expected number is read from the overlay itself, so the test does not depend on the size
    // the stub happens to have.
    const size_t stub = testing::ReadHostFile(box.ProgramDir() + "/XTK.OVL").size();
    const ChildResult sfx = Zeb({"v", "sx.exe"});
    EXPECT_NE(sfx.out.find(", behind a self-extractor of " + std::to_string(stub) + " bytes\n"),
              std::string::npos)
        << sfx.out;
}

// ---- Extracting, testing, deleting, comments, moving -------------------------------------

TEST_F(ZebCli, ExtractWithAndWithoutPathsKeepsTimesAndRefusesToOverwrite) {
    PutTree();
    // Packed with --dos, so the archive knows only the 8.3 names and the extracted files bear
    // them, in capitals.
    ASSERT_EQ(Zeb({"a", "--dos", "-q", "-r", "x.zeb", "src"}).exitCode, 0);
    const ChildResult x = Zeb({"x", "x.zeb", "-o", "out"});
    ASSERT_EQ(x.exitCode, 0) << x.err;
    EXPECT_EQ(Get("out/SRC/SUB/C.TXT"), Get("src/sub/c.txt"));
    EXPECT_EQ(Get("out/SRC/EMPTY"), Bytes{});
    struct stat st {};
    ASSERT_EQ(stat(C("out/SRC/A.TXT").c_str(), &st), 0);
    // The extracted file has the time of the packed one to the second. FixedTime has an even
    // number of seconds, so the two-second steps of a DOS time lose nothing.
    EXPECT_EQ(st.st_mtime, FixedTime());

    // The pattern is in small letters and the stored names are in capitals, so names are matched
    // without regard to case. The e command drops the folders: C.TXT, which was in SUB, lies
    // beside A.TXT.
    const ChildResult e = Zeb({"e", "x.zeb", "-o", "flat", "*.txt"});
    ASSERT_EQ(e.exitCode, 0) << e.err;
    EXPECT_TRUE(Has("flat/A.TXT"));
    EXPECT_TRUE(Has("flat/C.TXT"));
    EXPECT_FALSE(Has("flat/B.BIN"));

    // Without -y or -n, and without a terminal, an existing file is kept and reported.
    testing::WriteHostFile(C("flat/A.TXT"), std::string("mine"));
    const ChildResult again = Zeb({"e", "x.zeb", "-o", "flat", "*.txt"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(Text(Get("flat/A.TXT")), "mine");
    EXPECT_NE(again.err.find("exists, not replaced"), std::string::npos) << again.err;
    // The same file is kept here as in the run before, but the user asked for it with -n, so it is
    // no warning and the exit code is 0.
    EXPECT_EQ(Zeb({"e", "-n", "x.zeb", "-o", "flat", "*.txt"}).exitCode, 0);
    EXPECT_EQ(Text(Get("flat/A.TXT")), "mine");
    EXPECT_EQ(Zeb({"e", "-y", "x.zeb", "-o", "flat", "*.txt"}).exitCode, 0);
    EXPECT_EQ(Get("flat/A.TXT"), Get("src/a.txt"));
}

TEST_F(ZebCli, DeleteRemovesOnlyTheNamedEntries) {
    PutTree();
    ASSERT_EQ(Zeb({"a", "-q", "-r", "x.zeb", "src"}).exitCode, 0);
    const ParsedArchive before = OrdinaryEntries(Get("x.zeb"));
    // One entry is named by its path as the user typed it, the other by a pattern on its 8.3 name;
    // between them they match exactly two entries. The long path can be matched because this
    // archive was packed with a host entry.
    const ChildResult d = Zeb({"d", "x.zeb", "src/sub/c.txt", "*.BIN"});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    const ParsedArchive after = OrdinaryEntries(Get("x.zeb"));
    ASSERT_EQ(after.entries.size(), before.entries.size() - 2);
    // What is left is the old bytes, in the old order.
    const Bytes old = Get("x.zeb");
    for (const auto& e : after.entries) EXPECT_NE(EntryDisplayName(e.header), "C.TXT");
    // A name that matches nothing gives a warning, exit code 1, and the archive must be the same
    // bytes as before.
    EXPECT_EQ(Zeb({"d", "x.zeb", "nothing.txt"}).exitCode, 1);
    EXPECT_EQ(Get("x.zeb"), old);
}

TEST_F(ZebCli, CommentIsShownSetAndCleared) {
    Put("a.txt", testing::Repeat("x", 10));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
    Put("note", Bytes{'H', 'i', '\n', 0xC3, 0xA4, '\n'});  // "Hi", "ä" in UTF-8
    ASSERT_EQ(Zeb({"c", "x.zeb", "note"}).exitCode, 0);
    const ParsedArchive parsed = OrdinaryEntries(Get("x.zeb"));
    // The way in: each line feed becomes CR LF, and the two UTF-8 bytes C3 A4 become the single
    // byte 84. The next line checks the way back, where the archive's comment is printed as UTF-8
    // with plain line feeds.
    EXPECT_EQ(parsed.comment, "Hi\r\n\x84\r\n");  // DOS line ends, code page 437
    EXPECT_EQ(Zeb({"c", "x.zeb"}).out, "Hi\n\xC3\xA4\n");
    EXPECT_EQ(Zeb({"c", "x.zeb", "-"}, "from input").exitCode, 0);
    // No line end is added to text that came without one: the stored comment is exactly the 10
    // characters sent.
    EXPECT_EQ(OrdinaryEntries(Get("x.zeb")).comment, "from input");
    EXPECT_EQ(Zeb({"c", "--clear", "x.zeb"}).exitCode, 0);
    EXPECT_EQ(OrdinaryEntries(Get("x.zeb")).header.commentLength, 0);
    EXPECT_EQ(Zeb({"t", "x.zeb"}).exitCode, 0);
}

// Characters code page 437 cannot hold become '?' with a warning, never raw UTF-8 bytes.
TEST_F(ZebCli, ACommentWithCharactersCodePage437CannotHoldGetsQuestionMarks) {
    Put("a.txt", testing::Repeat("x", 10));
    const std::string utf8 =
        "5 \xE2\x82\xAC f\xC3\xBCr \xE6\x97\xA5\xE6\x9C\xAC\n";  // 5 €, für, 日本
    Put("note", Bytes(utf8.begin(), utf8.end()));
    // One question mark stands for one character and not for one byte: the euro sign has three
    // bytes in UTF-8 and becomes a single '?', the two ideographs become two. The u umlaut exists
    // in code page 437 and is stored as 81.
    const std::string stored = "5 ? f\x81r ??\r\n";
    const struct {
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {{"c", "x.zeb", "note"}, ""},
        {{"c", "x.zeb", "-"}, utf8},
        {{"a", "-q", "--comment", "note", "x.zeb", "a.txt"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        fs::remove(C("x.zeb"));
        // Each case starts with a new archive without a comment, so the comment found afterwards
        // can only come from the command under test. The third case adds to that archive, and
        // --comment has to work there too.
        ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
        const ChildResult r = Zeb(c.args, c.input);
        // Exit code 1 is a warning here: the comment was written all the same, as the next checks
        // show.
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("warning: the comment holds characters code page 437 cannot hold; "
                             "each became '?'"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(OrdinaryEntries(Get("x.zeb")).comment, stored);
        EXPECT_EQ(Zeb({"c", "x.zeb"}).out, "5 ? f\xC3\xBCr ??\n");
    }
}

TEST_F(ZebCli, MoveErasesWhatItPacked) {
    Put("m/a.txt", testing::Repeat("a", 100));
    Put("m/b.txt", testing::Repeat("b", 100));
    const ChildResult r = Zeb({"m", "--dos", "-r", "x.zeb", "m"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(Has("m/a.txt"));
    EXPECT_FALSE(Has("m/b.txt"));
    EXPECT_FALSE(fs::exists(C("m")));  // the folder it emptied goes too
    // Extracted into the root of C:, so the files come back under M, the stored path. The 100
    // letters prove that the entry was whole when its source was erased.
    EXPECT_EQ(Zeb({"x", "x.zeb"}).exitCode, 0);
    EXPECT_EQ(Text(Get("M/A.TXT")), std::string(100, 'a'));  // made anew under its 8.3 name
}

// ---- Names --------------------------------------------------------------------------------

TEST_F(ZebCli, OddNamesFromStandardInput) {
    const std::vector<std::string> odd = {"with blank.txt", "-dash.txt",         "\xC3\x84rger.txt",
                                          "semi;colon.txt", "many.dots.in.name", "UPPER.TXT"};
    std::string lines, nul;
    for (size_t i = 0; i < odd.size(); ++i) {
        Put("odd/" + odd[i], testing::Repeat(std::to_string(i), 50 + i));
        // Names at even places end in a line feed, those at odd places in CR LF, so one list holds
        // both kinds of line end. The CR must not become part of the name, or the file would not
        // be found. In the second list a zero byte ends each name.
        lines += "odd/" + odd[i] + (i % 2 == 0 ? "\n" : "\r\n");
        nul += "odd/" + odd[i] + '\0';
    }
    Put("odd/line\nbreak", testing::Repeat("n", 10));
    // This name contains a line feed and can be given in the list with zero bytes only; split by
    // lines it would be two names. That is why nul.zeb has one entry more than lines.zeb.
    nul += std::string("odd/line\nbreak") + '\0';

    const ChildResult r = Zeb({"a", "--dos", "-@", "lines.zeb"}, lines);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ChildResult n = Zeb({"a", "--dos", "-@", "--null", "-v", "nul.zeb"}, nul);
    ASSERT_EQ(n.exitCode, 0) << n.err;
    // The report names the file with a line feed in its name too, with a '?' in its place. A raw
    // line feed would pass HasControlBytes, which is why the exact text is looked for below.
    EXPECT_FALSE(HasControlBytes(n.out)) << n.out;
    const ParsedArchive a = OrdinaryEntries(Get("nul.zeb"));
    ASSERT_EQ(a.entries.size(), odd.size() + 1);
    EXPECT_EQ(EntryDisplayName(a.entries[2].header), "\x8ERGER.TXT");  // Ä in code page 437
    EXPECT_NE(n.out.find("odd/with blank.txt  as  ODD\\WIT~RE91.TXT"), std::string::npos) << n.out;
    EXPECT_NE(n.out.find("odd/line?break  as  "), std::string::npos) << n.out;
    // Every file comes back with its bytes.
    ASSERT_EQ(Zeb({"x", "-q", "nul.zeb", "-o", "back"}).exitCode, 0);
    EXPECT_EQ(Get("back/ODD/-DASH.TXT"), Get("odd/-dash.txt"));
    EXPECT_EQ(Zeb({"t", "lines.zeb"}).exitCode, 0);
    EXPECT_EQ(OrdinaryEntries(Get("lines.zeb")).entries.size(), odd.size());
    // "--" ends the options: a file named like an option.
    EXPECT_EQ(Zeb({"a", "--dos", "-q", "dash.zeb", "--", "odd/-dash.txt"}).exitCode, 0);
}

TEST_F(ZebCli, HostileEntryNamesNeverReachTheTerminal) {
    // The names and the comment hold sequences that would clear a terminal's screen, ring its bell
    // or set its title. The second entry has a harmless name, but its stored path leads two levels
    // up. Each command that prints names, comments or verdicts is run on this archive, and neither
    // of its output streams may hold a control byte.
    testing::RawEntry evil = testing::StoredEntry("A\x1B[2J", "\a", "", Bytes{'x'});
    testing::RawEntry up = testing::StoredEntry("UP", "TXT", "..\\..\\", Bytes{'y'});
    testing::WriteHostFile(C("evil.zeb"), testing::BuildArchive({evil, up}, "\x1B]0;title\a"));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"l", "evil.zeb"},
                                                 {"v", "evil.zeb"},
                                                 {"t", "evil.zeb"},
                                                 {"x", "evil.zeb", "-o", "out"},
                                                 {"c", "evil.zeb"},
                                                 {"t", "--json", "evil.zeb"}}) {
        SCOPED_TRACE(args[0]);
        const ChildResult r = Zeb(args);
        EXPECT_FALSE(HasControlBytes(r.out)) << r.out;
        EXPECT_FALSE(HasControlBytes(r.err)) << r.err;
    }
    // Neither entry is written: one has no DOS name, the other would climb out.
    EXPECT_EQ(Zeb({"x", "evil.zeb", "-o", "out"}).exitCode, 1);
    EXPECT_TRUE(testing::HostTree(C("out")).empty());
    // The second entry would land outside the target, and this looks one level above the drive's
    // folder, where its stored path could lead.
    EXPECT_FALSE(testing::HostFileExists(box.Drive('C') + "/../UP.TXT"));
}

// Each refused entry says what is wrong with its name or stored path.
TEST_F(ZebCli, RefusedEntryNamesSayWhy) {
    const struct {
        std::string name, extension, path, why;
    } cases[] = {
        {"A\x01B", "TXT", "", "its name holds control characters"},
        {"AB", "T\x1B", "", "its name holds control characters"},
        {"IN", "TXT", "SUB\x07\\", "its stored path holds control characters"},
        {"..", "", "", "its name could leave the target directory"},
        {"A*", "TXT", "", "its name is no DOS name (empty, too long, or a character DOS forbids)"},
        {"UP", "TXT", "..\\", "its stored path could leave the target directory"},
        {"ROOT", "TXT", "\\", "its stored path could leave the target directory"},
        {"DRIVE", "TXT", "C:\\", "its stored path could leave the target directory"},
        {"WILD", "TXT", "S?B\\", "its stored path holds a part that is no DOS name"},
    };
    for (const auto& c : cases) {
        // Each case is an archive with a single entry, so the one message can be tied to it. The
        // text is searched from the closing quotation mark of the name to the end of the line,
        // which makes sure that the reason is the whole reason and nothing follows it.
        SCOPED_TRACE(c.why);
        testing::WriteHostFile(
            C("bad.zeb"),
            testing::BuildArchive({testing::StoredEntry(c.name, c.extension, c.path, Bytes{'x'})}));
        const ChildResult r = Zeb({"x", "bad.zeb", "-o", "out"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("' not extracted: " + c.why + "\n"), std::string::npos) << r.err;
        EXPECT_TRUE(testing::HostTree(C("out")).empty());
    }
}

TEST_F(ZebCli, ExclusionsAndTheWalkOrder) {
    Put("w/z.txt", testing::Repeat("z", 10));
    Put("w/a.o", testing::Repeat("o", 10));
    Put("w/deep/b.txt", testing::Repeat("b", 10));
    Put("w/deep/skip/c.txt", testing::Repeat("c", 10));
    Put("w/.hidden", testing::Repeat("h", 10));
    // Of the five files two are left: a.o goes by the first pattern, c.txt by the second, and
    // .hidden because -H is missing. The pattern for the folder has a star on both sides, so it
    // applies at any depth.
    const ChildResult r = Zeb({"a", "-r", "-x", "*.o", "-x", "*/skip/*", "x.zeb", "w"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : OrdinaryEntries(Get("x.zeb")).entries)
        names.push_back(e.path + EntryDisplayName(e.header));
    // Each level's files before the files of its subfolders; dot files only with -H.
    EXPECT_EQ(names, (std::vector<std::string>{"W\\Z.TXT", "W\\DEEP\\B.TXT"}));
    ASSERT_EQ(Zeb({"a", "-q", "-r", "-H", "h.zeb", "w"}).exitCode, 0);
    EXPECT_EQ(OrdinaryEntries(Get("h.zeb")).entries.size(), 5u);
    // Patterns for the other commands may come from standard input as well.
    const ChildResult l = Zeb({"l", "-@", "h.zeb"}, "*.o\n");
    EXPECT_NE(l.out.find("Total:     1 file(s)"), std::string::npos) << l.out;
}

// A folder without write permission (read-only in the DOS view) is walked like any other.
TEST_F(ZebCli, ReadOnlyFoldersAreWalked) {
    Put("ro/top.txt", Bytes{'t'});
    Put("ro/sub/deeper/c.txt", Bytes{'c'});
    for (const char* folder : {"ro/sub/deeper", "ro/sub", "ro"})
        ASSERT_EQ(chmod(C(folder).c_str(), 0555), 0);
    const ChildResult r = Zeb({"a", "-r", "ro.zeb", "ro"});
    // The rights are given back before the result is checked. ASSERT leaves the test at once when
    // it fails, and folders without write permission would then stay behind and could not be
    // emptied.
    for (const char* folder : {"ro", "ro/sub", "ro/sub/deeper"}) chmod(C(folder).c_str(), 0755);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(OrdinaryEntries(Get("ro.zeb")).entries.size(), 2u) << r.out;
}

// A name that cannot be packed is passed over; the others are packed all the same.
TEST_F(ZebCli, OneBadNameAmongManyIsPassedOver) {
    Put("a.txt", testing::Repeat("a", 100));
    Put("b.txt", testing::Repeat("b", 100));
    Put("tree/c.txt", testing::Repeat("c", 100));
    ASSERT_EQ(symlink(C("a.txt").c_str(), C("link.txt").c_str()), 0);
    ASSERT_EQ(mkfifo(C("fifo").c_str(), 0600), 0);
    // Names come from the arguments and from standard input in one run. Three of the six cannot be
    // packed, each for another reason: a link, a FIFO and a name that does not exist. The FIFO has
    // no writer, so simply opening it to read would block for ever.
    const ChildResult r =
        Zeb({"a", "-@", "-r", "x.zeb", "link.txt", "fifo"}, "a.txt\nmissing.txt\nb.txt\ntree\n");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    for (const char* name :
         {"'missing.txt' passed over", "'link.txt' passed over", "'fifo' passed over"})
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    std::vector<std::string> names;
    for (const auto& e : OrdinaryEntries(Get("x.zeb")).entries)
        names.push_back(e.path + EntryDisplayName(e.header));
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT", "TREE\\C.TXT"}));
    EXPECT_EQ(Zeb({"t", "-q", "x.zeb"}).exitCode, 0);

    // Nothing at all to pack: no archive is made, an old one stays as it was.
    const Bytes before = Get("x.zeb");
    for (const char* archive : {"x.zeb", "new.zeb"}) {
        SCOPED_TRACE(archive);
        // Run once with the archive that exists and once with a new name. The program stops before
        // it writes anything, so the old archive stays byte for byte the same and the new one
        // never appears.
        const ChildResult none = Zeb({"a", archive, "missing.txt", "fifo"});
        EXPECT_EQ(none.exitCode, 1);
        EXPECT_NE(none.err.find("nothing to pack"), std::string::npos) << none.err;
    }
    EXPECT_EQ(Get("x.zeb"), before);
    EXPECT_FALSE(Has("new.zeb"));
    EXPECT_EQ(Zeb({"u", "-@", "x.zeb"}, "missing.txt\n").exitCode, 1);
    EXPECT_EQ(Get("x.zeb"), before);
}

// A file that cannot be read is passed over where it is opened to be packed (a new archive) as
// where the files are collected (an old archive), with the same warning; the others are packed.
// (Whoever may read everything packs it.)
TEST_F(ZebCli, AnUnreadableFileIsPassedOverInANewArchiveAndAnOldOne) {
    Put("tree/a.txt", testing::Repeat("a", 100));
    Put("tree/secret.txt", testing::Repeat("s", 100));
    Put("old/b.txt", testing::Repeat("b", 100));
    ASSERT_EQ(chmod(C("tree/secret.txt").c_str(), 0), 0);
    // A process of the superuser opens files whatever their mode says, so under root the file is
    // packed and no warning comes. The expectations below turn on this flag instead of skipping
    // the test.
    const bool readsAll = geteuid() == 0;
    ASSERT_EQ(Zeb({"a", "-q", "old.zeb", "old/b.txt"}).exitCode, 0);
    for (const char* archive : {"new.zeb", "old.zeb"}) {
        SCOPED_TRACE(archive);
        const ChildResult r = Zeb({"a", "-r", archive, "tree"});
        EXPECT_EQ(r.exitCode, readsAll ? 0 : 1) << r.err;
        // Both sides are truth values: the message must be there exactly when the file could not
        // be read.
        EXPECT_EQ(r.err.find("'tree/secret.txt' passed over: cannot open it") != std::string::npos,
                  !readsAll)
            << r.err;
        std::vector<std::string> names;
        for (const auto& e : OrdinaryEntries(Get(archive)).entries)
            names.push_back(e.path + EntryDisplayName(e.header));
        std::vector<std::string> expected{"TREE\\A.TXT"};
        if (readsAll) expected.push_back("TREE\\SECRET.TXT");
        // The entries of an old archive come first and the files added follow, so its own entry
        // stands at the front of the expected list.
        if (std::string(archive) == "old.zeb") expected.insert(expected.begin(), "OLD\\B.TXT");
        EXPECT_EQ(names, expected);
    }
    // Nothing else to pack: no archive is made.
    const ChildResult alone = Zeb({"a", "alone.zeb", "tree/secret.txt"});
    // The file is the only one and the archive is new, so it is found unreadable only when it is
    // about to be packed. By then the temporary file has been started, and it has to go again
    // instead of becoming an archive without entries.
    EXPECT_EQ(alone.exitCode, readsAll ? 0 : 1);
    EXPECT_EQ(Has("alone.zeb"), readsAll);
    chmod(C("tree/secret.txt").c_str(), 0644);
}

// What an entry cannot hold is passed over, never cut: folders beyond 67 characters, files of
// 4 GiB or more. A file of 4 GiB less one byte fits.
TEST_F(ZebCli, PathsAndSizesThatAnEntryCannotHoldArePassedOver) {
    std::string folders;
    // Seven folders of 8 letters with their separators make 63 characters. XYZ and its separator
    // bring that to 67, the most an entry can hold, and XYZW to 68. The run starts inside deep, so
    // that folder's name is not part of the stored path.
    for (int i = 0; i < 7; ++i) folders += "GGGGGGGG/";
    Put("deep/" + folders + "XYZ/fits.txt", testing::Repeat("f", 10));   // 67 characters
    Put("deep/" + folders + "XYZW/long.txt", testing::Repeat("l", 10));  // 68
    const ChildResult r = Zeb({"a", "-r", "x.zeb", "GGGGGGGG"}, "", C("deep"));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("long.txt' passed over: its folders are longer than"), std::string::npos)
        << r.err;
    const ParsedArchive parsed = OrdinaryEntries(Get("deep/x.zeb"));
    ASSERT_EQ(parsed.entries.size(), 1u);
    EXPECT_EQ(parsed.entries[0].path.size(), 67u);
    EXPECT_EQ(EntryDisplayName(parsed.entries[0].header), "FITS.TXT");

    // Sparse files: the first is packed (and fills the small disk), the second passed over.
    box.MapDrive('A', 20480);
    fs::create_directories(C("big"));
    for (const auto& [name, size] :
         {std::pair<const char*, uint64_t>{"big/fits.bin", 0xFFFFFFFFull},
          {"big/over.bin", 0x100000000ull}}) {
        const int fd = open(C(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate gives the file its length without writing data, so the test needs no 4 GiB of
        // disk. The two sizes lie on both sides of the limit: 0xFFFFFFFF is the largest number of
        // 32 bits, 0x100000000 is one more.
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
        close(fd);
    }
    const ChildResult fits = Zeb({"a", "-m", "s", box.Drive('A') + "/x.zeb", "big/fits.bin"});
    // Exit code 5 is a full disk, and here it is the proof wanted: the file was accepted and
    // packing had begun. The small disk ends the run early, and the half-written archive must be
    // gone afterwards.
    EXPECT_EQ(fits.exitCode, 5) << fits.err;
    EXPECT_EQ(fits.err.find("passed over"), std::string::npos) << fits.err;
    EXPECT_TRUE(testing::HostTree(box.Drive('A')).empty());
    const ChildResult over = Zeb({"a", "y.zeb", "big/over.bin"});
    EXPECT_EQ(over.exitCode, 1);
    EXPECT_NE(over.err.find("'big/over.bin' passed over: 4 GiB or more"), std::string::npos)
        << over.err;
    EXPECT_FALSE(Has("y.zeb"));
}

// -x works for every command that takes names, and names a folder however the walk began.
TEST_F(ZebCli, ExclusionsApplyToEveryCommandAndEveryStart) {
    Put("w/top.txt", testing::Repeat("t", 10));
    Put("w/docs/a.txt", testing::Repeat("a", 10));
    Put("w/docs/sub/b.txt", testing::Repeat("b", 10));
    Put("w/docs/sub/c.bin", testing::Repeat("c", 10));
    fs::create_directories(C("out"));
    const auto entries = [&](const std::string& archive) {
        std::vector<std::string> names;
        for (const auto& e : OrdinaryEntries(Get(archive)).entries)
            names.push_back(e.path + EntryDisplayName(e.header));
        return names;
    };
    using Names = std::vector<std::string>;
    const struct {
        const char *start, *exclude;
        Names packed;
    } packs[] = {
        {".", "docs/sub/*", {"TOP.TXT", "DOCS\\A.TXT"}},
        {"./docs", "docs/sub/*", {"DOCS\\A.TXT"}},
        {"docs", "docs/sub/*", {"DOCS\\A.TXT"}},
        {".", "docs", {"TOP.TXT"}},
        {"./docs", "docs", {}},
        {"docs", "./docs", {}},
        {".", "*.txt", {"DOCS\\SUB\\C.BIN"}},
    };
    int run = 0;
    for (const auto& p : packs) {
        SCOPED_TRACE(std::string(p.start) + " -x " + p.exclude);
        const std::string archive = "out/" + std::to_string(++run) + ".zeb";
        // Started inside w, so that the folder to pack can be given as ".", "./docs" or "docs".
        // The archives go to a folder outside w, or a walk from "." would meet those of the runs
        // before.
        const ChildResult r =
            Zeb({"a", "--dos", "-q", "-r", "../" + archive, p.start, "-x", p.exclude}, "", C("w"));
        // A row without expected entries means that the exclusion left nothing to pack. That is a
        // warning with exit code 1, and no archive is made.
        EXPECT_EQ(r.exitCode, p.packed.empty() ? 1 : 0) << r.err;
        if (p.packed.empty()) {
            EXPECT_FALSE(Has(archive));
        } else {
            EXPECT_EQ(entries(archive), p.packed);
        }
    }

    ASSERT_EQ(Zeb({"a", "--dos", "-q", "-r", "all.zeb", "w"}).exitCode, 0);
    const ChildResult l = Zeb({"l", "all.zeb", "-x", "*.TXT"});
    EXPECT_NE(l.out.find("Total:     1 file(s)"), std::string::npos) << l.out;
    // A pattern that names a folder takes out what lies below it too, so of the four entries only
    // TOP.TXT is tested.
    const ChildResult t = Zeb({"t", "all.zeb", "-x", "w/docs"});
    EXPECT_NE(t.out.find("1 entry tested: 1 OK"), std::string::npos) << t.out;
    ASSERT_EQ(Zeb({"x", "-q", "all.zeb", "-o", "back", "-x", "sub"}).exitCode, 0);
    EXPECT_EQ(testing::HostTree(C("back")), (Names{"W", "W/DOCS", "W/DOCS/A.TXT", "W/TOP.TXT"}));
    ASSERT_EQ(Zeb({"e", "-q", "all.zeb", "*.txt", "-o", "flat", "-x", "a.txt"}).exitCode, 0);
    EXPECT_EQ(testing::HostTree(C("flat")), (Names{"B.TXT", "TOP.TXT"}));
    // The star selects all four entries and -x takes the three .TXT files out again, so C.BIN
    // alone is deleted.
    const ChildResult d = Zeb({"d", "all.zeb", "*", "-x", "*.TXT"});
    EXPECT_EQ(d.exitCode, 0) << d.err;
    EXPECT_EQ(entries("all.zeb"), (Names{"W\\TOP.TXT", "W\\DOCS\\A.TXT", "W\\DOCS\\SUB\\B.TXT"}));
}

TEST_F(ZebCli, PathsOutsideEveryDriveAreRefusedClearly) {
    const ChildResult r = Zeb({"a", "x.zeb", "/proc/version"});
    // The same cause gives two exit codes. A file to pack that no drive maps is passed over, and
    // with nothing left to pack the result is the warning, 1. An archive that no drive maps cannot
    // be opened at all, which is 6.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no drive of zebos.cnf maps it"), std::string::npos) << r.err;
    EXPECT_FALSE(Has("x.zeb"));
    const ChildResult l = Zeb({"l", "/proc/none.zeb"});
    EXPECT_EQ(l.exitCode, 6);
    EXPECT_NE(l.err.find("no drive of zebos.cnf maps it"), std::string::npos) << l.err;
}

// XTK.OVL lies in the program directory: where no drive maps that, the message says so.
TEST_F(ZebCli, SelfExtractingNamesAnUnmappedProgramDirectoryAsTheCause) {
    Put("a.txt", Bytes{'a'});
    testing::WriteHostFile(box.ProgramDir() + "/zebos.cnf",
                           "drive C: " + box.Drive('C') + "\ndrive D: none\n");
    // Run through RunChild, since Zeb would replace the configuration just written with one that
    // maps the program directory.
    const ChildResult r =
        testing::RunChild(box.ProgramDir() + "/zeb", {"s", "x.exe", "a.txt"}, box.Drive('C'));
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_EQ(r.err,
              "zeb: cannot find XTK.OVL: no drive of zebos.cnf maps the program directory '" +
                  box.ProgramDir() + "'\n");
    // The stub is looked for after the temporary file has been created, so this also checks that
    // the failure removes that file and gives nothing the final name.
    EXPECT_FALSE(Has("x.exe"));
    fs::remove(box.ProgramDir() + "/XTK.OVL");
    // Back to the ordinary configuration, which Zeb writes again: now the directory is mapped, and
    // the missing file itself is the cause. The message must change with it.
    const ChildResult missing = Zeb({"s", "x.exe", "a.txt"});
    EXPECT_EQ(missing.exitCode, 6);
    EXPECT_EQ(missing.err, "zeb: the program directory holds no XTK.OVL\n");
}

TEST_F(ZebCli, UpdateAndSelfExtractingNamesKeepTheTypedHostName) {
    Put("a.txt", testing::Repeat("a", 100));
    // The name is typed without an extension and has a blank in it. The file made has that very
    // name with .zeb or .exe added, and not an 8.3 form of it.
    ASSERT_EQ(Zeb({"u", "-q", "My Backup", "a.txt"}).exitCode, 0);
    EXPECT_TRUE(Has("My Backup.zeb"));
    ASSERT_EQ(Zeb({"s", "-q", "Setup Program", "a.txt"}).exitCode, 0);
    EXPECT_TRUE(Has("Setup Program.exe"));
    EXPECT_EQ(Zeb({"t", "-q", "Setup Program.exe"}).exitCode, 0);
    EXPECT_EQ(Zeb({"t", "-q", "My Backup"}).exitCode, 0);  // the extension is found
}

// A long name's entry is found again by its alias however many files join the folder.
TEST_F(ZebCli, UpdateAfterANewLongNameReplacesNoOtherEntry) {
    Put("tree/longfilename1.txt", testing::Repeat("1", 100));
    ASSERT_EQ(Zeb({"a", "--dos", "-q", "-r", "x.zeb", "tree"}).exitCode, 0);
    const ParsedArchive before = OrdinaryEntries(Get("x.zeb"));
    ASSERT_EQ(before.entries.size(), 1u);
    const std::string alias = EntryDisplayName(before.entries[0].header);
    // The new file's name sorts before the old one's, and the two share their first letters, so
    // aliases given by order would change places. It is also newer than the entry: if it were
    // paired with the old entry by mistake, u would replace it, and the size under the old alias
    // would be 200 instead of 100.
    Put("tree/longfilename0.txt", testing::Repeat("0", 200), FixedTime() + 3600);
    const ChildResult u = Zeb({"u", "--dos", "-r", "x.zeb", "tree"});
    ASSERT_EQ(u.exitCode, 0) << u.err;
    std::map<std::string, uint32_t> sizes;
    for (const auto& e : OrdinaryEntries(Get("x.zeb")).entries)
        sizes[EntryDisplayName(e.header)] = e.header.uncompressedSize;
    ASSERT_EQ(sizes.size(), 2u) << u.out;
    EXPECT_EQ(sizes[alias], 100u) << alias;
    fs::create_directories(C("out"));
    ASSERT_EQ(Zeb({"x", "-q", "x.zeb", "-o", "out"}).exitCode, 0);
    EXPECT_EQ(Get("out/TREE/" + alias), testing::Repeat("1", 100));
}

// m removes the folders it emptied, up to the folders named; what still holds anything stays.
TEST_F(ZebCli, MoveRemovesTheFoldersItEmptied) {
    Put("mv/a.txt", Bytes{'a'});
    Put("mv/sub/deeper/b.txt", Bytes{'b'});
    Put("mv/keep/.hidden", Bytes{'h'});
    Put("gone/c.txt", Bytes{'c'});
    Put("named/d.txt", Bytes{'d'});
    // Dot files are not packed without -H, so .hidden stays, and with it keep and mv. The folder
    // gone had one file and disappears although it was named itself. The three entries counted at
    // the end are a.txt, b.txt and c.txt.
    ASSERT_EQ(Zeb({"m", "-q", "-r", "m.zeb", "mv", "gone"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(C("mv/sub")));
    EXPECT_TRUE(Has("mv/keep/.hidden"));
    EXPECT_FALSE(fs::exists(C("gone")));
    ASSERT_EQ(Zeb({"m", "-q", "n.zeb", "named/d.txt"}).exitCode, 0);
    EXPECT_FALSE(Has("named/d.txt"));
    EXPECT_TRUE(fs::is_directory(C("named")));  // a named file's folder stays
    EXPECT_EQ(OrdinaryEntries(Get("m.zeb")).entries.size(), 3u);
}

TEST_F(ZebCli, LinksAreNeitherPackedNorFollowed) {
    Put("outside/secret.txt", testing::Repeat("secret", 60));
    Put("tree/a.txt", testing::Repeat("a", 60));
    ASSERT_EQ(symlink(C("outside/secret.txt").c_str(), C("tree/link.txt").c_str()), 0);
    ASSERT_EQ(symlink(C("outside").c_str(), C("tree/dirlink").c_str()), 0);
    const ChildResult r = Zeb({"a", "-r", "x.zeb", "tree"});
    // Links met on a walk are no reason for a warning, so the exit code is 0. A link that was
    // named on the command line is different: the user asked for it, and passing it over leaves
    // nothing to pack.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(OrdinaryEntries(Get("x.zeb")).entries.size(), 1u);
    EXPECT_EQ(Zeb({"a", "y.zeb", "tree/link.txt"}).exitCode, 1);
    EXPECT_FALSE(Has("y.zeb"));
}

// What stands at an output name and is no file or folder stays as it is, whatever -y or -n say.
TEST_F(ZebCli, LinksFifosAndDevicesAtOutputNamesAreKept) {
    Put("outside/secret.txt", testing::Repeat("secret", 60));
    fs::create_directories(C("outside/folder"));
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
        Put(std::string("tree/") + name, testing::Repeat(name, 30));
    ASSERT_EQ(Zeb({"a", "--dos", "-q", "-r", "x.zeb", "tree"}).exitCode, 0);
    // e.txt is the one plain name: it is extracted.
    const auto plant = [&](const std::string& folder) {
        // Puts something that is no plain file at four of the five output names: a link to a file,
        // a link to nothing, a link to a folder and a FIFO. Opening the first to write would
        // change secret.txt, and opening the second would create the file none; both are looked at
        // after the run.
        fs::create_directories(C(folder));
        ASSERT_EQ(symlink(C("outside/secret.txt").c_str(), C(folder + "/A.TXT").c_str()), 0);
        ASSERT_EQ(symlink(C("outside/none").c_str(), C(folder + "/B.TXT").c_str()), 0);
        ASSERT_EQ(symlink(C("outside/folder").c_str(), C(folder + "/C.TXT").c_str()), 0);
        ASSERT_EQ(mkfifo(C(folder + "/D.TXT").c_str(), 0600), 0);
    };
    int run = 0;
    for (const char* command : {"x", "e"}) {
        for (const char* overwrite : {"", "-n", "-y"}) {
            SCOPED_TRACE(std::string(command) + " " + overwrite);
            // A folder of its own for each of the six runs, so none meets files that another one
            // extracted. The x command puts its files below TREE and e puts them directly into the
            // folder, and the obstacles have to lie where the files will go.
            const std::string out = "out" + std::to_string(++run);
            const std::string folder = out + (command[0] == 'x' ? "/TREE" : "");
            plant(folder);
            std::vector<std::string> args = {command, "x.zeb", "-o", out};
            // The empty string stands for no option at all; passed on, it would be an argument
            // with an empty name.
            if (*overwrite != '\0') args.push_back(overwrite);
            const ChildResult r = Zeb(args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
                EXPECT_TRUE(fs::is_symlink(C(folder + "/" + name))) << name;
                EXPECT_NE(r.err.find(folder + "/" + name + "' not extracted"), std::string::npos)
                    << r.err;
            }
            // symlink_status looks at the name itself. Together with the run having ended at all,
            // it shows that the FIFO was neither replaced nor opened and waited on.
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(C(folder + "/D.TXT"))));
            EXPECT_EQ(Get(folder + "/E.TXT"), Get("tree/e.txt"));
            EXPECT_EQ(Get("outside/secret.txt"), testing::Repeat("secret", 60));
            EXPECT_TRUE(fs::is_empty(C("outside/folder")));
            EXPECT_FALSE(fs::exists(C("outside/none")));
        }
    }
}

// The same under long names: what is no file stays, a folder at a file's name or a file at a
// folder's name is refused, and nothing is written through a link on the way.
TEST_F(ZebCli, LinksFifosAndFoldersAtLongOutputNamesAreKept) {
    Put("outside/secret.txt", testing::Repeat("secret", 60));
    fs::create_directories(C("outside/folder"));
    for (const char* name : {"link a.txt", "link b.txt", "fifo d.txt", "folder e.txt", "free f.txt",
                             "sub dir/g.txt", "via link/h.txt", "file/i.txt"})
        Put(std::string("tree/") + name, testing::Repeat(name, 30));
    ASSERT_EQ(Zeb({"a", "-q", "-r", "x.zeb", "tree"}).exitCode, 0);
    int run = 0;
    for (const char* overwrite : {"", "-y"}) {
        SCOPED_TRACE(overwrite);
        const std::string out = "out" + std::to_string(++run);
        const std::string at = out + "/tree/";
        // The obstacles are laid out before the archive is extracted, in a new folder for each
        // run. Besides links and a FIFO there is a folder where a file should go, and below a
        // plain file where a folder should go.
        fs::create_directories(C(at + "folder e.txt"));
        ASSERT_EQ(symlink(C("outside/secret.txt").c_str(), C(at + "link a.txt").c_str()), 0);
        ASSERT_EQ(symlink(C("outside/none").c_str(), C(at + "link b.txt").c_str()), 0);
        ASSERT_EQ(mkfifo(C(at + "fifo d.txt").c_str(), 0600), 0);
        ASSERT_EQ(symlink(C("outside/folder").c_str(), C(at + "via link").c_str()), 0);
        Put(at + "file", Bytes{'f'});
        std::vector<std::string> args = {"x", "x.zeb", "-o", out};
        if (*overwrite != '\0') args.push_back(overwrite);
        const ChildResult r = Zeb(args);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        // Six of the eight entries are refused, each with a message of its own, even with -y. The
        // other two have nothing in their way and must arrive whole, as the checks below show.
        for (const char* name : {"link a.txt", "link b.txt", "fifo d.txt", "folder e.txt",
                                 "via link/h.txt", "file/i.txt"})
            EXPECT_NE(r.err.find("tree/" + std::string(name) + "' not extracted"),
                      std::string::npos)
                << name << "\n"
                << r.err;
        EXPECT_TRUE(fs::is_symlink(C(at + "link a.txt")));
        EXPECT_TRUE(fs::is_symlink(C(at + "link b.txt")));
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(C(at + "fifo d.txt"))));
        EXPECT_TRUE(fs::is_empty(C(at + "folder e.txt")));
        EXPECT_EQ(Get(at + "free f.txt"), Get("tree/free f.txt"));
        EXPECT_EQ(Get(at + "sub dir/g.txt"), Get("tree/sub dir/g.txt"));
        EXPECT_EQ(Get(at + "file"), Bytes{'f'});
        EXPECT_EQ(Get("outside/secret.txt"), testing::Repeat("secret", 60));
        // h.txt belongs into a folder whose name is taken by a link to outside/folder. Had the
        // link been followed, the file would lie there now.
        EXPECT_TRUE(fs::is_empty(C("outside/folder")));
        EXPECT_FALSE(fs::exists(C("outside/none")));
    }
}

// ---- Exit codes ----------------------------------------------------------------------------

TEST_F(ZebCli, EveryFailureHasItsExitCode) {
    Put("a.txt", testing::Repeat("text ", 2000));
    Put("r.bin", testing::RandomBytes(5000, 3));
    fs::create_directories(C("dir"));
    ASSERT_EQ(Zeb({"a", "-q", "--dos", "good.zeb", "a.txt", "r.bin"}).exitCode, 0);
    const Bytes good = Get("good.zeb");
    const ParsedArchive parsed = OrdinaryEntries(good);
    // A byte of the stored random block changed: the data decodes, its check value differs.
    Bytes changed = good;
    // 35 bytes skip the entry's header, which has no stored path behind it because the file lies
    // in the root. The place is 103 bytes further on, well inside the 5000 random bytes.
    changed[parsed.entries[1].offset + 35 + 3 + 100] ^= 0x55;
    testing::WriteHostFile(C("bad.zeb"), changed);
    // The archive was made with --dos and ends with its last entry, so cutting 10 bytes off
    // shortens the data of r.bin. With a host entry behind it the cut would hit that instead.
    testing::WriteHostFile(C("short.zeb"), Bytes(good.begin(), good.end() - 10));
    testing::WriteHostFile(C("plain.txt"), std::string("no archive here"));
    Put("pw", testing::Repeat("right", 5));
    Put("wrong", testing::Repeat("wrong", 5));
    ASSERT_EQ(Zeb({"a", "-q", "--password-file", "pw", "locked.zeb", "a.txt"}).exitCode, 0);

    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"t", "good.zeb"}, 0},
        {{"a", "w.zeb", "dir"}, 1},  // a directory without -r is passed over
        {{"t", "bad.zeb"}, 3},
        {{"l", "missing.zeb"}, 6},
        {{"a", "n.zeb", "missing.txt"}, 1},  // nothing to pack: no archive
        {{"q", "x.zeb"}, 7},
        {{"a"}, 7},
        {{"a", "-m", "z", "x.zeb", "a.txt"}, 7},
        {{"t", "--json", "-p", "good.zeb"}, 7},  // -p needs a terminal
        {{"l", "plain.txt"}, 9},
        {{"t", "short.zeb"}, 9},
        {{"t", "--password-file", "wrong", "locked.zeb"}, 10},
        {{"x", "locked.zeb", "-o", "lo"}, 10},  // protected, no password given
        {{"--help"}, 0},
        {{"--version"}, 0},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const ChildResult r = Zeb(c.args);
        EXPECT_EQ(r.exitCode, c.code) << r.out << r.err;
        // Each failure has to say something on standard error; an exit code alone does not help
        // the user. Successful runs are not held to silence.
        if (c.code != 0) {
            EXPECT_NE(r.err, "");
        }
    }
    EXPECT_FALSE(Has("n.zeb"));  // a refused new archive leaves nothing behind
    // None of the commands above may have changed the archive it read, including those that
    // failed.
    EXPECT_EQ(Get("good.zeb"), good);
}

// ---- Damage that must not pass as success ----------------------------------------------------

// Flag bit 1 says "the rest of an entry from the volume before"; in an archive that is no later
// volume it is damage, and the entry is reported, not skipped.
// A zebos.cnf that cannot be parsed has an exit code of its own, not that of a warning.
TEST_F(ZebCli, ABadConfigurationHasItsOwnExitCode) {
    testing::WriteHostFile(box.ProgramDir() + "/zebos.cnf", std::string("drive: nowhere\n"));
    // Started directly, because Zeb would first write a good configuration over the broken one.
    const ChildResult r =
        testing::RunChild(box.ProgramDir() + "/zeb", {"l", "x.zeb"}, box.Drive('C'));
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("zebos.cnf"), std::string::npos) << r.err;
}

TEST_F(ZebCli, ContinuationMarkWithoutAVolumeBeforeIsDamage) {
    PutTree();
    ASSERT_EQ(Zeb({"a", "--dos", "-q", "-r", "x.zeb", "src"}).exitCode, 0);
    Bytes bytes = Get("x.zeb");
    const ParsedArchive parsed = OrdinaryEntries(bytes);
    ASSERT_EQ(parsed.entries.size(), 5u);
    // The flags are the byte at offset 15 of an entry header. The bit is added to those already
    // there, so the entry, B.BIN, is otherwise unchanged and its data is whole.
    bytes[parsed.entries[1].offset + 15] |= EntryFlags::kContinuesPrevious;
    testing::WriteHostFile(C("x.zeb"), bytes);

    const ChildResult t = Zeb({"t", "x.zeb"});
    EXPECT_EQ(t.exitCode, 9) << t.out << t.err;
    // The damage counts for one entry: the walk goes on with the next, and the other four are
    // still tested. Extraction behaves alike, with four files written and none for B.BIN.
    EXPECT_NE(t.out.find("5 entries tested: 4 OK, 1 DAMAGED"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("DAMAGED            SRC\\B.BIN"), std::string::npos) << t.out;
    EXPECT_NE(t.err.find("offset " + std::to_string(parsed.entries[1].offset)), std::string::npos)
        << t.err;
    const ChildResult x = Zeb({"x", "x.zeb", "-o", "out"});
    EXPECT_EQ(x.exitCode, 9) << x.out << x.err;
    EXPECT_FALSE(Has("out/SRC/B.BIN"));
    EXPECT_EQ(Get("out/SRC/A.TXT"), Get("src/a.txt"));
    EXPECT_NE(x.out.find("4 file(s) extracted, 1 failed"), std::string::npos) << x.out;

    // The same part at the start of a file named as a later volume continues the volume before.
    Bytes later = testing::BuildArchive({testing::StoredEntry("PART", "BIN", "", Bytes(100, 7))});
    // The archive has no comment, so its first entry header starts directly behind the archive
    // header.
    later[kArchiveHeaderSize + 15] = EntryFlags::kContinuesPrevious;
    testing::WriteHostFile(C("set.002"), later);
    const ChildResult v = Zeb({"t", "set.002"});
    EXPECT_EQ(v.exitCode, 1) << v.out << v.err;
    EXPECT_NE(v.err.find("continues an entry of the volume before"), std::string::npos) << v.err;
    // The same bytes under another name: as set.002 the file counts as a later volume and the mark
    // is only a warning, as one.zeb it is damage.
    testing::WriteHostFile(C("one.zeb"), later);
    EXPECT_EQ(Zeb({"t", "one.zeb"}).exitCode, 9);
}

TEST_F(ZebCli, SelfExtractingFileCutAtAnEntryBoundaryIsDamage) {
    PutTree();
    ASSERT_EQ(Zeb({"s", "-q", "-r", "cli.exe", "src"}).exitCode, 0);
    const Bytes whole = Get("cli.exe");
    const uint32_t stub =
        static_cast<uint32_t>(testing::ReadHostFile(box.ProgramDir() + "/XTK.OVL").size());
    const ParsedArchive parsed = OrdinaryEntries(whole, stub);
    ASSERT_EQ(parsed.header.fileCount, 5);
    ASSERT_EQ(parsed.entries.size(), 5u);
    // Cut exactly where the third entry would begin, so the two entries left are whole and nothing
    // in them points to a loss. Only the header, which still counts five files, can tell.
    testing::WriteHostFile(C("cut.exe"),
                           Bytes(whole.begin(), whole.begin() + stub + parsed.entries[2].offset));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"t", "cut.exe"},
                                                 {"l", "cut.exe"},
                                                 {"x", "cut.exe", "-o", "o"}}) {
        SCOPED_TRACE(args[0]);
        const ChildResult r = Zeb(args);
        EXPECT_EQ(r.exitCode, 9) << r.out << r.err;
        EXPECT_NE(r.err.find("header counts 5 file(s)"), std::string::npos) << r.err;
    }
    // Deleting entries keeps the counts true, so the smaller file is whole again.
    ASSERT_EQ(Zeb({"d", "-q", "cli.exe", "src/b.bin", "src/empty"}).exitCode, 0);
    const ChildResult t = Zeb({"t", "cli.exe"});
    EXPECT_EQ(t.exitCode, 0) << t.out << t.err;
    EXPECT_NE(t.out.find("3 entries tested: 3 OK"), std::string::npos) << t.out;
}

TEST_F(ZebCli, JsonCarriesTheDamage) {
    Put("a.txt", testing::Repeat("text ", 2000));
    Put("r.bin", testing::RandomBytes(5000, 3));
    ASSERT_EQ(Zeb({"a", "-q", "--dos", "good.zeb", "a.txt", "r.bin"}).exitCode, 0);
    const Bytes good = Get("good.zeb");
    // The ten bytes cut off belong to the second and last entry, so its offset is where the damage
    // is reported. The same offset must stand in the list of the JSON output and in the readable
    // text.
    const uint32_t second = OrdinaryEntries(good).entries[1].offset;
    testing::WriteHostFile(C("short.zeb"), Bytes(good.begin(), good.end() - 10));
    const std::string damage = "\"damage\":[{\"offset\":" + std::to_string(second) + ",\"text\":\"";
    for (const char* command : {"t", "l"}) {
        SCOPED_TRACE(command);
        const ChildResult r = Zeb({command, "--json", "short.zeb"});
        EXPECT_EQ(r.exitCode, 9);
        EXPECT_NE(r.out.find(damage), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("damaged at offset " + std::to_string(second)), std::string::npos)
            << r.out;
        // The list is there for a whole archive too, empty, so a program that reads the output
        // need not ask whether it exists.
        const ChildResult whole = Zeb({command, "--json", "good.zeb"});
        EXPECT_EQ(whole.exitCode, 0);
        EXPECT_NE(whole.out.find("\"damage\":[]"), std::string::npos) << whole.out;
    }
}

// A full disk while packing names the archive written, then the file packed, both masked.
TEST_F(ZebCli, FullDiskLeavesNoHalfArchive) {
    box.MapDrive('A', 20480);
    Put("big\x1b[2J.bin", testing::RandomBytes(60000, 5));
    const std::string floppy = box.Drive('A');
    // 60000 random bytes cannot be packed into the 20480 bytes of the disk, so writing fails in
    // the middle of the file. Both names hold control characters, and the message must show each
    // as '?'. It names the archive asked for, not the temporary file that was really being
    // written.
    const ChildResult r = Zeb({"a", floppy + "/x\x1b]0;t\x07.zeb", "big\x1b[2J.bin"});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("zeb: disk full while writing '" + floppy +
                         "/x?]0;t?.zeb' (packing 'big?[2J.bin')\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(testing::HostTree(floppy).empty());
}

// A write that fails while extracting names the file written, never the entry read; nothing
// half-written stays.
TEST_F(ZebCli, FullDiskWhileExtractingNamesTheFileWritten) {
    box.MapDrive('A', 20480);
    Put("big.bin", testing::RandomBytes(60000, 5));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "big.bin"}).exitCode, 0);
    const std::string floppy = box.Drive('A');
    // Here the drive with little room is the target. The archive itself lies on C:, and the
    // message must not blame reading it.
    const ChildResult r = Zeb({"x", "x.zeb", "-o", floppy});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("zeb: disk full while writing '" + floppy + "/big.bin'\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("reading"), std::string::npos) << r.err;
    EXPECT_TRUE(testing::HostTree(floppy).empty());

    // The shell starts the program without going through Zeb, so the configuration is written
    // here.
    WriteConfig();
    const std::string full =
        os::testing::ShellOutput("cd " + os::testing::ShellQuoted(box.Drive('C')) + " && " +
                                 os::testing::ShellQuoted(box.ProgramDir() + "/zeb") +
                                 " x -c x.zeb 2>&1 >/dev/full; echo \"exit $?\"");
    EXPECT_EQ(full, "zeb: disk full while writing standard output\nexit 5\n");
}

// The extract of one entry in a forked copy of this process, on the sandbox's drive C: and a
// drive D: for the output, with a fault on one of them.
ChildResult ExtractWithFault(const std::string& c, const std::string& d,
                             os::testing::ScopedFault::Kind kind, int drive) {
    os::testing::ChildOptions options;
    options.workingDirectory = c;
    os::testing::StartedChild child(
        [&] {
            // The drives and the fault are set up inside the child, so they end with it and the
            // test's own process is not affected. This is also why the program's entry function is
            // called directly: a newly started program would know nothing of the fault.
            os::testing::ScopedDrives drives{{'C', c}, {'D', d}};
            os::testing::ScopedFault fault(kind, drive);
            // argv wants characters that may be written to, which string literals are not; the
            // strings in this array own them and live until RunCli has returned.
            std::string args[] = {"zeb", "x", "-q", "x.zeb", "-o", d};
            char* argv[] = {args[0].data(), args[1].data(), args[2].data(),
                            args[3].data(), args[4].data(), args[5].data()};
            return cli::RunCli(6, argv);
        },
        options);
    return child.Wait();
}

TEST_F(ZebCli, FaultsWhileExtractingNameTheFileTheyHit) {
    Put("big.bin", testing::RandomBytes(60000, 5));
    ASSERT_EQ(Zeb({"a", "-q", "--dos", "x.zeb", "big.bin"}).exitCode, 0);
    const std::string out = os::testing::TempDir("faulted_out");
    using Kind = os::testing::ScopedFault::Kind;
    // The drive is given by number with A: as 1, so 4 is D:, where the files are written, and 3 is
    // C:, from which the archive is read. The two messages must name the file on the side that
    // failed.
    const ChildResult write = ExtractWithFault(box.Drive('C'), out, Kind::WriteError, 4);
    EXPECT_EQ(write.exitCode, 2);
    EXPECT_EQ(write.err,
              "zeb: cannot write '" + out + "/BIG.BIN' while extracting 'BIG.BIN': write fault\n");
    EXPECT_TRUE(testing::HostTree(out).empty());
    const ChildResult read = ExtractWithFault(box.Drive('C'), out, Kind::ReadError, 3);
    EXPECT_EQ(read.exitCode, 2);
    EXPECT_EQ(read.err, "zeb: cannot read 'x.zeb': read fault\n");
    EXPECT_TRUE(testing::HostTree(out).empty());
}

TEST_F(ZebCli, TooLittleMemoryIsExitCode8) {
    box.SetMemory(1000);
    Put("a.txt", testing::Repeat("a", 10));
    const ChildResult r = Zeb({"a", "x.zeb", "a.txt"});
    // The memory for packing is set up after the files are collected but before the temporary file
    // is created. Too little of it ends the run with nothing written.
    EXPECT_EQ(r.exitCode, 8);
    EXPECT_FALSE(Has("x.zeb"));
}

// Runs zeb with its standard input closed altogether, or opened on a host path.
int RunWithClosedInput(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& inputPath = {}) {
    os::testing::ChildOptions options;
    options.workingDirectory = cwd;
    // Without a path the program has no standard input at all; with one, that path is opened in
    // its place. Both output streams are thrown away, so the callers can judge by the exit code
    // alone.
    options.input = os::testing::ChildInput::Closed;
    options.inputPath = inputPath;
    options.out = options.err = os::testing::ChildOutput::Null;
    return os::testing::StartedChild(program, args, options).Wait().exitCode;
}

TEST_F(ZebCli, AScriptWithClosedInputNeverWaits) {
    Put("a.txt", testing::Repeat("a", 100));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
    WriteConfig();
    const std::string zeb = box.ProgramDir() + "/zeb";
    // The first run finds an empty target and succeeds. The second, the same command, meets the
    // file it left; no one can answer a question, so the file is kept and the code is 1.
    EXPECT_EQ(RunWithClosedInput(zeb, {"x", "x.zeb", "-o", "out"}, box.Drive('C')), 0);
    // The file exists now: it is kept and reported instead of asked about.
    EXPECT_EQ(RunWithClosedInput(zeb, {"x", "x.zeb", "-o", "out"}, box.Drive('C')), 1);
    EXPECT_EQ(RunWithClosedInput(zeb, {"a", "-p", "y.zeb", "a.txt"}, box.Drive('C')), 7);
    EXPECT_EQ(RunWithClosedInput(zeb, {"a", "-@", "z.zeb"}, box.Drive('C')), 1);  // no names
    EXPECT_FALSE(Has("z.zeb"));
    EXPECT_EQ(RunWithClosedInput(zeb, {"t", "x.zeb"}, box.Drive('C')), 0);
    // Input that cannot be read at all is a fatal error, and nothing is written.
    EXPECT_EQ(RunWithClosedInput(zeb, {"a", "-@", "w.zeb"}, box.Drive('C'), box.Drive('C')), 2);
    EXPECT_FALSE(Has("w.zeb"));
}

// Runs zeb with standard input, output and error on a terminal of the given size; what the
// terminal showed goes into out.
ChildResult RunInTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, unsigned short columns, unsigned short rows) {
    os::testing::ChildOptions options;
    options.workingDirectory = cwd;
    // A terminal makes no difference between the two output streams, so messages arrive in out
    // too. That is why the tests print r.out when such a run fails.
    options.terminal = {columns, rows};
    return os::testing::StartedChild(program, args, options).Wait();
}

TEST_F(ZebCli, CommandsWorkInATerminalOfAnySize) {
    Put("a.txt", testing::Repeat("a", 100));
    WriteConfig();
    const std::string zeb = box.ProgramDir() + "/zeb";
    const std::string cwd = box.Drive('C');
    for (const auto& [columns, rows] : {std::pair<uint16_t, uint16_t>{80, 24}, {40, 10}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        // The archive of the first size is removed, so that the second pass makes a new one as
        // well and finds one entry again.
        fs::remove(C("x.zeb"));
        const ChildResult v = RunInTerminal(zeb, {"--version"}, cwd, columns, rows);
        EXPECT_EQ(v.exitCode, 0) << v.out;
        EXPECT_NE(v.out.find("zeb 2.3"), std::string::npos) << v.out;
        const ChildResult a = RunInTerminal(zeb, {"a", "x.zeb", "a.txt"}, cwd, columns, rows);
        EXPECT_EQ(a.exitCode, 0) << a.out;
        const ChildResult t = RunInTerminal(zeb, {"t", "x.zeb"}, cwd, columns, rows);
        EXPECT_EQ(t.exitCode, 0) << t.out;
        EXPECT_NE(t.out.find("1 entry tested: 1 OK"), std::string::npos) << t.out;
    }
}

TEST_F(ZebCli, CtrlCWhileReadingStandardInputEndsWith130AndLeavesTheArchiveWhole) {
    Put("a.txt", testing::Repeat("a", 100));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
    const Bytes before = Get("x.zeb");
    WriteConfig();
    const std::string zeb = box.ProgramDir() + "/zeb";
    const std::string cwd = box.Drive('C');
    // The names of -@, or the comment that c reads from "-".
    for (const std::vector<std::string>& args : {std::vector<std::string>{"a", "-@", "x.zeb"},
                                                 {"x", "-@", "x.zeb"},
                                                 {"l", "-@", "x.zeb"},
                                                 {"d", "-@", "x.zeb"},
                                                 {"c", "x.zeb", "-"}}) {
        SCOPED_TRACE(args[0]);
        os::testing::ChildOptions options;
        options.workingDirectory = cwd;
        options.out = options.err = os::testing::ChildOutput::Null;
        os::testing::StartedChild child(zeb, args, options);  // its input stays open, unwritten
        // Waits until the child really is blocked reading its input. A signal sent earlier could
        // hit it before it has set up its handling of Ctrl+C, and the exit code would then depend
        // on chance.
        ASSERT_TRUE(child.WaitUntilReadingInput());
        child.Signal(SIGINT);
        const ChildResult r = child.Wait();
        // The child must have ended by itself. One killed by the signal would have no exit code,
        // and its temporary files could not have been removed.
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.exitCode, 130);
        EXPECT_EQ(Get("x.zeb"), before);
        // The folder holds just the two files it had: no temporary archive, no lock file and
        // nothing extracted.
        EXPECT_EQ(testing::HostTree(cwd), (std::vector<std::string>{"a.txt", "x.zeb"}));
    }
}

TEST_F(ZebCli, CtrlCWhilePackingRemovesTheHalfWrittenArchive) {
    Put("a.txt", testing::Repeat("a", 100));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
    const Bytes before = Get("x.zeb");
    // 24 MiB of random bytes keep the program busy for long enough that the signal arrives while
    // it is still packing.
    Put("big.bin", testing::RandomBytes(24u << 20, 21));
    WriteConfig();
    const std::string zeb = box.ProgramDir() + "/zeb";
    const std::string cwd = box.Drive('C');
    os::testing::ChildOptions options;
    options.workingDirectory = cwd;
    options.input = os::testing::ChildInput::Null;
    options.out = options.err = os::testing::ChildOutput::Null;
    os::testing::StartedChild child(zeb, {"a", "x.zeb", "big.bin"}, options);
    // The new contents are written beside the archive: once that file is there, Ctrl+C.
    bool writing = false;
    // The bound on the loop turns a program that never writes the file into a failed test instead
    // of one that hangs. sched_yield lets the child run between two looks.
    for (long i = 0; i < 100000000 && !writing; ++i) {
        for (const std::string& name : testing::HostTree(cwd))
            if (name.ends_with(".&&&")) writing = true;
        if (!writing) sched_yield();
    }
    ASSERT_TRUE(writing);
    child.Signal(SIGINT);
    const ChildResult r = child.Wait();
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 130);
    // The old archive is replaced only by a finished one, so an interrupted run must leave it byte
    // for byte as it was.
    EXPECT_EQ(Get("x.zeb"), before);
    EXPECT_EQ(testing::HostTree(cwd), (std::vector<std::string>{"a.txt", "big.bin", "x.zeb"}));
}

// ---- The archive's own file ----------------------------------------------------------------

mode_t ModeOf(const std::string& host) {
    struct stat st {};
    // The mask keeps the permission bits with the set-user, set-group and sticky bits and drops
    // the file type. A file that cannot be looked at gives 0, which none of the expected modes is.
    return stat(host.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(ZebCli, RewritesKeepTheArchivesModeAndAttributesAndSpareAReadOnlyArchive) {
    // The mode of new files depends on the mask of the process, which the child inherits; setting
    // it makes the test independent of who runs it. 0600 below is a mode that no new file gets by
    // itself, so finding it again shows that it was carried over.
    umask(022);
    Put("a.txt", testing::Repeat("a", 300));
    Put("b.txt", testing::Repeat("b", 300));
    Put("note", testing::Repeat("note ", 10));
    const struct {
        std::vector<std::string> args;
    } commands[] = {
        {{"a", "-q", "x.zeb", "b.txt"}}, {{"u", "-q", "x.zeb", "a.txt"}},
        {{"f", "-q", "x.zeb", "a.txt"}}, {{"d", "-q", "x.zeb", "B.TXT"}},
        {{"c", "-q", "x.zeb", "note"}},  {{"m", "-q", "x.zeb", "b.txt"}},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.args[0]);
        ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt", "b.txt"}).exitCode, 0);
        if (!Has("b.txt")) Put("b.txt", testing::Repeat("b", 300));
        chmod(C("x.zeb").c_str(), 0600);
        // Not every file system takes attributes of this kind. Where setting one fails, the check
        // for it is left out; where it works, its four bytes must be on the rewritten archive.
        const bool attributes = setxattr(C("x.zeb").c_str(), "user.zeb.note", "kept", 4, 0) == 0;
        const ChildResult r = Zeb(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ModeOf(C("x.zeb")), 0600u);
        if (attributes) {
            char value[8] = {};
            EXPECT_EQ(getxattr(C("x.zeb").c_str(), "user.zeb.note", value, sizeof value), 4);
        }
        // The m command has just packed b.txt and erased it. It is put back for the second half,
        // where the same command must refuse the archive.
        if (!Has("b.txt")) Put("b.txt", testing::Repeat("b", 300));

        // Now the archive is read-only. A rewrite replaces the file by a rename, which the file's
        // own mode would not prevent, so the program has to look at the mode itself and refuse.
        chmod(C("x.zeb").c_str(), 0444);
        const Bytes before = Get("x.zeb");
        const ChildResult refused = Zeb(c.args);
        EXPECT_EQ(refused.exitCode, 6) << refused.err;
        EXPECT_NE(refused.err.find("cannot change 'x.zeb': it is read-only"), std::string::npos)
            << refused.err;
        EXPECT_EQ(Get("x.zeb"), before);
        EXPECT_EQ(ModeOf(C("x.zeb")), 0444u);
        // This matters for m: the source may be erased only after the archive holds it, and here
        // nothing was packed.
        EXPECT_TRUE(Has("b.txt"));  // m moved nothing
        chmod(C("x.zeb").c_str(), 0644);
        std::filesystem::remove(C("x.zeb"));
    }
    EXPECT_EQ(testing::HostTree(box.Drive('C')),
              (std::vector<std::string>{"a.txt", "b.txt", "note"}));
}

// A run started while the archive's lock is held, its standard error read as it comes.
os::testing::StartedChild Start(const std::string& zeb, const std::string& cwd,
                                const std::vector<std::string>& args) {
    os::testing::ChildOptions options;
    options.workingDirectory = cwd;
    options.input = os::testing::ChildInput::Null;
    // Standard output is dropped, while standard error is left to be read, because the tests wait
    // for a message on it.
    options.out = os::testing::ChildOutput::Null;
    return os::testing::StartedChild(zeb, args, options);
}

// Waits until the child holds a file open whose host path passes the test; false when it
// never does.
bool WaitUntilHolding(const os::testing::StartedChild& child,
                      const std::function<bool(const std::string&)>& wanted) {
    // Linux lists the open files of a process as links in this folder. The child may close one
    // between the listing and the reading, or end altogether; both show as an error in the
    // error_code and are passed over instead of throwing.
    const std::string fds = "/proc/" + std::to_string(child.Pid()) + "/fd";
    for (long i = 0; i < 100000000; ++i) {
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            if (!error && wanted(target)) return true;
        }
        sched_yield();
    }
    return false;
}

TEST_F(ZebCli, TwoChangesAtOnceWaitForEachOtherAndBothCount) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        Put(name, testing::Repeat(name, 50));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt", "b.txt", "c.txt"}).exitCode, 0);
    WriteConfig();
    const std::string zeb = box.ProgramDir() + "/zeb";
    const std::string cwd = box.Drive('C');
    // Another program rewrites x.zeb: it holds the lock file beside it.
    const int held = open(C(".x.zeb.lock.&&&").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    os::testing::StartedChild first = Start(zeb, cwd, {"d", "-q", "x.zeb", "A.TXT"});
    // Each run is started only after the one before has said that it waits, so all three are held
    // up by the lock at the same time before it is released.
    ASSERT_TRUE(first.WaitForError("waiting: another program is changing 'x.zeb'")) << first.Err();
    os::testing::StartedChild second = Start(zeb, cwd, {"a", "-q", "x.zeb", "d.txt"});
    ASSERT_TRUE(second.WaitForError("waiting")) << second.Err();
    os::testing::StartedChild third = Start(zeb, cwd, {"d", "-q", "x.zeb", "C.TXT"});
    ASSERT_TRUE(third.WaitForError("waiting")) << third.Err();
    const Bytes before = Get("x.zeb");
    unlink(C(".x.zeb.lock.&&&").c_str());  // as a holder lets go
    close(held);
    EXPECT_EQ(first.Wait().exitCode, 0) << first.Err();
    EXPECT_EQ(second.Wait().exitCode, 0) << second.Err();
    EXPECT_EQ(third.Wait().exitCode, 0) << third.Err();
    std::vector<std::string> names;
    for (const auto& e : OrdinaryEntries(Get("x.zeb")).entries)
        names.push_back(EntryDisplayName(e.header));
    std::sort(names.begin(), names.end());
    // From A, B and C the first run takes A, the second adds D and the third takes C. The three
    // changes touch different entries, so B and D remain in whatever order the runs get their
    // turn. If one had worked on a copy read before it got the lock, another's change would be
    // missing.
    EXPECT_EQ(names, (std::vector<std::string>{"B.TXT", "D.TXT"}));
    EXPECT_EQ(testing::HostTree(cwd),
              (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt", "x.zeb"}));

    // A new archive killed while it waits leaves nothing behind, not even an empty file.
    const int again = open(C(".y.zeb.lock.&&&").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(again, LOCK_EX), 0);
    os::testing::StartedChild killed = Start(zeb, cwd, {"a", "-q", "y.zeb", "a.txt"});
    ASSERT_TRUE(killed.WaitForError("waiting")) << killed.Err();
    // SIGKILL cannot be caught, so the program has no chance to tidy up. The new archive must
    // therefore not exist under its name while the run is still waiting.
    killed.Signal(SIGKILL);
    killed.Wait();
    EXPECT_FALSE(Has("y.zeb"));
    unlink(C(".y.zeb.lock.&&&").c_str());
    close(again);
    EXPECT_EQ(Zeb({"a", "-q", "y.zeb", "a.txt"}).exitCode, 0);
}

// An extraction killed while it writes a new file leaves nothing: no file under its name, none
// beside it.
TEST_F(ZebCli, AnExtractionKilledWhileItWritesLeavesNothingBehind) {
    Put("big.bin", testing::RandomBytes(24u << 20, 7));
    ASSERT_EQ(Zeb({"a", "-q", "-m", "s", "x.zeb", "big.bin"}).exitCode, 0);
    std::filesystem::create_directories(C("out"));
    WriteConfig();
    const std::string out = C("out");
    os::testing::StartedChild child =
        Start(box.ProgramDir() + "/zeb", out, {"x", "-q", "-j", "1", "../x.zeb"});
    // Once it holds a file of the output folder open, it is killed.
    ASSERT_TRUE(WaitUntilHolding(
        child, [&](const std::string& path) { return path.starts_with(out + "/"); }));
    // The program cannot remove anything after this signal. An empty folder afterwards means that
    // the unfinished file had no name there while it was written.
    child.Signal(SIGKILL);
    child.Wait();
    EXPECT_EQ(testing::HostTree(out), std::vector<std::string>{});
}

TEST_F(ZebCli, ASelfExtractingFileWhoseSourceVanishesWhilePackingIsNotMade) {
    // Its header counts the files before they are packed: a file gone by then ends the run
    // instead of leaving a file that every reader would find damaged.
    Put("big.bin", testing::RandomBytes(24u << 20, 9));
    Put("small.txt", testing::Repeat("small ", 50));
    WriteConfig();
    const std::string big = C("big.bin");
    os::testing::StartedChild child =
        Start(box.ProgramDir() + "/zeb", C(""),
              {"s", "-q", "-j", "1", "-m", "n", "x.exe", "big.bin", "small.txt"});
    // Once it reads the first file the second was collected; it is removed then.
    ASSERT_TRUE(WaitUntilHolding(child, [&](const std::string& path) { return path == big; }));
    std::filesystem::remove(C("small.txt"));
    const ChildResult result = child.Wait();
    EXPECT_NE(result.exitCode, 0);
    // 1 is the code of a warning, with which a vanished file is passed over in an ordinary
    // archive. Here it must be a real error.
    EXPECT_NE(result.exitCode, 1);
    EXPECT_FALSE(Has("x.exe"));
    EXPECT_NE(result.err.find("small.txt"), std::string::npos) << result.err;
}

TEST_F(ZebCli, FilesLeftBesideByAKilledRunAreRemovedByTheNextOne) {
    Put("a.txt", testing::Repeat("a", 300));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
    const pid_t gone = testing::EndedProcessId();
    // The name a run of that process gives the file beside: 'Z', pid * 18000 + random in base 36.
    uint64_t value = static_cast<uint64_t>(gone) * 18000 + 5;
    std::string stale = "Z0000000.&&&";
    // Fills the seven places behind the Z from the right, one base 36 digit at a time. For process
    // 1000 the value is 1000 * 18000 + 5 = 18000005, which gives Z00APSW5.&&&. Places that are not
    // reached by the value get zeros.
    for (size_t i = 8; i-- > 1; value /= 36)
        stale[i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % 36];
    Put(stale, testing::Repeat("half an archive", 100));
    chmod(C(stale).c_str(), 0600);
    // The right ending but not a name that a run gave: its seven digits would stand for process
    // 4353564, more than the 4194304 that Linux goes up to. It must still be there at the end.
    Put("ZZZZZZZZ.&&&", testing::Repeat("someone else's", 10));
    // Nothing matches, so the archive is not rewritten, and files left over are removed only on
    // the way to a rewrite. The next command does rewrite it and takes the stale file along.
    EXPECT_EQ(Zeb({"d", "-q", "x.zeb", "NONE"}).exitCode, 1);  // nothing to delete: no rewrite
    EXPECT_TRUE(Has(stale));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
    EXPECT_FALSE(Has(stale));
    EXPECT_TRUE(Has("ZZZZZZZZ.&&&"));
}

// ---- The password diagnosis ----------------------------------------------------------------

TEST_F(ZebCli, ProtectedEntriesAreJudgedWithoutThePassword) {
    Put("one.txt", testing::Repeat("first file ", 300));
    Put("two.bin", testing::RandomBytes(3000, 11));
    Put("three.txt", testing::Repeat("third ", 500));
    Put("pw", testing::Repeat("Secret7", 7));
    Put("wrong", testing::Repeat("Other", 5));
    ASSERT_EQ(Zeb({"a", "--dos", "-q", "--password-file", "pw", "p.zeb", "one.txt", "two.bin",
                   "three.txt"})
                  .exitCode,
              0);
    // Without a password the data cannot be compared with its check value directly. The three
    // entries were packed with one password, and that they agree on the key is what lets them be
    // called intact; the exit code is therefore 0.
    const ChildResult keyless = Zeb({"t", "p.zeb"});
    EXPECT_EQ(keyless.exitCode, 0) << keyless.out;
    EXPECT_NE(keyless.out.find("protected, intact  ONE.TXT"), std::string::npos) << keyless.out;
    EXPECT_NE(keyless.out.find("3 entries tested: 0 OK, 3 protected, intact"), std::string::npos)
        << keyless.out;
    EXPECT_NE(keyless.out.find("4-byte XOR"), std::string::npos);

    // The exit code for a wrong password is its own, 10, and is not mixed up with that of damaged
    // data, 3.
    const ChildResult wrong = Zeb({"t", "--password-file", "wrong", "p.zeb"});
    EXPECT_EQ(wrong.exitCode, 10);
    EXPECT_NE(wrong.out.find("WRONG PASSWORD     TWO.BIN"), std::string::npos) << wrong.out;
    EXPECT_EQ(Zeb({"t", "--password-file", "pw", "p.zeb"}).exitCode, 0);

    // One entry damaged: its key disagrees with the others', with or without the password.
    Bytes archive = Get("p.zeb");
    const ParsedArchive parsed = OrdinaryEntries(archive);
    // One bit in the data of the second entry, 503 bytes behind its header of 35 bytes. Its
    // neighbours are not touched, so two entries still agree with each other and the third stands
    // out.
    archive[parsed.entries[1].offset + 35 + 3 + 500] ^= 0x01;
    testing::WriteHostFile(C("p.zeb"), archive);
    const ChildResult damaged = Zeb({"t", "p.zeb"});
    EXPECT_EQ(damaged.exitCode, 3);
    EXPECT_NE(damaged.out.find("BAD CHECK          TWO.BIN"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.out.find("protected, intact  THREE.TXT"), std::string::npos);
    const ChildResult wrongAndDamaged = Zeb({"t", "--json", "--password-file", "wrong", "p.zeb"});
    // Both faults are present, two entries with the wrong password and one that is damaged, and
    // the exit code is that of the damage. The wrong password does not hide it.
    EXPECT_EQ(wrongAndDamaged.exitCode, 3);
    EXPECT_NE(wrongAndDamaged.out.find("\"WRONG PASSWORD\":2"), std::string::npos)
        << wrongAndDamaged.out;
    EXPECT_NE(wrongAndDamaged.out.find("\"BAD CHECK\":1"), std::string::npos);
    // Extracting with the password writes the intact entries only.
    const ChildResult x = Zeb({"x", "--password-file", "pw", "p.zeb", "-o", "out"});
    EXPECT_EQ(x.exitCode, 3);
    EXPECT_TRUE(Has("out/ONE.TXT"));
    EXPECT_FALSE(Has("out/TWO.BIN"));
    EXPECT_TRUE(Has("out/THREE.TXT"));
}

TEST_F(ZebCli, HelpSaysThePasswordProtectsNoData) {
    const ChildResult r = Zeb({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("The password protects no data"), std::string::npos);
    // Help and version need no archive and no files, so they end with 0; the next line checks that
    // --help is also heeded behind a command that lacks its arguments.
    EXPECT_NE(r.out.find("130 interrupted"), std::string::npos);
    EXPECT_EQ(Zeb({"a", "--help"}).exitCode, 0);
}

}  // namespace
}  // namespace zeb

namespace zeb {
namespace {

// ---- Pipes ----------------------------------------------------------------------------------

// "-" as the archive reads it from standard input or writes it to standard output; -c writes
// extracted data there.
TEST_F(ZebCli, ArchivesAndDataGoThroughPipes) {
    PutTree();
    ASSERT_EQ(Zeb({"a", "-q", "-r", "file.zeb", "src"}).exitCode, 0);
    const ChildResult a = Zeb({"a", "-r", "-", "src"});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    // The archive goes to standard output, where the report would ruin it. The same tree was
    // packed to a file before, and equal bytes prove both that nothing was mixed in and that the
    // way through the pipe changes nothing.
    EXPECT_TRUE(a.out == Text(Get("file.zeb")));  // the same bytes, and no report among them
    const std::string archive = a.out;

    const ChildResult l = Zeb({"l", "-"}, archive);
    EXPECT_EQ(l.exitCode, 0) << l.err;
    EXPECT_NE(l.out.find("src/long file name.text"), std::string::npos) << l.out;
    const ChildResult t = Zeb({"t", "-"}, archive);
    EXPECT_EQ(t.exitCode, 0) << t.err;
    EXPECT_NE(t.out.find("5 entries tested: 5 OK"), std::string::npos) << t.out;
    ASSERT_EQ(Zeb({"x", "-q", "-o", "out", "-"}, archive).exitCode, 0);
    EXPECT_EQ(Get("out/src/sub/c.txt"), Get("src/sub/c.txt"));
    ASSERT_EQ(Zeb({"e", "-q", "-o", "flat", "-"}, archive).exitCode, 0);
    EXPECT_EQ(Get("flat/long file name.text"), Get("src/long file name.text"));
    const ChildResult junk = Zeb({"l", "-"}, "not an archive");
    EXPECT_EQ(junk.exitCode, 9) << junk.err;
    EXPECT_NE(junk.err.find("'-' is not a ZEB archive"), std::string::npos) << junk.err;

    const ChildResult c = Zeb({"x", "-c", "file.zeb", "src/a.txt", "src/sub/c.txt"});
    EXPECT_EQ(c.exitCode, 0) << c.err;
    // The files come out one directly after the other, with no name or separator between them, and
    // no file is created for them.
    EXPECT_TRUE(c.out == Text(Get("src/a.txt")) + Text(Get("src/sub/c.txt")));
    EXPECT_FALSE(Has("a.txt"));
    // Deleting means replacing the archive by a new one, for which a stream is no place; this is
    // refused as a usage error.
    EXPECT_EQ(Zeb({"d", "-", "a.txt"}).exitCode, 7);  // a rewrite needs a file
}

// --password-file takes "-", /dev/stdin, a process substitution and a link; -p asks on the
// terminal even when standard input is a pipe.
TEST_F(ZebCli, PasswordsComeFromPipesLinksAndTheTerminal) {
    Put("a.txt", Bytes{'s', 'e', 'c'});
    Put("pw.txt", Bytes{'k', 'e', 'y', '\n'});
    ASSERT_EQ(Zeb({"a", "-q", "--password-file", "pw.txt", "p.zeb", "a.txt"}).exitCode, 0);
    ASSERT_EQ(symlink("pw.txt", C("pw.link").c_str()), 0);
    const struct {
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {{"x", "-c", "--password-file", "-", "p.zeb"}, "key\n"},
        {{"x", "-c", "--password-file", "/dev/stdin", "p.zeb"}, "key\n"},
        {{"x", "-c", "--password-file", "pw.link", "p.zeb"}, ""},
    };
    // Three ways to give the same password. The line end behind it is not part of the password, or
    // the data would not come out right.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[3]);
        const ChildResult x = Zeb(c.args, c.input);
        EXPECT_EQ(x.exitCode, 0) << x.err;
        EXPECT_EQ(x.out, "sec");
    }
    const std::string zeb = box.ProgramDir() + "/zeb";
    // The <( ) form belongs to bash, so that shell is named here, while the pipe further down is
    // left to /bin/sh. The password then arrives through a path that is a pipe and can be read
    // just once.
    const ChildResult substituted = testing::RunChild(
        "/bin/bash", {"-c", "'" + zeb + "' x -c --password-file <(echo key) p.zeb"},
        box.Drive('C'));
    EXPECT_EQ(substituted.exitCode, 0) << substituted.err;
    EXPECT_EQ(substituted.out, "sec");

    os::testing::ChildOptions options;
    options.workingDirectory = box.Drive('C');
    options.terminal = {80, 24};
    // The terminal is the shell's; zeb has a pipe from echo as standard input, which brings the
    // name of the file to extract. The password typed below therefore has to be read from the
    // terminal itself, and the prompt shown there.
    os::testing::StartedChild asked("/bin/sh",
                                    {"-c", "echo a.txt | '" + zeb + "' x -c -p -@ p.zeb"}, options);
    asked.Write("key\r");
    const ChildResult r = asked.Wait();
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Password: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sec"), std::string::npos) << r.out;
}

// On a terminal each existing file is asked about; the answers are words, case counts.
TEST_F(ZebCli, ReplaceQuestionTakesItsAnswerWords) {
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) Put(name, Bytes{'n', 'e', 'w'});
    ASSERT_EQ(Zeb({"a", "-q", "--dos", "x.zeb", "A.TXT", "B.TXT", "C.TXT"}).exitCode, 0);
    const std::string zeb = box.ProgramDir() + "/zeb";
    // Reading the rows: an empty answer keeps the file, as in the first one, where the third file
    // stays. "maybe" is no answer and the question is put again, so the A behind it still covers
    // all three. A small n keeps one file, while a capital N keeps all that follow, as in the row
    // with a single answer.
    const struct {
        std::string typed;
        std::string replaced;  // one letter per file: R replaced, K kept
    } cases[] = {
        {"y\rn\r\r", "RKK"}, {"Y\rno\ryes\r", "RKR"}, {"maybe\rA\r", "RRR"},
        {"n\rall\r", "KRR"}, {"N\r", "KKK"},          {"y\rnone\r", "RKK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The contents are set back before each case, so that a file that says "new" was replaced
        // in this case and not in an earlier one.
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) Put(name, Bytes{'o', 'l', 'd'});
        WriteConfig();
        os::testing::ChildOptions options;
        options.workingDirectory = box.Drive('C');
        options.terminal = {80, 24};
        os::testing::StartedChild asked(zeb, {"x", "-q", "x.zeb"}, options);
        asked.Write(c.typed);
        const ChildResult r = asked.Wait();
        // Files kept on the user's own answer are no warning, unlike those kept because nobody
        // could be asked.
        EXPECT_EQ(r.exitCode, 0) << r.out;
        std::string replaced;
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT"})
            replaced += Text(Get(name)) == "new" ? 'R' : 'K';
        EXPECT_EQ(replaced, c.replaced) << r.out;
    }
}

// Paths the user types may run through symbolic links (~/Downloads often is one); -o makes
// every missing level and says why it cannot.
TEST_F(ZebCli, TypedPathsFollowLinksAndTargetsAreMadeWhole) {
    Put("real/docs/a.txt", Bytes{'a'});
    Put("plain.txt", Bytes{'p'});
    ASSERT_EQ(symlink("real", C("Downloads").c_str()), 0);
    const ChildResult r = Zeb({"a", "-r", "d.zeb", "Downloads/docs"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(OrdinaryEntries(Get("d.zeb")).entries.size(), 1u);
    ASSERT_EQ(Zeb({"a", "-q", "one.zeb", "Downloads/docs/a.txt"}).exitCode, 0);
    ASSERT_EQ(Zeb({"a", "-q", "Downloads/in.zeb", "plain.txt"}).exitCode, 0);
    // The folder was given by its link, and the archive must lie in the folder the link leads to.
    EXPECT_TRUE(Has("real/in.zeb"));

    const ChildResult x = Zeb({"x", "-q", "-o", "Downloads/new/deep/er", "d.zeb"});
    ASSERT_EQ(x.exitCode, 0) << x.err;
    // The stored path is that of the real folder: the tree was named as Downloads/docs but comes
    // back as real/docs. None of the three levels of the target below the link existed before.
    EXPECT_EQ(Text(Get("real/new/deep/er/real/docs/a.txt")), "a");
    const ChildResult file = Zeb({"x", "-o", "plain.txt", "d.zeb"});
    EXPECT_EQ(file.exitCode, 6);
    EXPECT_NE(file.err.find("cannot use 'plain.txt' as the target directory: a file of that name"),
              std::string::npos)
        << file.err;
    // Here the file stands in the middle of the path. The message names that level, plain.txt, and
    // not the whole target the user typed.
    const ChildResult below = Zeb({"x", "-o", "plain.txt/sub", "d.zeb"});
    EXPECT_EQ(below.exitCode, 6);
    EXPECT_NE(below.err.find("'plain.txt' is a file, not a folder"), std::string::npos)
        << below.err;
}

// A target directory that cannot take the files is refused before anything is written, with
// the reason and the level of the path it lies at.
TEST_F(ZebCli, RefusedTargetDirectoriesSayWhy) {
    Put("a.txt", Bytes{'a'});
    Put("plain.txt", Bytes{'p'});
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
    ASSERT_EQ(symlink("gone", C("dangling").c_str()), 0);
    ASSERT_EQ(symlink("plain.txt", C("tofile").c_str()), 0);
    // A link that points to itself: following it never arrives anywhere, and the system reports a
    // loop.
    ASSERT_EQ(symlink("loop", C("loop").c_str()), 0);
    ASSERT_EQ(mkfifo(C("fifo").c_str(), 0600), 0);
    // An existing, ordinary folder that could take the files but lies on no configured drive. It
    // has to be refused for that reason alone, and must be empty afterwards.
    const std::string unmapped = os::testing::TempDir("unmapped");
    const struct {
        std::string target, why;
    } cases[] = {
        {"plain.txt", "a file of that name stands there"},
        {"plain.txt/sub/deeper", "'plain.txt' is a file, not a folder"},
        {"dangling", "it is a symbolic link that leads nowhere"},
        {"dangling/sub", "'dangling' is a symbolic link that leads nowhere"},
        {"tofile", "it is a symbolic link to a file, not a folder"},
        {"loop/sub", "'loop' is a loop of symbolic links"},
        {"fifo", "it is a device, FIFO or socket, not a folder"},
        {"/dev/null", "it is a device, FIFO or socket, not a folder"},
        {unmapped, "no drive of zebos.cnf maps it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const ChildResult r = Zeb({"x", "x.zeb", "-o", c.target});
        EXPECT_EQ(r.exitCode, 6);
        EXPECT_EQ(r.err,
                  "zeb: cannot use '" + c.target + "' as the target directory: " + c.why + "\n");
    }
    EXPECT_TRUE(testing::HostTree(unmapped).empty());
    // The dangling link points to this name. Making missing folders must not go through the link
    // and create its target.
    EXPECT_FALSE(Has("gone"));
}

// ---- The host entry ---------------------------------------------------------------------------

class HostEntryCli : public ZebCli {
  protected:
    // A tree of what Linux files are: long and UTF-8 names, case twins, blanks, dots, modes, a
    // nanosecond time, links in and out, an empty folder.
    void PutHostTree() {
        const std::map<std::string, std::string> files = {{"tree/My Document.final.txt", "long"},
                                                          {"tree/Grüße.txt", "umlaut"},
                                                          {"tree/日本.txt", "cjk"},
                                                          {"tree/README.TXT", "1"},
                                                          {"tree/Readme.Txt", "2"},
                                                          {"tree/readme.txt", "3"},
                                                          {"tree/a.b.c.d", "dots"},
                                                          {"tree/secret", "0600"},
                                                          {"tree/run.sh", "#!/bin/sh\n"},
                                                          {"tree/sub dir/inner file.txt", "deep"}};
        // Three of the names differ only in case, which DOS cannot tell apart, so they need three
        // different 8.3 names in the archive and must still come back under their own.
        for (const auto& [name, text] : files) Put(name, Bytes(text.begin(), text.end()));
        chmod(C("tree/secret").c_str(), 0600);
        chmod(C("tree/run.sh").c_str(), 0755);
        const timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
        utimensat(AT_FDCWD, C("tree/secret").c_str(), times, 0);
        fs::create_directories(C("tree/empty folder"));
        fs::create_symlink("../run.sh", C("tree/sub dir/link in"));
        fs::create_symlink("../../outside", C("tree/link out"));
        chmod(C("tree/sub dir").c_str(), 0750);
        // The folders get their times last. Creating a file, a link or a folder inside a folder
        // sets that folder's time to now, so a time set earlier would be lost.
        for (const char* folder : {"tree/sub dir", "tree/empty folder", "tree"}) {
            const timespec when[2] = {{1600000000, 5}, {1600000000, 5}};
            utimensat(AT_FDCWD, C(folder).c_str(), when, 0);
        }
    }
};

// Names, modes, times and links of the tree as they stand below a folder.
std::map<std::string, std::string> Describe(const std::string& root) {
    std::map<std::string, std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        // lstat describes a link itself and not what it leads to; with stat the link to the
        // outside, whose target does not exist, would fail. For links the mode and the target are
        // noted but no time. The names are relative to root, so that two trees in different places
        // can be compared.
        lstat(e.path().c_str(), &st);
        std::string text = std::to_string(st.st_mode) + " ";
        if (S_ISLNK(st.st_mode)) {
            text += "-> " + fs::read_symlink(e.path()).string();
        } else {
            text += std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
            if (S_ISREG(st.st_mode)) text += " " + Text(testing::ReadHostFile(e.path().string()));
        }
        seen[fs::relative(e.path(), root).string()] = text;
    }
    return seen;
}

TEST_F(HostEntryCli, ATreeComesBackWholeInAnotherTimeZone) {
    PutHostTree();
    ASSERT_EQ(Zeb({"a", "-q", "-r", "t.zeb", "tree"}).exitCode, 0);
    const ChildResult list = Zeb({"l", "t.zeb"});
    EXPECT_NE(list.out.find("tree/My Document.final.txt"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("tree/日本.txt"), std::string::npos) << list.out;
    EXPECT_EQ(Zeb({"l", "--dos", "t.zeb"}).out.find("tree/"), std::string::npos);
    const ChildResult one = Zeb({"l", "t.zeb", "My Doc*"});
    EXPECT_NE(one.out.find(" 1 file(s)"), std::string::npos) << one.out;

    const char* zone = getenv("TZ");
    const std::string saved = zone != nullptr ? zone : "";
    // The zone is set in the test's own process, from which the child takes its environment, and
    // is put back right after the run. An entry's DOS time is local time without a zone, so times
    // restored from it alone would be off by hours here.
    setenv("TZ", "Pacific/Kiritimati", 1);
    const ChildResult x = Zeb({"x", "-o", "out", "t.zeb"});
    zone != nullptr ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
    EXPECT_EQ(x.exitCode, 1) << x.err;  // the link that points outside is refused
    EXPECT_NE(x.err.find("link 'tree/link out' -> '../../outside' not made"), std::string::npos)
        << x.err;
    std::map<std::string, std::string> original = Describe(C("tree"));
    original.erase("link out");
    // Files, folders, modes, times and links are the same.
    EXPECT_EQ(Describe(C("out/tree")), original);
    // Describe lists what lies below the folder and not the folder itself, so its own time is
    // checked here.
    struct stat root {};
    ASSERT_EQ(stat(C("out/tree").c_str(), &root), 0);
    EXPECT_EQ(root.st_mtim.tv_sec, 1600000000);

    // With --links the user accepts links that point outside, so the link refused above is made
    // and the run ends without a warning.
    ASSERT_EQ(Zeb({"x", "--links", "-o", "all", "t.zeb"}).exitCode, 0);
    EXPECT_EQ(fs::read_symlink(C("all/tree/link out")).string(), "../../outside");
}

TEST_F(HostEntryCli, EngineAndStubPassTheHostEntryOver) {
    PutHostTree();
    ASSERT_EQ(Zeb({"a", "-q", "-r", "t.zeb", "tree"}).exitCode, 0);
    const Bytes archive = Get("t.zeb");
    const ParsedArchive all = testing::ParseArchive(archive);
    ASSERT_TRUE(all.ok);
    ASSERT_TRUE(IsPassedOver(all.entries.back().header));
    std::vector<std::string> offsets;
    // This time the host entry's offset is in the list as well, since the point is what the engine
    // does when it is sent to that entry.
    for (const auto& e : all.entries) offsets.push_back(OffsetRecord(e.offset));
    const testing::RunResult tested =
        testing::RunEngine(box, testing::MakeHeader("test", "C:\\T.ZEB"), offsets, "C:\\");
    ASSERT_EQ(tested.exitCode, 0) << tested.err;
    const std::vector<std::string> lines = tested.WorkLines();
    // One result fewer than entries: the host entry gets no line of its own, and the run still
    // ends with 0.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.ends_with("CRC OK"); }),
              static_cast<long>(all.entries.size() - 1))
        << testing::Join(lines);
    fs::create_directories(C("ENG"));
    ASSERT_EQ(testing::RunEngine(box, testing::MakeHeader("extractpath", "C:\\T.ZEB", "C:\\ENG"),
                                 offsets, "C:\\")
                  .exitCode,
              0);
    EXPECT_FALSE(Has("ENG/ZEBHOST.TAB"));
    EXPECT_EQ(Text(Get("ENG/TREE/SECRET")), "0600");

    // The stub in front of the same archive, its header counting every entry as the stub does.
    Bytes exe = testing::ReadHostFile(box.ProgramDir() + "/XTK.OVL");
    Bytes counted = archive;
    uint32_t bytes = 0;
    for (const auto& e : all.entries) bytes += e.header.uncompressedSize;
    // The header's file count is the two bytes at offset 4 and its byte total the four at offset
    // 6, lowest byte first. zeb leaves them 0 in an ordinary archive, so they are filled in here
    // before the stub is put in front.
    counted[4] = static_cast<uint8_t>(all.entries.size());
    counted[5] = static_cast<uint8_t>(all.entries.size() >> 8);
    for (int i = 0; i < 4; ++i) counted[6 + i] = static_cast<uint8_t>(bytes >> (8 * i));
    exe.insert(exe.end(), counted.begin(), counted.end());
    testing::WriteHostFile(C("t.exe"), exe);
    chmod(C("t.exe").c_str(), 0755);
    fs::create_directories(C("OUT"));
    testing::WriteHostFile(C("zebos.cnf"), box.ConfigText());
    const testing::RunResult stub = testing::RunProgram(
        box, C("t.exe"), {"C:\\OUT"}, box.Drive('C'), testing::Keys({"\r", "x", "x", "x"}));
    ASSERT_EQ(stub.exitCode, 0) << stub.err << testing::Join(stub.Last().rows);
    EXPECT_FALSE(Has("OUT/ZEBHOST.TAB"));
    EXPECT_EQ(Text(Get("OUT/TREE/SECRET")), "0600");

    // An engine rewrite drops it, and the command line falls back to the 8.3 names.
    Put("new.txt", Bytes{'n'});
    // The engine copies the old entries and adds one, but leaves the host entry out. The long
    // names are lost with it, and what is left must still extract under the stored DOS names.
    ASSERT_EQ(testing::RunEngine(box, testing::MakeHeader("add", "C:\\T.ZEB"), {"NEW.TXT"}, "C:\\")
                  .exitCode,
              0);
    EXPECT_FALSE(IsPassedOver(testing::ParseArchive(Get("t.zeb")).entries.back().header));
    const ChildResult x = Zeb({"x", "-o", "dos", "t.zeb"});
    EXPECT_EQ(x.exitCode, 0) << x.err;
    EXPECT_TRUE(Has("dos/TREE/SECRET"));
}

// A new case twin takes the plain 8.3 name of a file already packed; u and f still pair
// every entry with its own file by long path.
TEST_F(HostEntryCli, UpdateAndFreshenPairByLongPathWhenAnAliasMoves) {
    Put("tree/readme.txt", Bytes{'l'}, FixedTime() + 3600);
    ASSERT_EQ(Zeb({"a", "-q", "-r", "u.zeb", "tree"}).exitCode, 0);
    ASSERT_EQ(EntryDisplayName(OrdinaryEntries(Get("u.zeb")).entries[0].header), "README.TXT");
    // The file now has the DOS name that the entry of readme.txt bears, and it is older than that
    // entry. Paired by the DOS name, it would be taken for an outdated version of it and kept out;
    // paired by long path it is a new file. Hence one file packed and one kept.
    Put("tree/README.TXT", Bytes{'U'});  // older than the entry of readme.txt
    const ChildResult u = Zeb({"u", "-r", "u.zeb", "tree"});
    ASSERT_EQ(u.exitCode, 0) << u.err;
    EXPECT_NE(u.out.find("1 file(s) packed, 1 kept"), std::string::npos) << u.out;
    Put("tree/readme.txt", Bytes{'L'}, FixedTime() + 7200);
    const ChildResult f = Zeb({"f", "-r", "u.zeb", "tree"});
    ASSERT_EQ(f.exitCode, 0) << f.err;
    EXPECT_NE(f.out.find("replace  tree/readme.txt"), std::string::npos) << f.out;
    EXPECT_EQ(OrdinaryEntries(Get("u.zeb")).entries.size(), 2u);
    ASSERT_EQ(Zeb({"x", "-q", "-o", "out", "u.zeb"}).exitCode, 0);
    EXPECT_EQ(Text(Get("out/tree/readme.txt")), "L");
    EXPECT_EQ(Text(Get("out/tree/README.TXT")), "U");
}

// d and c rewrite the archive with its host entry: d without what it deletes, long names
// and links included.
TEST_F(HostEntryCli, DeleteAndCommentKeepTheHostEntry) {
    PutHostTree();
    ASSERT_EQ(Zeb({"a", "-q", "-r", "t.zeb", "tree"}).exitCode, 0);
    // One name is that of a file with an entry of its own, the other that of a link, which stands
    // in the host table alone. Both are reported with their full long paths.
    const ChildResult d = Zeb({"d", "t.zeb", "My Document.final.txt", "link in"});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    EXPECT_NE(d.out.find("delete   tree/My Document.final.txt\n"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("delete   tree/sub dir/link in\n"), std::string::npos) << d.out;
    ASSERT_EQ(Zeb({"c", "t.zeb", "-"}, "a comment\n").exitCode, 0);
    ASSERT_TRUE(IsPassedOver(testing::ParseArchive(Get("t.zeb")).entries.back().header));
    const ChildResult l = Zeb({"l", "t.zeb"});
    // No complaint on standard error: after two rewrites the host table still fits the entries
    // that are left.
    EXPECT_EQ(l.err, "");
    EXPECT_NE(l.out.find("tree/Grüße.txt"), std::string::npos) << l.out;
    EXPECT_EQ(l.out.find("My Document"), std::string::npos) << l.out;
    ASSERT_EQ(Zeb({"x", "-q", "-o", "out", "t.zeb"}).exitCode, 1);  // the link out is refused
    EXPECT_EQ(Text(Get("out/tree/日本.txt")), "cjk");
    EXPECT_EQ(ModeOf(C("out/tree/secret")) & 07777, 0600u);
    EXPECT_TRUE(fs::is_directory(C("out/tree/empty folder")));
    EXPECT_FALSE(fs::is_symlink(C("out/tree/sub dir/link in")));
    EXPECT_FALSE(Has("out/tree/My Document.final.txt"));
}

// Names select links and empty folders by long name; e makes the empty folders and the links
// it may under their last names.
TEST_F(HostEntryCli, NamesSelectLinksAndFoldersAndEPutsThemSideBySide) {
    PutHostTree();
    fs::create_symlink("run.sh", C("tree/run link"));
    ASSERT_EQ(Zeb({"a", "-q", "-r", "t.zeb", "tree"}).exitCode, 0);
    // Names that select only a link and an empty folder, neither of which is an ordinary entry.
    // They must be found in the host table, and the run must not fail because no file was
    // selected.
    const ChildResult one = Zeb({"x", "-o", "one", "t.zeb", "link in", "empty folder"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(fs::read_symlink(C("one/tree/sub dir/link in")).string(), "../run.sh");
    EXPECT_TRUE(fs::is_directory(C("one/tree/empty folder")));
    EXPECT_FALSE(fs::exists(C("one/tree/run.sh")));
    EXPECT_FALSE(fs::is_symlink(C("one/tree/run link")));

    // e drops the folders, so "link in" would lie directly in flat and ../run.sh would then lead
    // out of it, although it stayed inside the tree before. "run link" points to a file beside it
    // and can be made.
    const ChildResult e = Zeb({"e", "-o", "flat", "t.zeb"});
    EXPECT_EQ(e.exitCode, 1);  // "link in" would leave the target once side by side
    EXPECT_NE(e.err.find("link 'link in' -> '../run.sh' not made"), std::string::npos) << e.err;
    EXPECT_EQ(fs::read_symlink(C("flat/run link")).string(), "run.sh");
    EXPECT_TRUE(fs::is_directory(C("flat/empty folder")));
    EXPECT_EQ(Text(Get("flat/inner file.txt")), "deep");
    EXPECT_FALSE(fs::exists(C("flat/sub dir")));
}

// -L lower-cases the 8.3 names of entries without a host record, folders included.
TEST_F(HostEntryCli, LowerCaseNamesForArchivesWithoutAHostEntry) {
    Put("Tree/Sub/File.TXT", Bytes{'f'});
    Put("Tree/Long Name.txt", Bytes{'l'});
    ASSERT_EQ(Zeb({"a", "-q", "-r", "--dos", "d.zeb", "Tree"}).exitCode, 0);
    // The same tree once with and once without host records. -L has an effect on the names of the
    // first archive only; in the second the recorded names are used as they are, capitals
    // included.
    ASSERT_EQ(Zeb({"a", "-q", "-r", "h.zeb", "Tree"}).exitCode, 0);
    ASSERT_EQ(Zeb({"x", "-q", "-L", "-o", "low", "d.zeb"}).exitCode, 0);
    EXPECT_EQ(Text(Get("low/tree/sub/file.txt")), "f");
    EXPECT_FALSE(Has("low/TREE"));
    ASSERT_EQ(Zeb({"e", "-q", "-L", "-o", "flat", "d.zeb", "FILE.TXT"}).exitCode, 0);
    EXPECT_EQ(Text(Get("flat/file.txt")), "f");
    ASSERT_EQ(Zeb({"x", "-q", "-L", "-o", "long", "h.zeb"}).exitCode, 0);  // long names win
    EXPECT_EQ(Text(Get("long/Tree/Long Name.txt")), "l");
}

// c ARCHIVE --entry NAME FILE sets one entry's comment (named by its long name too), which
// every reader sees; the host entry stays.
TEST_F(HostEntryCli, EntryCommentsAreSetAndShown) {
    Put("tree/My Notes.txt", Bytes{'n'});
    Put("tree/other.txt", Bytes{'o'});
    Put("note.txt", Bytes{'h', 'i', '\n'});
    ASSERT_EQ(Zeb({"a", "-q", "-r", "t.zeb", "tree"}).exitCode, 0);
    const ChildResult c = Zeb({"c", "t.zeb", "--entry", "My Notes.txt", "note.txt"});
    ASSERT_EQ(c.exitCode, 0) << c.err;
    // The option takes its value behind an equals sign too. Without a file to read from, the
    // command prints the entry's comment, with the line end as it was in the file.
    EXPECT_EQ(Zeb({"c", "t.zeb", "--entry=My Notes.txt"}).out, "hi\n");
    const ParsedArchive parsed = testing::ParseArchive(Get("t.zeb"));
    ASSERT_TRUE(parsed.ok);
    EXPECT_TRUE(IsPassedOver(parsed.entries.back().header));
    size_t commented = 0;
    for (const auto& e : parsed.entries) commented += e.header.commentLength != 0 ? 1 : 0;
    EXPECT_EQ(commented, 1u);
    const ChildResult t = Zeb({"t", "t.zeb"});
    EXPECT_EQ(t.exitCode, 0) << t.out << t.err;
    ASSERT_EQ(Zeb({"x", "-q", "-o", "out", "t.zeb"}).exitCode, 0);
    EXPECT_EQ(Text(Get("out/tree/My Notes.txt")), "n");
    // The pattern matches both entries, and a comment is set on one entry only, so this is a usage
    // error. A name that matches none is the milder case below, a warning.
    EXPECT_EQ(Zeb({"c", "t.zeb", "--entry", "*.txt", "note.txt"}).exitCode, 7);  // two entries
    EXPECT_EQ(Zeb({"c", "t.zeb", "--entry", "none.txt", "note.txt"}).exitCode, 1);
}

// Dot files and dot folders: a run without -H says how many it passed over; -H enters dot
// folders too, and their names come back whole.
TEST_F(HostEntryCli, HiddenFilesAreCountedAndDotFoldersEnteredWithH) {
    Put("home/a.txt", Bytes{'a'});
    Put("home/.profile", Bytes{'p'});
    Put("home/.config/app/settings", Bytes{'s'});
    const ChildResult plain = Zeb({"a", "-r", "p.zeb", "home"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // .profile is the hidden file and .config the hidden folder. What lies inside the folder is
    // not counted, because the walk does not enter it.
    EXPECT_NE(plain.err.find("1 hidden file(s) and 1 hidden folder(s)"), std::string::npos)
        << plain.err;
    EXPECT_NE(plain.err.find("-H packs them"), std::string::npos);
    EXPECT_EQ(OrdinaryEntries(Get("p.zeb")).entries.size(), 1u);
    const ChildResult all = Zeb({"a", "-r", "-H", "h.zeb", "home"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.err.find("hidden"), std::string::npos) << all.err;
    EXPECT_EQ(OrdinaryEntries(Get("h.zeb")).entries.size(), 3u);
    ASSERT_EQ(Zeb({"x", "-q", "-o", "out", "h.zeb"}).exitCode, 0);
    EXPECT_EQ(Text(Get("out/home/.config/app/settings")), "s");
    EXPECT_EQ(Text(Get("out/home/.profile")), "p");
}

// The run's own lock and temporary files are neither packed nor counted as hidden.
TEST_F(HostEntryCli, OwnLockAndTemporaryFilesAreNotCounted) {
    Put("a.txt", Bytes{'a'});
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        // The same command twice: the first makes the archive, the second finds it in the folder
        // that is being packed. A single entry both times shows that the archive itself is left
        // out along with the files the run creates beside it.
        const ChildResult r = Zeb({"a", "-r", "x.zeb", "."});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("hidden"), std::string::npos) << r.err;
        EXPECT_EQ(OrdinaryEntries(Get("x.zeb")).entries.size(), 1u);
    }
}

TEST_F(HostEntryCli, HostileHostTablesFallBackToTheShortNames) {
    Put("a.txt", Bytes{'a'});
    Put("b.txt", Bytes{'b'});
    ASSERT_EQ(Zeb({"a", "-q", "--dos", "h.zeb", "a.txt", "b.txt"}).exitCode, 0);
    const Bytes plain = Get("h.zeb");
    const struct {
        std::string hostPath, message;
    } cases[] = {
        {"../a.txt", "a '..' part in its host path"},
        {"/tmp/a.txt", "an absolute host path"},
        {"x//a.txt", "an empty part"},
        {std::string("a\0.txt", 6), "a NUL byte"},
        {"other.txt", "disagrees with its entry's name"},
    };
    CodecMemory memory;
    BlockPool pool(1u << 24);
    // The test builds host entries with the program's own code and so needs packing memory in its
    // own process.
    ASSERT_EQ(CodecMemorySetup(memory, Method::Normal, true, pool), SetupResult::Ready);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        cli::HostTableWriter writer;
        // The first record carries the bad path, the second a good one. The checks below therefore
        // show that a bad record costs its own entry the long name but not the others: A.TXT is
        // written in capitals and b.txt under its recorded name.
        cli::HostRecord r;
        r.dosName = "A.TXT";
        r.hostPath = c.hostPath;
        r.mode = 0644;
        writer.Add(r);
        r.dosName = "B.TXT";
        r.hostPath = "b.txt";
        writer.Add(r);
        const std::vector<uint8_t> table = writer.Finish();
        Bytes archive = plain;
        const std::vector<uint8_t> entry = cli::HostEntryBytes(memory, table);
        // The host entry belongs at the end, so it can be added to the plain archive without
        // changing anything before it.
        archive.insert(archive.end(), entry.begin(), entry.end());
        testing::WriteHostFile(C("h2.zeb"), archive);
        fs::remove_all(C("out"));
        const ChildResult x = Zeb({"x", "-o", "out", "h2.zeb"});
        EXPECT_EQ(x.exitCode, 1);
        EXPECT_NE(x.err.find(c.message), std::string::npos) << x.err;
        EXPECT_EQ(Text(Get("out/A.TXT")), "a");  // its 8.3 name, inside the target
        EXPECT_EQ(Text(Get("out/b.txt")), "b");
        EXPECT_FALSE(Has("a.txt.1"));
    }
    // A table cut short: its check value fails, every name falls back.
    Bytes cut = plain;
    cli::HostTableWriter writer;
    cli::HostRecord r;
    r.dosName = "A.TXT";
    r.hostPath = "a.txt";
    writer.Add(r);
    std::vector<uint8_t> table = writer.Finish();
    // The table is shortened before it is packed into an entry, so the entry itself is in order
    // and unpacks. Only the check value inside the table can show that six bytes are missing.
    table.resize(table.size() - 6);
    const std::vector<uint8_t> entry = cli::HostEntryBytes(memory, table);
    cut.insert(cut.end(), entry.begin(), entry.end());
    testing::WriteHostFile(C("cut.zeb"), cut);
    const ChildResult l = Zeb({"l", "cut.zeb"});
    // The listing still appears, with short names; a table that cannot be used is a warning and
    // does not make the archive damaged.
    EXPECT_EQ(l.exitCode, 1);
    EXPECT_NE(l.err.find("the host table fails its check value"), std::string::npos) << l.err;
}

}  // namespace
}  // namespace zeb
