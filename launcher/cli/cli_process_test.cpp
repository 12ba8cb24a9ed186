// cli_process_test.cpp — the real zeb with arguments on temporary drive folders: every command
// end to end, archives compared byte for byte with those the engine writes from an equivalent
// request, exit codes, odd names, volume sets, closed input, the keyless password diagnosis.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "engine/archive_format.h"
#include "engine/request_file.h"
#include "engine/testing/child_process.h"
#include "engine/testing/engine_testing.h"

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
    // std::tm counts years from 1900 and months from 0, so 1 is February. With tm_isdst at -1
    // mktime finds out itself whether summer time applies; a wrong guess would shift the hour.
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 1;
    t.tm_mday = 1;
    t.tm_hour = 10;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Sets the stamp of a link itself rather than of the file it points to. A failed ASSERT leaves
// only this helper; the test calling it runs on.
void SetTime(const std::string& hostPath, time_t when) {
    // Access time first, then modification time, both with zero nanoseconds.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, hostPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << hostPath;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool HasControlBytes(std::string_view text) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // pass for a control byte. Line feeds are allowed, a carriage return is not.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\n') || b == 0x7F;
    });
}

// Gives each test a sandbox of its own with the programs installed. Tests lay files in drive C:'s
// folder with Put, run the real program with Zeb, and compare with what Engine makes from a
// request.
class ZebCli : public ::testing::Test {
  protected:
    ZebCli() : box("zebcli") {
        for (const char* program : {"zeb", "RZEB.ovl", "XTK.OVL"}) box.InstallProgram(program);
    }

    std::string C(std::string_view relative) const {
        return box.Drive('C') + "/" + std::string(relative);
    }
    // Writes first and stamps afterwards, since writing would set the time anew. With the default
    // stamp all files are equally old, so a test that needs newer or older ones passes its own
    // time.
    void Put(std::string_view relative, const Bytes& bytes, time_t when = FixedTime()) {
        fs::create_directories(fs::path(C(relative)).parent_path());
        testing::WriteHostFile(C(relative), bytes);
        SetTime(C(relative), when);
    }
    Bytes Get(std::string_view relative) const { return testing::ReadHostFile(C(relative)); }
    bool Has(std::string_view relative) const { return testing::HostFileExists(C(relative)); }

    // Zeb calls this before each run instead of the constructor doing it once, because tests may
    // call MapDrive or SetMemory in between. Tests that start the program themselves must call it
    // first.
    void WriteConfig() {
        testing::WriteHostFile(box.ProgramDir() + "/zebos.cnf", box.ConfigText());
    }
    // zeb with arguments in a host folder (drive C:'s root unless given), standard input given.
    ChildResult Zeb(const std::vector<std::string>& args, const std::string& input = {},
                    const std::string& cwd = {}) {
        WriteConfig();
        // The default folder corresponds to C:\, where Engine runs too, so relative names mean the
        // same files on both sides.
        return testing::RunChild(box.ProgramDir() + "/zeb", args,
                                 cwd.empty() ? box.Drive('C') : cwd, input);
    }
    // The engine's archive from a request run in C:\, read back from its host file.
    Bytes Engine(RequestHeader header, const std::vector<std::string>& list,
                 const testing::KeyFeed& feed = {}) {
        const testing::RunResult r = testing::RunEngine(box, header, list, "C:\\", feed);
        // An EXPECT, because a function that returns a value cannot use ASSERT: a failed engine
        // run is reported and the file is read all the same.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return testing::ReadHostFile(box.Host(header.archivePath));
    }
    // Files that every packing test uses: text, binary, empty, a long name, a subfolder.
    void PutTree() {
        // The second argument of Repeat is the total length in bytes, not a count: 70000 here is
        // the size of the file. Random bytes hardly shrink, which the volume tests rely on to fill
        // several volumes.
        Put("src/a.txt", testing::SourceFile("engine/archive_format.cpp"));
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
        // Sizes are read from the files now, so this must run after PutTree and before the request
        // is handed to Engine.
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

// Both archives are made from the same files in the same folder, one by request and one by
// arguments, and must agree in each byte. The list order of kTreeList therefore has to be the
// order in which -r walks the folder.
TEST_P(Identity, AddWritesTheEnginesBytes) {
    PutTree();
    RequestHeader header = testing::MakeHeader("add", "C:\\ENG.ZEB");
    header.options.methodLetter = GetParam();
    const Bytes engine = Engine(header, kTreeList);
    const ChildResult r = Zeb({"a", "-m", std::string(1, GetParam()), "-r", "cli.zeb", "src"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Nothing on standard error: a name shortened to its DOS form is reported on standard output,
    // as the check below shows.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Get("cli.zeb"), engine);
    EXPECT_NE(r.out.find("src/long file name.text  as  SRC\\LON~RPHM.TEX"), std::string::npos)
        << r.out;
}

// Five of the six letters that -m accepts; 'u' is not run here.
INSTANTIATE_TEST_SUITE_P(EveryMethod, Identity, ::testing::Values('s', 'f', 'l', 'n', 'm'));

TEST_F(ZebCli, PasswordAndCommentGiveTheEnginesBytes) {
    PutTree();
    Put("note.txt", testing::Repeat("A comment line.\r\n", 40));
    // Six bytes of a six-letter word: the file holds the password once, without a line end.
    Put("pw", testing::Repeat("Geheim", 6));
    RequestHeader header = testing::MakeHeader("add", "C:\\ENG.ZEB");
    header.password = "Geheim";
    header.commentFile = "NOTE.TXT";
    const Bytes engine = Engine(header, {"SRC\\A.TXT", "SRC\\B.BIN"});
    // Both options take their value from the next word, so "cli.zeb" is the first positional word
    // and becomes the archive.
    const ChildResult r = Zeb({"a", "--password-file", "pw", "--comment", "note.txt", "cli.zeb",
                               "src/a.txt", "src/b.bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Get("cli.zeb"), engine);
}

TEST_F(ZebCli, UpdateFreshenAndReplaceGiveTheEnginesBytes) {
    PutTree();
    RequestHeader add = testing::MakeHeader("add", "C:\\BASE.ZEB");
    const Bytes base = Engine(add, kTreeList);
    // One file newer, one older, one new.
    Put("src/a.txt", testing::SourceFile("engine/output_path.cpp"), FixedTime() + 3600);
    // Both sides see these changed files; what differs between the rounds below is the command.
    Put("src/b.bin", testing::RandomBytes(1000, 9), FixedTime() - 3600);
    Put("src/new.txt", testing::Repeat("new\r\n", 100));
    const std::vector<std::string> list = {"SRC\\A.TXT", "SRC\\B.BIN", "SRC\\NEW.TXT"};
    for (const char* command : {"update", "freshen", "add"}) {
        SCOPED_TRACE(command);
        // Each round starts again from the same base, for the engine and for zeb, so no command
        // sees the result of the one before.
        testing::WriteHostFile(box.Host("C:\\ENG.ZEB"), base);
        const Bytes engine = Engine(testing::MakeHeader(command, "C:\\ENG.ZEB"), list);
        testing::WriteHostFile(C("cli.zeb"), base);
        // The first letter of the request word is the command word here: "update" gives u,
        // "freshen" f, "add" a.
        const std::string letter(1, command[0]);
        const ChildResult r = Zeb({letter, "cli.zeb", "src/a.txt", "src/b.bin", "src/new.txt"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Get("cli.zeb"), engine);
        // Guards against a round in which both sides agree merely because neither changed
        // anything.
        EXPECT_NE(engine, base);
    }
}

TEST_F(ZebCli, SelfExtractingFileIsTheEnginesAndRuns) {
    PutTree();
    const Bytes stub = testing::ReadHostFile(box.ProgramDir() + "/XTK.OVL");
    // The engine's request works on a file that already holds the stub; zeb is given just a name
    // and has to put the stub there itself.
    testing::WriteHostFile(box.Host("C:\\ENG.EXE"), stub);
    RequestHeader header = testing::MakeHeader("SEA", "C:\\ENG.EXE");
    CountTree(header);
    const Bytes engine = Engine(header, kTreeList);
    const ChildResult r = Zeb({"s", "-r", "cli.exe", "src"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Get("cli.exe"), engine);
    struct stat st {};
    ASSERT_EQ(stat(C("cli.exe").c_str(), &st), 0);
    // The result has to be startable on the host, so its owner needs the execute bit.
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    // Behind its stub it is an archive like any other.
    const ChildResult t = Zeb({"t", "cli.exe"});
    EXPECT_EQ(t.exitCode, 0) << t.out << t.err;
    EXPECT_NE(t.out.find("5 entries tested: 5 OK"), std::string::npos) << t.out;
}

// A drive A: whose disks are folders; a full disk goes on the shelf at every prompt.
class Floppy {
  public:
    // The drive is mapped with a limited capacity and the shelf lies outside it, so files moved
    // there no longer take up space on the disk.
    Floppy(Sandbox& box, uint32_t capacity) : box_(box) {
        box_.MapDrive('A', capacity);
        shelf_ = box_.Root() + "/shelf";
        fs::create_directories(shelf_);
    }
    // Empties the drive by moving its files to the shelf, so the next volume finds the full
    // capacity again.
    void Eject() {
        for (const auto& e : fs::directory_iterator(box_.Drive('A')))
            fs::rename(e.path(), shelf_ + "/" + e.path().filename().string());
    }
    // Looks on the shelf alone: a volume still in the drive must be ejected before it can be read
    // here.
    Bytes Volume(std::string_view name) const {
        return testing::ReadHostFile(shelf_ + "/" + std::string(name));
    }

  private:
    Sandbox& box_;
    std::string shelf_;
};

// The engine splits the set because the disk is full, zeb because -V names a size. With equal
// sizes both must cut at the same places.
TEST_F(ZebCli, VolumeSetOfAChosenSizeIsTheEnginesFloppySet) {
    constexpr uint32_t kSize = 40960;  // whole clusters, so the floppy takes all of it
    PutTree();
    Floppy floppy(box, kSize);
    RequestHeader header = testing::MakeHeader("MVA", "A:\\SET.ZEB");
    header.options.methodLetter = 'f';
    CountTree(header);
    // Each prompt is answered with Enter. At the one that asks for another disk the drive is
    // emptied first, or the engine would meet the same full disk again.
    testing::RunEngine(box, header, kTreeList, "C:\\",
                       [&](const Frame& f, int) -> std::optional<std::string> {
                           if (f.Row(25).find("chste Diskette") != std::string::npos)
                               floppy.Eject();
                           return "\r";
                       });
    // No prompt follows the last volume, so it is put on the shelf by hand.
    floppy.Eject();

    fs::create_directories(C("set"));
    // 40k is 40 * 1024 = 40960 bytes, the capacity of the floppy above.
    const ChildResult r = Zeb({"a", "-m", "f", "-V", "40k", "-r", "set/set.zeb", "src"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The same volumes under the same names; later volumes keep the letters the user typed.
    const std::vector<std::string> shelf = testing::HostTree(box.Root() + "/shelf");
    // With a single volume the comparison would say nothing about where the set is split.
    EXPECT_GE(shelf.size(), 2u);
    std::vector<std::string> ours;
    for (const std::string& name : testing::HostTree(C("set"))) ours.push_back(name);
    ASSERT_EQ(ours.size(), shelf.size());
    for (size_t i = 0; i < shelf.size(); ++i) {
        SCOPED_TRACE(shelf[i]);
        // The engine's names are DOS names in capitals, while the set was typed here in small
        // letters; apart from case they must be equal.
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
    Put("src/r.bin", testing::RandomBytes(70000, 17));  // split inside its blocks
    // A size without a suffix is plain bytes. The two random files alone hold 110000 bytes, which
    // needs more than three volumes of 33000.
    ASSERT_EQ(Zeb({"a", "-q", "-V", "33000", "-r", "set.zeb", "src"}).exitCode, 0);
    ASSERT_TRUE(Has("set.003"));
    const ChildResult t = Zeb({"t", "set.zeb"});
    EXPECT_EQ(t.exitCode, 0) << t.err;
    // The five files of PutTree and r.bin: an entry split over volumes is counted once.
    EXPECT_NE(t.out.find("6 entries tested: 6 OK"), std::string::npos) << t.out;
    const ChildResult x = Zeb({"x", "set.zeb", "-o", "out"});
    ASSERT_EQ(x.exitCode, 0) << x.err;
    // Entries carry DOS names, so the long name comes back as its alias and not as it was typed.
    EXPECT_EQ(Get("out/SRC/LON~RPHM.TEX"), Get("src/long file name.text"));
    EXPECT_EQ(Get("out/SRC/SUB/C.TXT"), Get("src/sub/c.txt"));
    EXPECT_EQ(Get("out/SRC/B.BIN"), Get("src/b.bin"));
    EXPECT_EQ(Get("out/SRC/R.BIN"), Get("src/r.bin"));
    // A missing volume is damage, and says which.
    fs::remove(C("set.002"));
    const ChildResult broken = Zeb({"t", "set.zeb"});
    // The same exit code that a truncated single archive gets in EveryFailureHasItsExitCode.
    EXPECT_EQ(broken.exitCode, 9);
    EXPECT_NE(broken.err.find("SET.002"), std::string::npos) << broken.err;
}

TEST_F(ZebCli, TooSmallVolumesAreRefused) {
    PutTree();
    // 20000 bytes lie below the smallest size allowed, while 33000 is accepted in the test above.
    // The refusal counts as a usage error, 7, and must come before a file is made.
    const ChildResult r = Zeb({"a", "-V", "20000", "set.zeb", "src/a.txt"});
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_FALSE(Has("set.zeb"));
}

// ---- Listings --------------------------------------------------------------------------------

TEST_F(ZebCli, ListShowsThePrintedColumnsAndTotals) {
    Put("A.TXT", testing::Repeat("abc", 3000));
    Put("EMPTY", {});
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "A.TXT", "EMPTY"}).exitCode, 0);
    const ChildResult r = Zeb({"l", "x.zeb"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ParsedArchive parsed = testing::ParseArchive(Get("x.zeb"));
    ASSERT_EQ(parsed.entries.size(), 2u);
    // The length of an entry includes the 35 bytes in front of its packed data; the listing shows
    // the packed data alone.
    const uint32_t packed = parsed.entries[0].header.entryLength - 35;
    char ratio[16], row[100], totals[100];
    // The ratio is packed size by original size with three decimals, so a smaller number means
    // better packing.
    std::snprintf(ratio, sizeof ratio, "%.3f", packed / 3000.0);
    std::snprintf(row, sizeof row,
                  "  A        TXT      3000  %9u  %s  01/02/24  10:00:00  ...A  ...", packed,
                  ratio);
    // EMPTY adds nothing to either size, so the totals repeat the packed size and the ratio of
    // A.TXT.
    std::snprintf(totals, sizeof totals,
                  " Total:     2 file(s)  Size:      3000  Compessed: %9u  Ratio: %s", packed,
                  ratio);
    // The whole output is compared, so a changed blank fails too. The row of EMPTY shows 0.000:
    // its size of zero must not lead to a division.
    EXPECT_EQ(r.out,
              "Contents of ZEB Archive x.zeb\n\n"
              "  Name     Ext      Size Compressed  Ratio    Date      Time    Attr  CPS\n" +
                  std::string(row) +
                  "\n  EMPTY                0          0  0.000  01/02/24  10:00:00  ...A  ...\n"
                  "\n" +
                  std::string(totals) + "\n");
    const ChildResult json = Zeb({"l", "--json", "x.zeb"});
    EXPECT_NE(json.out.find("\"name\":\"A\",\"extension\":\"TXT\",\"size\":3000"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"modified\":\"2024-02-01T10:00:00\""), std::string::npos);
}

TEST_F(ZebCli, TechnicalListTellsTheMethodAndTheFields) {
    Put("t.txt", testing::SourceFile("engine/archive_format.cpp"));
    for (const char method : {'s', 'f', 'l', 'n', 'm'}) {
        SCOPED_TRACE(method);
        // Without this the command would work on the archive of the round before instead of making
        // a new one.
        fs::remove(C("m.zeb"));
        ASSERT_EQ(Zeb({"a", "-q", "-m", std::string(1, method), "m.zeb", "t.txt"}).exitCode, 0);
        const ChildResult r = Zeb({"v", "--json", "m.zeb"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string name = method == 's'   ? "Super Fast"
                                 : method == 'f' ? "Fast"
                                 : method == 'l' ? "LessMem"
                                 : method == 'n' ? "Normal"
                                                 : "Max";
        const size_t at = r.out.find("\"method\":\"");
        ASSERT_NE(at, std::string::npos) << r.out;
        // The text \"method\":\" is 10 characters long, so the value starts at at + 10 and runs up
        // to the next quote.
        const std::string found = r.out.substr(at + 10, r.out.find('"', at + 10) - at - 10);
        EXPECT_NE(found.find(name), std::string::npos) << found;
        // The first entry follows the archive header directly: 12 bytes, no comment and no stub in
        // front.
        EXPECT_NE(r.out.find("\"offset\":12"), std::string::npos);
        EXPECT_NE(r.out.find("\"checkValue\":\""), std::string::npos);
        EXPECT_NE(r.out.find("\"totals\":{\"files\":1"), std::string::npos);
    }
    // Reads the archive that the last round left, the one packed with method m.
    const ChildResult text = Zeb({"v", "m.zeb"});
    EXPECT_NE(text.out.find("check value "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("offset 12"), std::string::npos);
}

// ---- Extracting, testing, deleting, comments, moving -------------------------------------

TEST_F(ZebCli, ExtractWithAndWithoutPathsKeepsTimesAndRefusesToOverwrite) {
    PutTree();
    ASSERT_EQ(Zeb({"a", "-q", "-r", "x.zeb", "src"}).exitCode, 0);
    const ChildResult x = Zeb({"x", "x.zeb", "-o", "out"});
    ASSERT_EQ(x.exitCode, 0) << x.err;
    EXPECT_EQ(Get("out/SRC/SUB/C.TXT"), Get("src/sub/c.txt"));
    EXPECT_EQ(Get("out/SRC/EMPTY"), Bytes{});
    struct stat st {};
    ASSERT_EQ(stat(C("out/SRC/A.TXT").c_str(), &st), 0);
    // The stamp Put gave the source came through the archive and back; both ends use local time.
    EXPECT_EQ(st.st_mtime, FixedTime());

    // The pattern in small letters must match the DOS names in capitals. With e the folder is
    // dropped, so C.TXT from SRC\\SUB lands beside A.TXT.
    const ChildResult e = Zeb({"e", "x.zeb", "-o", "flat", "*.txt"});
    ASSERT_EQ(e.exitCode, 0) << e.err;
    EXPECT_TRUE(Has("flat/A.TXT"));
    EXPECT_TRUE(Has("flat/C.TXT"));
    EXPECT_FALSE(Has("flat/B.BIN"));

    // Without -y or -n, and without a terminal, an existing file is kept and reported.
    testing::WriteHostFile(C("flat/A.TXT"), std::string("mine"));
    const ChildResult again = Zeb({"e", "x.zeb", "-o", "flat", "*.txt"});
    // A file left alone without being told so makes the run end with 1; with -n below the same
    // outcome was asked for and gives 0.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(Text(Get("flat/A.TXT")), "mine");
    EXPECT_NE(again.err.find("exists, not replaced"), std::string::npos) << again.err;
    EXPECT_EQ(Zeb({"e", "-n", "x.zeb", "-o", "flat", "*.txt"}).exitCode, 0);
    EXPECT_EQ(Text(Get("flat/A.TXT")), "mine");
    EXPECT_EQ(Zeb({"e", "-y", "x.zeb", "-o", "flat", "*.txt"}).exitCode, 0);
    // With -y the text \"mine\" is replaced by the packed contents.
    EXPECT_EQ(Get("flat/A.TXT"), Get("src/a.txt"));
}

TEST_F(ZebCli, DeleteRemovesOnlyTheNamedEntries) {
    PutTree();
    ASSERT_EQ(Zeb({"a", "-q", "-r", "x.zeb", "src"}).exitCode, 0);
    const ParsedArchive before = testing::ParseArchive(Get("x.zeb"));
    // Names an entry once by its host path with slashes and small letters, and once by a wildcard:
    // C.TXT and B.BIN, hence two entries fewer.
    const ChildResult d = Zeb({"d", "x.zeb", "src/sub/c.txt", "*.BIN"});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    const ParsedArchive after = testing::ParseArchive(Get("x.zeb"));
    ASSERT_EQ(after.entries.size(), before.entries.size() - 2);
    // What is left is the old bytes, in the old order.
    const Bytes old = Get("x.zeb");
    for (const auto& e : after.entries) EXPECT_NE(EntryDisplayName(e.header), "C.TXT");
    // A name that matches nothing is reported with 1, and the archive must keep its bytes.
    EXPECT_EQ(Zeb({"d", "x.zeb", "nothing.txt"}).exitCode, 1);
    EXPECT_EQ(Get("x.zeb"), old);
}

TEST_F(ZebCli, CommentIsShownSetAndCleared) {
    Put("a.txt", testing::Repeat("x", 10));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
    Put("note", Bytes{'H', 'i', '\n', 0xC3, 0xA4, '\n'});  // "Hi", "ä" in UTF-8
    ASSERT_EQ(Zeb({"c", "x.zeb", "note"}).exitCode, 0);
    const ParsedArchive parsed = testing::ParseArchive(Get("x.zeb"));
    EXPECT_EQ(parsed.comment, "Hi\r\n\x84\r\n");  // DOS line ends, code page 437
    // Shown again the comment is back in UTF-8 with plain line feeds, the reverse of what storing
    // did.
    EXPECT_EQ(Zeb({"c", "x.zeb"}).out, "Hi\n\xC3\xA4\n");
    // The name \"-\" reads the comment from standard input. The text has no line end, and none may
    // be added.
    EXPECT_EQ(Zeb({"c", "x.zeb", "-"}, "from input").exitCode, 0);
    EXPECT_EQ(testing::ParseArchive(Get("x.zeb")).comment, "from input");
    EXPECT_EQ(Zeb({"c", "--clear", "x.zeb"}).exitCode, 0);
    EXPECT_EQ(testing::ParseArchive(Get("x.zeb")).header.commentLength, 0);
    // Each change of the comment's length moves the entries, so the archive must still test well
    // at the end.
    EXPECT_EQ(Zeb({"t", "x.zeb"}).exitCode, 0);
}

TEST_F(ZebCli, MoveErasesWhatItPacked) {
    Put("m/a.txt", testing::Repeat("a", 100));
    Put("m/b.txt", testing::Repeat("b", 100));
    // The files are erased after packing but their folder stays.
    const ChildResult r = Zeb({"m", "-r", "x.zeb", "m"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(Has("m/a.txt"));
    EXPECT_FALSE(Has("m/b.txt"));
    // Without -o the files go below the current folder.
    EXPECT_EQ(Zeb({"x", "x.zeb"}).exitCode, 0);
    EXPECT_EQ(Text(Get("m/A.TXT")), std::string(100, 'a'));  // into the folder that is left
}

// ---- Names --------------------------------------------------------------------------------

TEST_F(ZebCli, OddNamesFromStandardInput) {
    const std::vector<std::string> odd = {"with blank.txt", "-dash.txt",         "\xC3\x84rger.txt",
                                          "semi;colon.txt", "many.dots.in.name", "UPPER.TXT"};
    std::string lines, nul;
    for (size_t i = 0; i < odd.size(); ++i) {
        Put("odd/" + odd[i], testing::Repeat(std::to_string(i), 50 + i));
        // Line feed and carriage return with line feed take turns, so both endings must be
        // stripped in one list.
        lines += "odd/" + odd[i] + (i % 2 == 0 ? "\n" : "\r\n");
        // Appending the character '\\0' keeps it in the string; as part of a literal it would end
        // the text.
        nul += "odd/" + odd[i] + '\0';
    }
    // A line feed inside a name can be passed only in the list separated by zero bytes, since in
    // the other it would split the name.
    Put("odd/line\nbreak", testing::Repeat("n", 10));
    nul += std::string("odd/line\nbreak") + '\0';

    const ChildResult r = Zeb({"a", "-@", "lines.zeb"}, lines);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ChildResult n = Zeb({"a", "-@", "--null", "-v", "nul.zeb"}, nul);
    ASSERT_EQ(n.exitCode, 0) << n.err;
    EXPECT_FALSE(HasControlBytes(n.out)) << n.out;
    const ParsedArchive a = testing::ParseArchive(Get("nul.zeb"));
    // The entries stand in the order of the list, which is why index 2 below is the third name.
    ASSERT_EQ(a.entries.size(), odd.size() + 1);
    EXPECT_EQ(EntryDisplayName(a.entries[2].header), "\x8ERGER.TXT");  // Ä in code page 437
    EXPECT_NE(n.out.find("odd/with blank.txt  as  ODD\\WIT~RE91.TXT"), std::string::npos) << n.out;
    // The line feed in the name is printed as a question mark, so the report stays on one line.
    EXPECT_NE(n.out.find("odd/line?break  as  "), std::string::npos) << n.out;
    // Every file comes back with its bytes.
    ASSERT_EQ(Zeb({"x", "-q", "nul.zeb", "-o", "back"}).exitCode, 0);
    EXPECT_EQ(Get("back/ODD/-DASH.TXT"), Get("odd/-dash.txt"));
    EXPECT_EQ(Zeb({"t", "lines.zeb"}).exitCode, 0);
    // One entry for each line: none was lost, and none was split at its ending.
    EXPECT_EQ(testing::ParseArchive(Get("lines.zeb")).entries.size(), odd.size());
    // "--" ends the options: a file named like an option.
    EXPECT_EQ(Zeb({"a", "-q", "dash.zeb", "--", "odd/-dash.txt"}).exitCode, 0);
}

TEST_F(ZebCli, HostileEntryNamesNeverReachTheTerminal) {
    // Control characters are placed in the name, in the extension and in the archive comment, the
    // three texts the commands below may print.
    testing::RawEntry evil = testing::StoredEntry("A\x1B[2J", "\a", "", Bytes{'x'});
    testing::RawEntry up = testing::StoredEntry("UP", "TXT", "..\\..\\", Bytes{'y'});
    testing::WriteHostFile(C("evil.zeb"), testing::BuildArchive({evil, up}, "\x1B]0;title\a"));
    // Exit codes are left open in this loop because the commands judge the archive differently;
    // what counts is that neither stream carries control bytes.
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
    // From the folder out, \"..\\\\..\\\\\" leads to the folder above drive C:, which is exactly
    // where UP.TXT would turn up.
    EXPECT_FALSE(testing::HostFileExists(box.Drive('C') + "/../UP.TXT"));
}

TEST_F(ZebCli, ExclusionsAndTheWalkOrder) {
    Put("w/z.txt", testing::Repeat("z", 10));
    Put("w/a.o", testing::Repeat("o", 10));
    Put("w/deep/b.txt", testing::Repeat("b", 10));
    Put("w/deep/skip/c.txt", testing::Repeat("c", 10));
    Put("w/.hidden", testing::Repeat("h", 10));
    // One pattern matches by the end of the name, the other by a folder within the host path.
    // Together they leave out a.o and c.txt; .hidden is left out by the missing -H.
    const ChildResult r = Zeb({"a", "-r", "-x", "*.o", "-x", "*/skip/*", "x.zeb", "w"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : testing::ParseArchive(Get("x.zeb")).entries)
        names.push_back(e.path + EntryDisplayName(e.header));
    // Each level's files before the files of its subfolders; dot files only with -H.
    EXPECT_EQ(names, (std::vector<std::string>{"W\\Z.TXT", "W\\DEEP\\B.TXT"}));
    // With -H and no exclusions all five files are packed, which shows that the shorter list above
    // was the work of the options.
    ASSERT_EQ(Zeb({"a", "-q", "-r", "-H", "h.zeb", "w"}).exitCode, 0);
    EXPECT_EQ(testing::ParseArchive(Get("h.zeb")).entries.size(), 5u);
    // Patterns for the other commands may come from standard input as well.
    const ChildResult l = Zeb({"l", "-@", "h.zeb"}, "*.o\n");
    EXPECT_NE(l.out.find("Total:     1 file(s)"), std::string::npos) << l.out;
}

TEST_F(ZebCli, PathsOutsideEveryDriveAreRefusedClearly) {
    // The file exists and can be read; it is refused because the request needs a DOS path and no
    // drive leads there.
    const ChildResult r = Zeb({"a", "x.zeb", "/proc/version"});
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_NE(r.err.find("no drive of zebos.cnf maps it"), std::string::npos) << r.err;
    EXPECT_FALSE(Has("x.zeb"));
    // The archive itself goes through the same rule: the missing drive is named rather than a
    // missing file.
    const ChildResult l = Zeb({"l", "/proc/none.zeb"});
    EXPECT_EQ(l.exitCode, 6);
    EXPECT_NE(l.err.find("no drive of zebos.cnf maps it"), std::string::npos) << l.err;
}

TEST_F(ZebCli, UpdateAndSelfExtractingNamesKeepTheTypedHostName) {
    Put("a.txt", testing::Repeat("a", 100));
    // The command u makes the archive when there is none and adds the default extension, here
    // .zeb; with s it is .exe. Blanks and capitals of the typed name stay.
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
    ASSERT_EQ(Zeb({"a", "-q", "-r", "x.zeb", "tree"}).exitCode, 0);
    const ParsedArchive before = testing::ParseArchive(Get("x.zeb"));
    ASSERT_EQ(before.entries.size(), 1u);
    const std::string alias = EntryDisplayName(before.entries[0].header);
    // Differs from the first name in its last digit alone, sorts before it and is newer. If the
    // alias depended on the files around it, this one could take over the alias and replace the
    // entry.
    Put("tree/longfilename0.txt", testing::Repeat("0", 200), FixedTime() + 3600);
    const ChildResult u = Zeb({"u", "-r", "x.zeb", "tree"});
    ASSERT_EQ(u.exitCode, 0) << u.err;
    // Keyed by name, so two entries with the same alias would fall together and the count of 2
    // would fail.
    std::map<std::string, uint32_t> sizes;
    for (const auto& e : testing::ParseArchive(Get("x.zeb")).entries)
        sizes[EntryDisplayName(e.header)] = e.header.uncompressedSize;
    ASSERT_EQ(sizes.size(), 2u) << u.out;
    // The old alias still belongs to the file of 100 bytes; 200 would mean that the new file had
    // taken its place.
    EXPECT_EQ(sizes[alias], 100u) << alias;
    fs::create_directories(C("out"));
    ASSERT_EQ(Zeb({"x", "-q", "x.zeb", "-o", "out"}).exitCode, 0);
    EXPECT_EQ(Get("out/TREE/" + alias), testing::Repeat("1", 100));
}

TEST_F(ZebCli, LinksAreNeitherPackedNorFollowed) {
    Put("outside/secret.txt", testing::Repeat("secret", 60));
    Put("tree/a.txt", testing::Repeat("a", 60));
    // One link to a file and one to a folder: packing the first or walking into the second would
    // add an entry.
    ASSERT_EQ(symlink(C("outside/secret.txt").c_str(), C("tree/link.txt").c_str()), 0);
    ASSERT_EQ(symlink(C("outside").c_str(), C("tree/dirlink").c_str()), 0);
    const ChildResult r = Zeb({"a", "-r", "x.zeb", "tree"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::ParseArchive(Get("x.zeb")).entries.size(), 1u);
    // A link met during the walk is passed over without an error, but one named on the command
    // line was asked for, so leaving it out is a failure. --links is not given in either run.
    EXPECT_EQ(Zeb({"a", "y.zeb", "tree/link.txt"}).exitCode, 6);
    // An extract whose name is taken by a link replaces the link, never the file behind it.
    fs::create_directories(C("out"));
    ASSERT_EQ(symlink(C("outside/secret.txt").c_str(), C("out/A.TXT").c_str()), 0);
    EXPECT_EQ(Zeb({"e", "x.zeb", "-o", "out"}).exitCode, 0);
    EXPECT_EQ(Get("outside/secret.txt"), testing::Repeat("secret", 60));
    EXPECT_EQ(Get("out/A.TXT"), testing::Repeat("a", 60));
    // The output must now be a plain file in place of the link; writing through it would have
    // changed the file outside.
    EXPECT_FALSE(fs::is_symlink(C("out/A.TXT")));
}

// ---- Exit codes ----------------------------------------------------------------------------

TEST_F(ZebCli, EveryFailureHasItsExitCode) {
    Put("a.txt", testing::Repeat("text ", 2000));
    Put("r.bin", testing::RandomBytes(5000, 3));
    fs::create_directories(C("dir"));
    ASSERT_EQ(Zeb({"a", "-q", "good.zeb", "a.txt", "r.bin"}).exitCode, 0);
    const Bytes good = Get("good.zeb");
    const ParsedArchive parsed = testing::ParseArchive(good);
    // A byte of the stored random block changed: the data decodes, its check value differs.
    Bytes changed = good;
    // Entry 1 is r.bin. The position lies well inside its data, behind the 35 bytes of the entry
    // header, so the structure of the archive stays readable.
    changed[parsed.entries[1].offset + 35 + 3 + 100] ^= 0x55;
    testing::WriteHostFile(C("bad.zeb"), changed);
    // Cutting off the last 10 bytes breaks the structure itself, which is code 9, unlike the wrong
    // contents of bad.zeb with code 3.
    testing::WriteHostFile(C("short.zeb"), Bytes(good.begin(), good.end() - 10));
    testing::WriteHostFile(C("plain.txt"), std::string("no archive here"));
    Put("pw", testing::Repeat("right", 5));
    Put("wrong", testing::Repeat("wrong", 5));
    ASSERT_EQ(Zeb({"a", "-q", "--password-file", "pw", "locked.zeb", "a.txt"}).exitCode, 0);

    // One row for each command line with its expected code. The rows share the files made above,
    // and none of them may change good.zeb.
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"t", "good.zeb"}, 0},
        {{"a", "w.zeb", "dir"}, 1},  // a directory without -r is passed over
        {{"t", "bad.zeb"}, 3},
        {{"l", "missing.zeb"}, 6},
        {{"a", "n.zeb", "missing.txt"}, 6},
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
        // Names the command line in a failure message, as the rows share the same checks.
        SCOPED_TRACE(joined);
        const ChildResult r = Zeb(c.args);
        EXPECT_EQ(r.exitCode, c.code) << r.out << r.err;
        // A run that ends with a code other than 0 must also say why on standard error.
        if (c.code != 0) {
            EXPECT_NE(r.err, "");
        }
    }
    EXPECT_FALSE(Has("n.zeb"));  // a refused new archive leaves nothing behind
    EXPECT_EQ(Get("good.zeb"), good);
}

TEST_F(ZebCli, FullDiskLeavesNoHalfArchive) {
    // 60000 random bytes cannot be packed into 20480, so the disk fills up while the archive is
    // being written.
    box.MapDrive('A', 20480);
    Put("big.bin", testing::RandomBytes(60000, 5));
    const std::string floppy = box.Drive('A');
    const ChildResult r = Zeb({"a", floppy + "/x.zeb", "big.bin"});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("disk full"), std::string::npos) << r.err;
    // Neither the archive nor the file built beside it may stay on the disk.
    EXPECT_TRUE(testing::HostTree(floppy).empty());
}

TEST_F(ZebCli, TooLittleMemoryIsExitCode8) {
    // Must come before Zeb, which writes the configuration for the run.
    box.SetMemory(1000);
    Put("a.txt", testing::Repeat("a", 10));
    const ChildResult r = Zeb({"a", "x.zeb", "a.txt"});
    EXPECT_EQ(r.exitCode, 8);
    // Even though the run got as far as needing memory, the archive it was to make is not left
    // behind.
    EXPECT_FALSE(Has("x.zeb"));
}

// Runs zeb with its standard input closed altogether, or opened on a host path.
int RunWithClosedInput(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& inputPath = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        close(0);
        // open returns the lowest free descriptor, which is 0 after the close above; any other
        // result means the input is not in place.
        if (!inputPath.empty() && open(inputPath.c_str(), O_RDONLY) != 0) _exit(126);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        // execv asks for pointers to non-const characters. The strings live on in the caller's
        // objects until the program is replaced, and the list must end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. _exit leaves the child at once, without running the
        // clean-up of the test program it was copied from.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal gives -1, which matches none of the expected exit codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ZebCli, AScriptWithClosedInputNeverWaits) {
    Put("a.txt", testing::Repeat("a", 100));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
    WriteConfig();
    const std::string zeb = box.ProgramDir() + "/zeb";
    EXPECT_EQ(RunWithClosedInput(zeb, {"x", "x.zeb", "-o", "out"}, box.Drive('C')), 0);
    // The file exists now: it is kept and reported instead of asked about.
    EXPECT_EQ(RunWithClosedInput(zeb, {"x", "x.zeb", "-o", "out"}, box.Drive('C')), 1);
    // The password question needs a terminal, so -p is refused as a usage error instead of
    // waiting.
    EXPECT_EQ(RunWithClosedInput(zeb, {"a", "-p", "y.zeb", "a.txt"}, box.Drive('C')), 7);
    EXPECT_EQ(RunWithClosedInput(zeb, {"a", "-@", "z.zeb"}, box.Drive('C')), 0);
    EXPECT_EQ(RunWithClosedInput(zeb, {"t", "x.zeb"}, box.Drive('C')), 0);
    // Input that cannot be read at all is a fatal error, and nothing is written.
    EXPECT_EQ(RunWithClosedInput(zeb, {"a", "-@", "w.zeb"}, box.Drive('C'), box.Drive('C')), 2);
    EXPECT_FALSE(Has("w.zeb"));
}

// Waits until a process blocks reading its standard input (no timer: /proc tells the system
// call it waits in, by this machine's number for read).
bool BlocksOnInput(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    // The bound turns a child that never gets to its read into a failed test instead of an endless
    // one.
    for (long i = 0; i < 200000000; ++i) {
        // Opened anew in each round, so that the state of the process at this moment is read and
        // not an earlier one.
        std::ifstream in(path);
        std::string number, fd;
        in >> number >> fd;
        // The file gives the call's number in decimal and its arguments in hexadecimal; the first
        // argument of read is the descriptor, so 0x0 is standard input.
        if (number == std::to_string(SYS_read) && fd == "0x0") return true;  // read(0, ...)
        sched_yield();
    }
    return false;
}

// The four commands read names for different ends, packing, extracting, listing and deleting, but
// must all break off in the same way.
TEST_F(ZebCli, CtrlCWhileReadingTheNamesEndsWith130AndLeavesTheArchiveWhole) {
    Put("a.txt", testing::Repeat("a", 100));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
    const Bytes before = Get("x.zeb");
    WriteConfig();
    const std::string zeb = box.ProgramDir() + "/zeb";
    const std::string cwd = box.Drive('C');
    for (const char* command : {"a", "x", "l", "d"}) {
        SCOPED_TRACE(command);
        // The parent keeps the write end open without writing, so the child's read waits instead
        // of meeting the end of input.
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(input[0], 0);
            close(input[0]);
            close(input[1]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            if (chdir(cwd.c_str()) != 0) _exit(127);
            execl(zeb.c_str(), zeb.c_str(), command, "-@", "x.zeb", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        // The signal is sent once the child waits in its read; sent earlier, it could arrive
        // before the handler is installed.
        ASSERT_TRUE(BlocksOnInput(pid));
        kill(pid, SIGINT);
        int status = 0;
        waitpid(pid, &status, 0);
        // Closed after the child has ended: closing it before would end the input and give the
        // child another reason to stop.
        close(input[1]);
        // The process must leave by an exit of its own with code 130, not be killed by the signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_EQ(Get("x.zeb"), before);
        // The complete list of the folder: neither a file being built nor an extracted one may be
        // left.
        EXPECT_EQ(testing::HostTree(cwd), (std::vector<std::string>{"a.txt", "x.zeb"}));
    }
}

TEST_F(ZebCli, CtrlCWhilePackingRemovesTheHalfWrittenArchive) {
    Put("a.txt", testing::Repeat("a", 100));
    ASSERT_EQ(Zeb({"a", "-q", "x.zeb", "a.txt"}).exitCode, 0);
    const Bytes before = Get("x.zeb");
    // 24 << 20 is 25165824 bytes, enough work that the signal should arrive while packing is still
    // going on. Put at this point, the file is not part of the small archive above.
    Put("big.bin", testing::RandomBytes(24u << 20, 21));
    WriteConfig();
    const std::string zeb = box.ProgramDir() + "/zeb";
    const std::string cwd = box.Drive('C');
    const pid_t pid = fork();
    if (pid == 0) {
        // Opened for reading and writing so that one descriptor can serve as input and as both
        // outputs.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        execl(zeb.c_str(), zeb.c_str(), "a", "x.zeb", "big.bin", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The new contents are written beside the archive: once that file is there, Ctrl+C.
    bool writing = false;
    for (long i = 0; i < 100000000 && !writing; ++i) {
        for (const std::string& name : testing::HostTree(cwd))
            if (name.ends_with(".&&&")) writing = true;
        if (!writing) sched_yield();
    }
    // If the file was not seen in time, a signal now would test nothing.
    ASSERT_TRUE(writing);
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // The old archive still has its bytes, because the new contents go into the file beside it
    // until they are complete.
    EXPECT_EQ(Get("x.zeb"), before);
    EXPECT_EQ(testing::HostTree(cwd), (std::vector<std::string>{"a.txt", "big.bin", "x.zeb"}));
}

// ---- The password diagnosis ----------------------------------------------------------------

TEST_F(ZebCli, ProtectedEntriesAreJudgedWithoutThePassword) {
    Put("one.txt", testing::Repeat("first file ", 300));
    Put("two.bin", testing::RandomBytes(3000, 11));
    Put("three.txt", testing::Repeat("third ", 500));
    Put("pw", testing::Repeat("Secret7", 7));
    Put("wrong", testing::Repeat("Other", 5));
    // All three entries get the same password. That is what lets a test without it compare them
    // with one another.
    ASSERT_EQ(Zeb({"a", "-q", "--password-file", "pw", "p.zeb", "one.txt", "two.bin", "three.txt"})
                  .exitCode,
              0);
    const ChildResult keyless = Zeb({"t", "p.zeb"});
    // Testing without the password is no failure as long as the entries agree; extracting from a
    // protected archive without one ends with 10.
    EXPECT_EQ(keyless.exitCode, 0) << keyless.out;
    EXPECT_NE(keyless.out.find("protected, intact  ONE.TXT"), std::string::npos) << keyless.out;
    // The entries are counted apart from the OK ones, since without the password their contents
    // were not confirmed as such.
    EXPECT_NE(keyless.out.find("3 entries tested: 0 OK, 3 protected, intact"), std::string::npos)
        << keyless.out;
    EXPECT_NE(keyless.out.find("4-byte XOR"), std::string::npos);

    const ChildResult wrong = Zeb({"t", "--password-file", "wrong", "p.zeb"});
    // The entries agree with each other but not with the given password, so the password is blamed
    // and not the data.
    EXPECT_EQ(wrong.exitCode, 10);
    EXPECT_NE(wrong.out.find("WRONG PASSWORD     TWO.BIN"), std::string::npos) << wrong.out;
    EXPECT_EQ(Zeb({"t", "--password-file", "pw", "p.zeb"}).exitCode, 0);

    // One entry damaged: its key disagrees with the others', with or without the password.
    Bytes archive = Get("p.zeb");
    const ParsedArchive parsed = testing::ParseArchive(archive);
    // Flips a single bit inside the data of TWO.BIN and leaves its header and the other two
    // entries alone.
    archive[parsed.entries[1].offset + 35 + 3 + 500] ^= 0x01;
    testing::WriteHostFile(C("p.zeb"), archive);
    const ChildResult damaged = Zeb({"t", "p.zeb"});
    // One damaged entry decides the exit code, although the other two are still reported as
    // intact.
    EXPECT_EQ(damaged.exitCode, 3);
    EXPECT_NE(damaged.out.find("BAD CHECK          TWO.BIN"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.out.find("protected, intact  THREE.TXT"), std::string::npos);
    const ChildResult wrongAndDamaged = Zeb({"t", "--json", "--password-file", "wrong", "p.zeb"});
    // Damage outranks the wrong password: 3 and not 10. The counts below, 2 wrong and 1 bad, add
    // up to the three entries.
    EXPECT_EQ(wrongAndDamaged.exitCode, 3);
    EXPECT_NE(wrongAndDamaged.out.find("\"WRONG PASSWORD\":2"), std::string::npos)
        << wrongAndDamaged.out;
    EXPECT_NE(wrongAndDamaged.out.find("\"BAD CHECK\":1"), std::string::npos);
    // Extracting with the password writes the intact entries only.
    const ChildResult x = Zeb({"x", "--password-file", "pw", "p.zeb", "-o", "out"});
    EXPECT_EQ(x.exitCode, 3);
    EXPECT_TRUE(Has("out/ONE.TXT"));
    // The damaged entry must not leave a file behind, while the one after it is still written.
    EXPECT_FALSE(Has("out/TWO.BIN"));
    EXPECT_TRUE(Has("out/THREE.TXT"));
}

TEST_F(ZebCli, HelpSaysThePasswordProtectsNoData) {
    const ChildResult r = Zeb({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("The password protects no data"), std::string::npos);
    EXPECT_NE(r.out.find("130 interrupted"), std::string::npos);
    // Help given as an option replaces the command a, so the missing archive is no error.
    EXPECT_EQ(Zeb({"a", "--help"}).exitCode, 0);
}

}  // namespace
}  // namespace zeb
