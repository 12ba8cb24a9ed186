// self_extractor_test.cpp — "SEA" appends an archive to a copy of XTK.OVL, and the joined
// program unpacks it: both run as real programs.
#include "sfx/self_extractor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "archive/archive_format.h"
#include "engine/extract_command.h"
#include "engine/sea_command.h"
#include "engine/testing/engine_testing.h"

namespace zeb {
namespace {

using testing::Bytes;
using testing::Frame;
using testing::RunResult;
using testing::Sandbox;
namespace fs = std::filesystem;

// The expected texts are written with the CP437 bytes of the program's own strings (\x84 is an a
// umlaut), so they are converted here before they are compared with a frame.
std::string Utf8(std::string_view cp437) { return testing::Cp437(cp437); }

// Sea builds the joined file from the stub and files of the sandbox, and RunJoined starts it as a
// program, by default with C:\OUT as its target. Within one test the sandbox stays, so a second
// run meets the files the first one left. Tests that run the program more than once therefore
// remove the output or write a changed joined file in between where the result depends on it.
class SelfExtracting : public ::testing::Test {
  protected:
    SelfExtracting() : box("sfx") {
        box.InstallProgram("RZEB.ovl");
        stub = testing::ReadHostFile(std::string(ZEB_PROGRAM_DIR) + "/XTK.OVL");
        // OUT must exist before a run: when the extractor cannot change into its target, it
        // unpacks into the current directory instead.
        fs::create_directories(box.Host("C:\\OUT"));
        // text and binary are set by their member initialisers, which run before this body, so
        // they can be written here.
        Put("A.TXT", text);
        Put("SUB\\B.DAT", binary);
        Put("EMPTY", {});
        Put("NOTE.TXT", testing::Repeat("Hallo Welt", 100));
    }

    void Put(std::string_view path, const Bytes& bytes) {
        testing::WriteHostFile(box.Host("C:\\" + std::string(path)), bytes);
    }
    Bytes Get(std::string_view dosPath) const { return testing::ReadHostFile(box.Host(dosPath)); }

    // The shell's part: the stub copied to the file's name. Then the engine's "SEA".
    RunResult Sea(const std::vector<std::string>& list, std::string_view password = "",
                  std::string_view commentFile = "", const testing::KeyFeed& feed = {},
                  std::string_view typedAhead = {}) {
        fs::create_directories(box.Host("C:\\SFX"));
        testing::WriteHostFile(box.Host(kJoined), stub);
        // Adds the owner's rights and keeps the other mode bits. Without the execute bit RunJoined
        // could not start the file.
        fs::permissions(box.Host(kJoined), fs::perms::owner_all, fs::perm_options::add);
        RequestHeader header = testing::MakeHeader("SEA", kJoined, "C:\\");
        header.password = password;
        header.commentFile = commentFile;
        int32_t total = 0;
        for (const std::string& item : list)
            total += static_cast<int32_t>(fs::file_size(box.Host("C:\\" + item)));
        // Count and byte total end up in the archive header, where the extractor compares them
        // with the entries it finds. They are therefore taken from the list and the real file
        // sizes.
        header.numbers.fileCount = static_cast<int32_t>(list.size());
        header.numbers.byteTotal = total;
        return testing::RunEngine(box, header, list, "C:\\", feed, typedAhead);
    }

    // Runs the joined file as the user does, with the target directory as its parameter.
    RunResult RunJoined(const testing::KeyFeed& feed, std::vector<std::string> args = {"C:\\OUT"},
                        std::string_view typedAhead = {}) {
        // Written at each run and not in the constructor, so a test that compares the folder tree
        // before and after a run finds it among the new files.
        testing::WriteHostFile(box.Host("C:\\SFX\\zebos.cnf"), box.ConfigText());
        return testing::RunProgram(box, box.Host(kJoined), args, box.Host("C:\\"), feed,
                                   typedAhead);
    }

    // The frame at the final key wait ("Beliebige Taste für Ende ").
    static const Frame& EndFrame(const RunResult& r) {
        // The extractor clears the screen after the closing key, so its results have to be read
        // from this earlier frame. Without such a frame the last one is returned, and the caller's
        // checks then fail on what it shows.
        for (const Frame& f : r.frames)
            if (f.Row(25).find("Beliebige Taste") != std::string::npos) return f;
        return r.Last();
    }
    static std::vector<std::string> WorkLines(const Frame& f) {
        std::vector<std::string> lines;
        // Reads only the inside of the work window. Blank ends and empty lines at the bottom are
        // dropped, but empty lines at the top stay: the extractor begins a new line before each
        // path, so index 0 is empty and the first entry is at index 1.
        for (int row = 3; row <= 18; ++row) {
            std::string line = f.Text(row, 2, 79);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
        }
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }

    // The name SETUP.EXE has 9 characters; the 9 / 2 in the expected title columns comes from it.
    static constexpr std::string_view kJoined = "C:\\SFX\\SETUP.EXE";
    Sandbox box;
    Bytes stub;
    const Bytes text = testing::SourceFile("sfx/self_extractor.cpp");
    const Bytes binary = testing::RandomBytes(50000, 11);
};

TEST_F(SelfExtracting, SeaAppendsAnArchiveBehindTheUnchangedStub) {
    const RunResult r = Sea({"A.TXT", "SUB\\B.DAT", "EMPTY"}, "", "NOTE.TXT");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes joined = Get(kJoined);
    ASSERT_GT(joined.size(), stub.size());
    // std::equal reads as many bytes from the joined file as the stub has, so the size has to be
    // asserted first.
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), joined.begin()));
    const testing::ParsedArchive parsed =
        testing::ParseArchive(joined, static_cast<uint32_t>(stub.size()));
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.header.fileCount, 3);
    EXPECT_EQ(parsed.header.byteTotal, text.size() + binary.size());
    EXPECT_EQ(parsed.comment, testing::RepeatText("Hallo Welt", 10));
    ASSERT_EQ(parsed.entries.size(), 3u);
    // The note given to Sea belongs to the archive as a whole; none of it may land in an entry.
    for (const auto& e : parsed.entries) EXPECT_EQ(e.header.commentLength, 0);
    struct stat st {};
    ASSERT_EQ(::stat(box.Host(kJoined).c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    // The title starts further left by half the length of the name: 25 - 9 / 2 is 25 - 4, column
    // 21.
    EXPECT_EQ(r.Last().Find(2, " Erstelle SFX archiv SETUP.EXE "), 25 - 9 / 2);
}

TEST_F(SelfExtracting, JoinedFileAsksAndUnpacksWithPaths) {
    ASSERT_EQ(Sea({"A.TXT", "SUB\\B.DAT", "EMPTY"}, "", "NOTE.TXT").exitCode, 0);
    const RunResult r = RunJoined(testing::Keys({"\r", "x"}));  // Enter alone means yes
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Get("C:\\OUT\\A.TXT"), text);
    EXPECT_EQ(Get("C:\\OUT\\SUB\\B.DAT"), binary);
    EXPECT_TRUE(testing::HostFileExists(box.Host("C:\\OUT\\EMPTY")));
    // At least the question, the wait for the closing key and the cleared screen after it.
    ASSERT_GE(r.frames.size(), 3u);
    const Frame& question = r.frames[0];
    // Two empty lines, one blank, an empty line; an empty line and the banner; the comment
    // (it wraps at 80 columns), the counts, the question.
    for (int row = 1; row <= 5; ++row) EXPECT_EQ(question.Text(row, 1, 80), std::string(80, ' '));
    EXPECT_EQ(question.Text(6, 1, 55), "                --- Selbstentpackendes Archiv ---      ");
    EXPECT_EQ(question.Row(7), testing::RepeatText("Hallo Welt", 8));
    // The comment has 100 characters: eight repeats fill row 7 and two run over into row 8. The
    // extractor writes no line end after the comment, so the counts follow in the same row.
    EXPECT_EQ(question.Text(8, 1, 80), testing::RepeatText("Hallo Welt", 2) +
                                           Utf8("   Dieses Archiv enth\x84lt: 3 Datei(en) von ") +
                                           std::to_string(text.size() + binary.size()) +
                                           Utf8(" Bytes Gr\x94\xE1"
                                                "e!"));
    EXPECT_TRUE(question.Contains("Soll Entpackt werden J/n:"));
    const Frame& end = EndFrame(r);
    EXPECT_EQ(end.Text(25, 1, 25), Utf8("Beliebige Taste f\x81r Ende "));
    // Here the title is placed around column 35: 35 - 4 gives 31.
    EXPECT_EQ(end.Find(2, " Entpacken von SETUP.EXE "), 35 - 9 / 2);
    EXPECT_EQ(end.Text(1, 1, 80), std::string(80, ' '));  // no title line
    EXPECT_EQ(end.Text(24, 1, 80), " Esc Abbruch" + std::string(68, ' '));
    EXPECT_EQ(end.Text(20, 3, 11), "Dateien:3");
    // The verdict is written at the path's length plus 5. C:\OUT\A.TXT has 12 characters, so it
    // starts at column 17 and leaves four blanks after the path.
    EXPECT_EQ(WorkLines(end), (std::vector<std::string>{"", "C:\\OUT\\A.TXT    CRC OK",
                                                        "C:\\OUT\\SUB\\B.DAT    CRC OK",
                                                        "C:\\OUT\\EMPTY    CRC OK"}));
    EXPECT_EQ(r.Last().Text(1, 1, 80), std::string(80, ' '));  // the screen is cleared at the end
}

TEST_F(SelfExtracting, AnswersOtherThanJLeaveTheDiskAlone) {
    ASSERT_EQ(Sea({"A.TXT"}).exitCode, 0);
    // Only the first character counts, so a blank before the J already means no. Refusing is no
    // error: the run ends with 0, and without a wait for a closing key, which is why one input is
    // enough.
    for (const std::string answer : {"n\r", "nein\r", "x\r", " J\r"}) {
        SCOPED_TRACE(answer);
        const RunResult r = RunJoined(testing::Keys({answer}));
        EXPECT_EQ(r.exitCode, 0) << r.err << r.frames.size() << testing::Join(r.Last().rows);
        EXPECT_TRUE(fs::is_empty(box.Host("C:\\OUT")));
    }
    for (const std::string answer : {"j\r", "Ja\r"}) {
        SCOPED_TRACE(answer);
        const RunResult r = RunJoined(testing::Keys({answer, "x"}));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Get("C:\\OUT\\A.TXT"), text);
        // Removed so that the next answer has to unpack the file again to pass.
        fs::remove(box.Host("C:\\OUT\\A.TXT"));
    }
}

TEST_F(SelfExtracting, StubAloneEndsSilently) {
    testing::WriteHostFile(box.Host("C:\\SFX\\XTK.OVL"), stub);
    fs::permissions(box.Host("C:\\SFX\\XTK.OVL"), fs::perms::owner_all, fs::perm_options::add);
    testing::WriteHostFile(box.Host("C:\\SFX\\zebos.cnf"), box.ConfigText());
    const RunResult r =
        testing::RunProgram(box, box.Host("C:\\SFX\\XTK.OVL"), {}, box.Host("C:\\"));
    // With no bytes behind its program image the extractor returns 0 before it writes the banner.
    // Only blank lines have been written by then, so every frame must be empty.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const Frame& f : r.frames)
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.Text(row, 1, 80), std::string(80, ' '));
}

TEST_F(SelfExtracting, ArchiveWithoutEntriesStillAsksAndDrawsTheScreen) {
    ASSERT_EQ(Sea({}).exitCode, 0);
    // With no entries and no comment, the archive is its header alone. Zero files and zero bytes
    // agree with that header, so the run below counts as whole and ends with 0.
    EXPECT_EQ(Get(kJoined).size(), stub.size() + kArchiveHeaderSize);
    const RunResult r = RunJoined(testing::Keys({"\r", "x"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(EndFrame(r).Contains("Entpacken von SETUP.EXE"));
    EXPECT_TRUE(fs::is_empty(box.Host("C:\\OUT")));
}

TEST_F(SelfExtracting, ReplacesReadOnlyFilesWithoutAQuestion) {
    ASSERT_EQ(Sea({"A.TXT"}).exitCode, 0);
    // The old content is longer than the new one, so a file that was overwritten but not shortened
    // would fail the comparison.
    testing::WriteHostFile(box.Host("C:\\OUT\\A.TXT"), testing::Repeat("old", 90000));
    fs::permissions(box.Host("C:\\OUT\\A.TXT"), fs::perms::owner_write, fs::perm_options::remove);
    const RunResult r = RunJoined(testing::Keys({"\r", "x"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Get("C:\\OUT\\A.TXT"), text);
}

TEST_F(SelfExtracting, MissingTargetFolderMeansTheCurrentDirectory) {
    ASSERT_EQ(Sea({"SUB\\B.DAT"}).exitCode, 0);
    fs::create_directories(box.Host("C:\\HERE"));
    testing::WriteHostFile(box.Host("C:\\SFX\\zebos.cnf"), box.ConfigText());
    // Started directly because RunJoined always runs in C:\, while this test needs another current
    // directory to see where the files go. The configuration file is written above for the same
    // reason.
    const RunResult r = testing::RunProgram(box, box.Host(kJoined), {"C:\\NOSUCH"},
                                            box.Host("C:\\HERE"), testing::Keys({"\r", "x"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Get("C:\\HERE\\SUB\\B.DAT"), binary);
}

TEST_F(SelfExtracting, BadCheckValueSkipsTheFile) {
    ASSERT_EQ(Sea({"A.TXT", "SUB\\B.DAT"}).exitCode, 0);
    Bytes joined = Get(kJoined);
    const testing::ParsedArchive parsed =
        testing::ParseArchive(joined, static_cast<uint32_t>(stub.size()));
    // Entry offsets count from the start of the archive, so the stub's length is added. XOR with a
    // value other than zero changes the byte whatever it held.
    joined[stub.size() + parsed.entries[0].offset + 17] ^= 0x55;
    testing::WriteHostFile(box.Host(kJoined), joined);
    const RunResult r = RunJoined(testing::Keys({"\r", "x"}));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\A.TXT")));
    // One failed entry must not end the run: the next one is still unpacked, and only the exit
    // code of 1 remembers the failure.
    EXPECT_EQ(Get("C:\\OUT\\SUB\\B.DAT"), binary);
    EXPECT_EQ(WorkLines(EndFrame(r))[1], "C:\\OUT\\A.TXT    " + Utf8("CRC-Fehler, Datei wird \x81"
                                                                     "bersprungen."));
}

// A script that answers the question and then ends its input: the closing key is the end of
// input, and the run ends with its own code (1 only when it skipped entries).
TEST_F(SelfExtracting, EndOfInputAtTheClosingKeyEndsWithTheRunsOwnCode) {
    ASSERT_EQ(Sea({"A.TXT", "SUB\\B.DAT"}).exitCode, 0);
    const RunResult whole = RunJoined(testing::Keys({"\r"}));
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(Get("C:\\OUT\\SUB\\B.DAT"), binary);
    // The same input with a spoiled entry has to give 1. Together with the 0 above this shows that
    // the code comes from the unpacking and is not a fixed value for ended input.
    Bytes joined = Get(kJoined);
    const testing::ParsedArchive parsed =
        testing::ParseArchive(joined, static_cast<uint32_t>(stub.size()));
    joined[stub.size() + parsed.entries[0].offset + 17] ^= 0x55;
    testing::WriteHostFile(box.Host(kJoined), joined);
    const RunResult skipped = RunJoined(testing::Keys({"\r"}));
    EXPECT_EQ(skipped.exitCode, 1) << skipped.err;
}

// Run from a script, standard output a pipe: no byte of a screen control sequence reaches it.
TEST_F(SelfExtracting, OutputThroughAPipeHoldsNoControlSequences) {
    ASSERT_EQ(Sea({"A.TXT", "SUB\\B.DAT"}, "", "NOTE.TXT").exitCode, 0);
    const RunResult r = RunJoined(testing::Keys({"\r", "x"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Shows that the run really unpacked, so the missing escape characters below do not come from
    // a run that did nothing.
    EXPECT_EQ(Get("C:\\OUT\\SUB\\B.DAT"), binary);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

TEST_F(SelfExtracting, AsksForThePasswordOfProtectedEntries) {
    ASSERT_EQ(Sea({"A.TXT"}, "Geheim").exitCode, 0);
    RunResult r = RunJoined(testing::Keys({"\r", "Geheim\r", "x"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The first frame is the question, the second the password prompt, which appears only when a
    // walk over the entries finds a protected one.
    ASSERT_GE(r.frames.size(), 2u);
    EXPECT_TRUE(r.frames[1].Contains(Utf8("Passwort f\x81r gesch\x81tzte Dateien:")));
    EXPECT_EQ(Get("C:\\OUT\\A.TXT"), text);
    fs::remove(box.Host("C:\\OUT\\A.TXT"));
    // A wrong password is not turned down at the prompt. It shows only when the unpacked data
    // fails its check, so the run ends like one with a damaged entry: exit code 1 and no file
    // left.
    r = RunJoined(testing::Keys({"\r", "falsch\r", "x"}));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_FALSE(r.frames.back().Contains("falsch"));  // the password is not echoed
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\A.TXT")));
    EXPECT_TRUE(EndFrame(r).Contains(Utf8("CRC-Fehler")));
}

TEST_F(SelfExtracting, EscStopsUnpackingAndErasesTheCurrentFile) {
    // The 50000 bytes of B.DAT come first so that Esc meets this file while it is being unpacked;
    // A.TXT must then never be started.
    ASSERT_EQ(Sea({"SUB\\B.DAT", "A.TXT"}).exitCode, 0);
    // The answer and the Esc are typed ahead: the line read takes the Enter without waiting.
    const RunResult r = RunJoined(testing::Keys({"", "x"}), {"C:\\OUT"}, "\r\x1b\x1b");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\SUB\\B.DAT")));
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\A.TXT")));
}

TEST_F(SelfExtracting, HostilePathsInTheAppendedArchiveStayInTheTarget) {
    const Bytes payload = testing::Repeat("owned", 10);
    // Three entries try to leave the target: through parent folders, through the root, and with a
    // name that is itself the parent folder. The fourth is harmless and must still arrive. The 4
    // and 40 are the header's totals, four entries of 10 bytes, so that the archive does not count
    // as damaged as well.
    const Bytes archive =
        testing::BuildArchive({testing::StoredEntry("EVIL", "TXT", "..\\..\\", payload),
                               testing::StoredEntry("EVIL", "TXT", "\\", payload),
                               testing::StoredEntry("..", "", "", payload),
                               testing::StoredEntry("GOOD", "TXT", "IN\\", payload)},
                              "", 4, 40);
    fs::create_directories(box.Host("C:\\SFX"));
    Bytes joined = stub;
    joined.insert(joined.end(), archive.begin(), archive.end());
    testing::WriteHostFile(box.Host(kJoined), joined);
    fs::permissions(box.Host(kJoined), fs::perms::owner_all, fs::perm_options::add);
    // Taken after the joined file is in place but before the run, so the difference holds just
    // what the run and its harness add.
    const std::vector<std::string> before = testing::HostTree(box.Root());
    const RunResult r = RunJoined(testing::Keys({"\r", "x"}));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Get("C:\\OUT\\IN\\GOOD.TXT"), payload);
    std::vector<std::string> after = testing::HostTree(box.Root());
    std::vector<std::string> added;
    // set_difference needs both lists in sorted order.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    EXPECT_EQ(added,
              (std::vector<std::string>{"drive_c/OUT/IN", "drive_c/OUT/IN/GOOD.TXT",
                                        "drive_c/SFX/zebos.cnf", "stderr.txt", "stdout.txt"}));
    const std::vector<std::string> lines = WorkLines(EndFrame(r));
    // The empty first line and one line for each of the four entries, refused ones included.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[1].find(Utf8("Unzul\x84ssiger Name oder Pfad")), std::string::npos) << lines[1];
}

TEST_F(SelfExtracting, DamagedEntryStopsAfterTheGoodOnes) {
    ASSERT_EQ(Sea({"A.TXT", "SUB\\B.DAT"}).exitCode, 0);
    Bytes joined = Get(kJoined);
    const testing::ParsedArchive parsed =
        testing::ParseArchive(joined, static_cast<uint32_t>(stub.size()));
    // Spoils the first byte of the second entry, so the walk over the entries stops there, after
    // A.TXT has been written.
    joined[stub.size() + parsed.entries[1].offset] = 0;
    testing::WriteHostFile(box.Host(kJoined), joined);
    // The extra Enter closes the damage message, which comes between the question and the closing
    // key.
    const RunResult r = RunJoined(testing::Keys({"\r", "\r", "x"}));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Get("C:\\OUT\\A.TXT"), text);
    ASSERT_GE(r.frames.size(), 2u);
    EXPECT_TRUE(r.frames[1].Contains(Utf8(" Archiv: SETUP.EXE ist zerst\x94rt")));
}

TEST_F(SelfExtracting, FileCutAtAnEntryBoundaryIsReportedDamaged) {
    // EMPTY is last on purpose: it adds no bytes, so the byte total still agrees after the cut and
    // only the file count, 2 found against 3 in the header, gives the damage away.
    ASSERT_EQ(Sea({"A.TXT", "SUB\\B.DAT", "EMPTY"}).exitCode, 0);
    const Bytes joined = Get(kJoined);
    const testing::ParsedArchive parsed =
        testing::ParseArchive(joined, static_cast<uint32_t>(stub.size()));
    ASSERT_EQ(parsed.header.fileCount, 3);
    ASSERT_EQ(parsed.entries.size(), 3u);
    // Keeps everything before the third entry. What remains is a row of intact entries, so the
    // walk itself meets no error.
    testing::WriteHostFile(
        box.Host(kJoined),
        Bytes(joined.begin(),
              joined.begin() + static_cast<ptrdiff_t>(stub.size() + parsed.entries[2].offset)));
    const RunResult r = RunJoined(testing::Keys({"\r", "\r", "x"}));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Get("C:\\OUT\\SUB\\B.DAT"), binary);
    ASSERT_GE(r.frames.size(), 2u);
    EXPECT_TRUE(r.frames[1].Contains(Utf8(" Archiv: SETUP.EXE ist zerst\x94rt")));
    // The whole file ends without the message.
    testing::WriteHostFile(box.Host(kJoined), joined);
    const RunResult whole = RunJoined(testing::Keys({"\r", "x"}));
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    for (const Frame& f : whole.frames) EXPECT_FALSE(f.Contains(Utf8("ist zerst\x94rt")));
}

TEST_F(SelfExtracting, SeaBreakErasesTheJoinedFile) {
    // The two Esc codes are waiting before the engine starts. Sea has already put the stub in
    // place, so the missing file shows that the engine removed it.
    const RunResult r = Sea({"SUB\\B.DAT"}, "", "", {}, "\x1b\x1b");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(testing::HostFileExists(box.Host(kJoined)));
}

TEST_F(SelfExtracting, SeaWithoutItsCommentFileKeepsOnlyTheStub) {
    const RunResult r = Sea({"A.TXT"}, "", "NOPE.TXT", testing::Keys({"\r"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.frames.empty());
    EXPECT_TRUE(r.frames[0].Contains("Datei NOPE.TXT nicht gefunden"));
    // Unlike after a break, the copied stub stays, and not even an archive header has been
    // appended.
    EXPECT_EQ(Get(kJoined), stub);
}

TEST(MeansYes, OnlyJOrAnEmptyLine) {
    EXPECT_TRUE(MeansYes(""));
    EXPECT_TRUE(MeansYes("J"));
    EXPECT_TRUE(MeansYes("ja"));
    EXPECT_FALSE(MeansYes("n"));
    // Blanks are not skipped, and Y does not count, since the question is a German one.
    EXPECT_FALSE(MeansYes(" j"));
    EXPECT_FALSE(MeansYes("Y"));
}

}  // namespace
}  // namespace zeb
