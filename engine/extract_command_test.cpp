// extract_command_test.cpp — "extract", "extractpath" and "test" run by the real engine.
#include "engine/extract_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "engine/testing/engine_testing.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using testing::Bytes;
using testing::Frame;
using testing::RawEntry;
using testing::RunResult;
using testing::Sandbox;
namespace fs = std::filesystem;

// Runs the extracting commands through the engine inside a sandbox and checks the files on disk,
// the screen and the exit code. Run writes the archive, builds a request whose list and totals fit
// it, and starts the engine with a feed of keys. The result holds a frame for each wait for a key
// and, after a normal end, one more for the final screen. A run with failed entries waits once
// after its summary, so a test that expects failures must supply that key or mean the input to end
// there.
std::vector<std::string> Offsets(const Bytes& archive) {
    std::vector<std::string> list;
    for (const auto& e : testing::ParseArchive(archive).entries)
        list.push_back(OffsetRecord(e.offset));
    return list;
}

// Engine texts are in code page 437 while frames hold UTF-8, so expected texts with umlauts, such
// as \x94 for ö, must be converted before they are compared.
std::string Utf8(std::string_view cp437) { return testing::Cp437(cp437); }

// The defaults describe a quiet run: no keys, no overwrite question, no password. feed answers the
// waits of the engine, while typedAhead serves keys that must be there when no question is open.
struct Options {
    testing::KeyFeed feed;
    std::string target = "C:\\OUT";
    bool ask = false;
    std::string password;
    std::string typedAhead;
    std::vector<std::string> list;  // empty: every entry
};

// GoogleTest builds the fixture anew for each test, so the program and an empty C:\OUT are set up
// before each one.
class ExtractCommand : public ::testing::Test {
  protected:
    ExtractCommand() : box("extract") {
        box.InstallProgram("RZEB.ovl");
        fs::create_directories(box.Host("C:\\OUT"));
    }

    // Writes the archive to C:\T.ZEB and runs the command on its entries.
    RunResult Run(std::string_view command, const Bytes& archive, const Options& o = {}) {
        testing::WriteHostFile(box.Host("C:\\T.ZEB"), archive);
        RequestHeader header = testing::MakeHeader(command, "C:\\T.ZEB", o.target);
        header.options.askBeforeOverwrite = o.ask;
        header.password = o.password;
        // An empty list stands for all entries of the archive, so a test with bad offsets has to
        // name its records itself.
        const std::vector<std::string> list = o.list.empty() ? Offsets(archive) : o.list;
        // The count follows the list, while the byte total below is taken from all entries in the
        // archive, even when the list names fewer.
        header.numbers.fileCount = static_cast<int32_t>(list.size());
        int32_t total = 0;
        for (const auto& e : testing::ParseArchive(archive).entries)
            total += static_cast<int32_t>(e.header.uncompressedSize);
        header.numbers.byteTotal = total;
        return testing::RunEngine(box, header, list, "C:\\", o.feed, o.typedAhead);
    }

    // A key for the wait after the summary of a run with failed entries.
    static Options AfterSummary() {
        // One key is enough, since the summary waits only once. In a run without problems it is
        // simply not asked for.
        Options o;
        o.feed = testing::Keys({"x"});
        return o;
    }

    Sandbox box;
    // The second argument of Repeat is a length in bytes, not a number of copies: this is 1000
    // bytes, the last copy being cut to "alph".
    const Bytes alpha = testing::Repeat("alpha ", 1000);
    const Bytes beta = testing::RandomBytes(40000, 7);  // two stored blocks
};

TEST_F(ExtractCommand, ExtractPathRecreatesStoredPathsWithTimesAndAttributes) {
    RawEntry a = testing::StoredEntry("ALPHA", "TXT", "", alpha);
    RawEntry b = testing::StoredEntry("BETA", "", "SUB\\DEEP\\", beta);
    // 0x21 is the DOS archive bit 0x20 together with the read-only bit 0x01. On the host the
    // latter must appear as a file without write permission.
    b.attributes = 0x21;  // read-only
    const RunResult r = Run("extractpath", testing::BuildArchive({a, b}, "Kommentar"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\ALPHA.TXT")), alpha);
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\SUB\\DEEP\\BETA")), beta);
    struct stat st {};
    ASSERT_EQ(::stat(box.Host("C:\\OUT\\SUB\\DEEP\\BETA").c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others, so none of the three may be left.
    EXPECT_EQ(st.st_mode & 0222, 0u);  // read-only
    ASSERT_EQ(::stat(box.Host("C:\\OUT\\ALPHA.TXT").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0200, 0u);
    // No time is set in this test, so the expected 2001-02-03 04:05:06 is the one StoredEntry
    // gives its entries. It is compared as local time, so the result does not depend on the time
    // zone of the host.
    struct tm local {};
    const time_t mtime = st.st_mtime;
    localtime_r(&mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2001);
    EXPECT_EQ(local.tm_mon + 1, 2);
    EXPECT_EQ(local.tm_mday, 3);
    EXPECT_EQ(local.tm_hour, 4);
    EXPECT_EQ(local.tm_min, 5);
    EXPECT_EQ(local.tm_sec, 6);
    // The comment stands between empty lines; each entry ends the line before it.
    EXPECT_EQ(r.WorkLines(),
              (std::vector<std::string>{"", "Kommentar", "", "C:\\OUT\\ALPHA.TXT   CRC OK",
                                        "C:\\OUT\\SUB\\DEEP\\BETA   CRC OK"}));
    const Frame& screen = r.Last();
    // The title moves left by half the length of the archive's name: T.ZEB has 5 characters,
    // integer division gives 2, and the title stands at column 32.
    EXPECT_EQ(screen.Find(2, " Entpacke von T.ZEB "), 34 - 5 / 2);
    EXPECT_EQ(screen.Text(20, 63, 70), "Datei:2 ");
    // 1000 and 40000 bytes make 41000; the spaces behind it show that no digits of an earlier
    // number are left.
    EXPECT_EQ(screen.Text(21, 63, 78),
              "Bytes:" + std::to_string(alpha.size() + beta.size()) + "     ");
    // All 41 cells of the bar are filled once the counted bytes reach the total of the request.
    EXPECT_EQ(screen.Text(21, 20, 60), testing::RepeatText("\u2588", 41));
    EXPECT_EQ(screen.Text(24, 1, 80), Utf8(" Esc Abbruch") + std::string(68, ' '));  // no method
}

TEST_F(ExtractCommand, ExtractIgnoresStoredPaths) {
    RawEntry a = testing::StoredEntry("ALPHA", "", "SUB\\", alpha);
    const RunResult r = Run("extract", testing::BuildArchive({a}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\ALPHA")), alpha);
    // The stored directory must not even be created, not just left empty.
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\SUB")));
    EXPECT_EQ(r.WorkLines(), (std::vector<std::string>{"", "C:\\OUT\\ALPHA   CRC OK"}));
}

TEST_F(ExtractCommand, TargetWithBackslashAndRootTarget) {
    RawEntry a = testing::StoredEntry("ALPHA", "TXT", "", alpha);
    Options o;
    // This target already ends in a backslash, so joining it with the name must not add a second
    // one, as the expected path shows.
    o.target = "C:\\";
    const RunResult r = Run("extract", testing::BuildArchive({a}), o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\ALPHA.TXT")), alpha);
    EXPECT_EQ(r.WorkLines(), (std::vector<std::string>{"", "C:\\ALPHA.TXT   CRC OK"}));
}

// A read-only archive is only read by these commands: it can still be tested and unpacked.
TEST_F(ExtractCommand, ReadOnlyArchiveIsTestedAndExtracted) {
    const RawEntry a = testing::StoredEntry("ALPHA", "TXT", "", alpha);
    const Bytes archive = testing::BuildArchive({a});
    for (const std::string_view command : {"test", "extract", "extractpath"}) {
        SCOPED_TRACE(std::string(command));
        // The file from the round before is removed first, then written again and made read-only.
        fs::remove(box.Host("C:\\T.ZEB"));
        testing::WriteHostFile(box.Host("C:\\T.ZEB"), archive);
        fs::permissions(box.Host("C:\\T.ZEB"), fs::perms::owner_read | fs::perms::group_read);
        // The request is built by hand here: Run writes the archive itself and leaves no moment to
        // take away the write permission before the engine starts.
        RequestHeader header = testing::MakeHeader(command, "C:\\T.ZEB", "C:\\OUT");
        header.numbers.fileCount = 1;
        header.numbers.byteTotal = static_cast<int32_t>(alpha.size());
        const RunResult r = testing::RunEngine(box, header, Offsets(archive), "C:\\", {}, "");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Only the end of the line is compared, because a check shows the bare name where the
        // extracting commands show the whole path.
        EXPECT_EQ(r.WorkLines().back().substr(r.WorkLines().back().size() - 6), "CRC OK");
        EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\T.ZEB")), archive);
        // Gives the write permission back, so that the file does not stay read-only beyond this
        // round.
        fs::permissions(box.Host("C:\\T.ZEB"), fs::perms::owner_all);
    }
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\ALPHA.TXT")), alpha);
}

TEST_F(ExtractCommand, TestChecksWithoutWriting) {
    RawEntry a = testing::StoredEntry("ALPHA", "TXT", "", alpha);
    RawEntry bad = testing::StoredEntry("BAD", "DAT", "SUB\\", beta);
    // One flipped bit in the stored check value is enough; the data itself stays whole, so only
    // the comparison can fail.
    bad.checkValue[0] ^= 1;
    Options o;
    o.feed = testing::Keys({"x"});  // the key after the summary
    const RunResult r = Run("test", testing::BuildArchive({a, bad}), o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Covers the directory SUB of the second entry as well: a check creates no directories either.
    EXPECT_TRUE(fs::is_empty(box.Host("C:\\OUT")));
    // The second line shows BAD.DAT without its stored path SUB\.
    EXPECT_EQ(r.WorkLines(),
              (std::vector<std::string>{"", "ALPHA.TXT   CRC OK", "BAD.DAT   Bad CRC!", "",
                                        "1 von 2 Dateien fehlerhaft!"}));
    EXPECT_EQ(r.Last().Find(2, " Testing Integrity of T.ZEB "), 30 - 5 / 2);
}

TEST_F(ExtractCommand, BadCheckValueErasesTheOutput) {
    // The bad entry comes first, so the good one behind it also proves that a failed check does
    // not end the command.
    RawEntry bad = testing::StoredEntry("BAD", "DAT", "", beta);
    bad.checkValue[3] ^= 0x80;
    RawEntry good = testing::StoredEntry("GOOD", "DAT", "", alpha);
    const RunResult r = Run("extract", testing::BuildArchive({bad, good}), AfterSummary());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\BAD.DAT")));
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\GOOD.DAT")), alpha);
    EXPECT_EQ(r.WorkLines(),
              (std::vector<std::string>{
                  "", "C:\\OUT\\BAD.DAT   Bad CRC! Datei wird nicht entpackt.",
                  "C:\\OUT\\GOOD.DAT   CRC OK", "", "1 von 2 Dateien nicht entpackt!"}));
}

TEST_F(ExtractCommand, DamagedDataFailsItsCheck) {
    RawEntry cut = testing::StoredEntry("CUT", "DAT", "", beta);
    // 100 of 40000 bytes remain. The next entry can still be found, so the loss stays within this
    // one and is reported as a failed check, not as a damaged archive.
    cut.data.resize(100);  // the rest of the blocks is missing
    RawEntry good = testing::StoredEntry("GOOD", "DAT", "", alpha);
    const RunResult r = Run("extract", testing::BuildArchive({cut, good}), AfterSummary());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\CUT.DAT")));
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\GOOD.DAT")), alpha);
}

TEST_F(ExtractCommand, PasswordKeyJudgesProtectedEntriesOnly) {
    const std::string password = "Geheim";
    RawEntry locked = testing::StoredEntry("LOCKED", "TXT", "", alpha);
    locked.flags = EntryFlags::kPassword;
    // The check value is stored combined by XOR with the key folded from the password. Only the
    // same key turns it back into the value of the data; with another one the comparison fails
    // although the data is intact.
    locked.checkValue = XorKey(locked.checkValue, FoldPasswordKey(password));
    RawEntry open = testing::StoredEntry("OPEN", "TXT", "", beta);
    const Bytes archive = testing::BuildArchive({locked, open});
    // The third case differs from the password only in its first letter, so upper and lower case
    // must matter. The unprotected entry has to come out in all three.
    const struct {
        std::string password;
        bool lockedGood;
    } cases[] = {{password, true}, {"", false}, {"geheim", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        // Files of an earlier case would otherwise make LOCKED.TXT seem to exist where it must be
        // missing.
        fs::remove_all(box.Host("C:\\OUT"));
        fs::create_directories(box.Host("C:\\OUT"));
        Options o = AfterSummary();
        o.password = c.password;
        const RunResult r = Run("extract", archive, o);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(testing::HostFileExists(box.Host("C:\\OUT\\LOCKED.TXT")), c.lockedGood);
        EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\OPEN.TXT")), beta);
        EXPECT_EQ(r.WorkLines()[1],
                  c.lockedGood ? "C:\\OUT\\LOCKED.TXT   CRC OK"
                               : "C:\\OUT\\LOCKED.TXT   Bad CRC! Datei wird nicht entpackt.");
    }
}

// A run where entries went wrong ends with a line of how many and waits for a key; a clean
// run ends at once.
TEST_F(ExtractCommand, ProblemsEndWithASummaryAndAWaitForAKey) {
    RawEntry good = testing::StoredEntry("GOOD", "TXT", "", alpha);
    RawEntry bad = testing::StoredEntry("BAD", "DAT", "", beta);
    bad.checkValue[1] ^= 4;
    RawEntry evil = testing::StoredEntry("EVIL", "TXT", "..\\", alpha);
    // Offset 12 is the first entry, right behind the header of an archive without a comment. In
    // the case with a list of its own, the first record succeeds and the walk stops at the second,
    // which leaves 2 of 3.
    const struct {
        std::string command;
        std::vector<RawEntry> entries;
        std::vector<std::string> list;  // empty: every entry
        std::string summary;            // empty: no wait
    } cases[] = {
        {"test", {good, bad}, {}, "1 von 2 Dateien fehlerhaft!"},
        {"extract", {bad, good, bad}, {}, "2 von 3 Dateien nicht entpackt!"},
        {"extractpath", {evil, good}, {}, "1 von 2 Dateien nicht entpackt!"},
        // Damage ends the command: the entry there and the one after it are not reached.
        {"test",
         {good},
         {OffsetRecord(12), "      999", OffsetRecord(12)},
         "2 von 3 Dateien fehlerhaft!"},
        {"test", {good, good}, {}, ""},
        {"extract", {good}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.summary);
        fs::remove_all(box.Host("C:\\OUT"));
        fs::create_directories(box.Host("C:\\OUT"));
        Options o;
        o.list = c.list;
        // Answers with Enter until the summary's prompt appears on the status line; there the
        // missing value ends the input.
        o.feed = [](const Frame& f, int) -> std::optional<std::string> {
            if (f.Row(25).find("Beliebige Taste") != std::string::npos) return std::nullopt;
            return "\r";  // the damage message window
        };
        // Input ends at the summary's wait, which then ends the run: it does wait.
        const RunResult ended = Run(c.command, testing::BuildArchive(c.entries), o);
        if (c.summary.empty()) {
            EXPECT_EQ(ended.exitCode, 0) << ended.err;
            // The only frame is the final screen, so the engine never stopped for a key.
            EXPECT_EQ(ended.frames.size(), 1u);  // no wait at all
            continue;
        }
        // Running out of input at the prompt gives exit code 1, which tells a real wait from a
        // normal end.
        EXPECT_EQ(ended.exitCode, 1);
        const Frame& waiting = ended.frames.back();
        EXPECT_EQ(waiting.Text(25, 1, 27), Utf8(kAnyKeyToContinue));
        EXPECT_TRUE(waiting.Contains(c.summary)) << testing::Join(ended.WorkLines());
        // A key ends it normally.
        fs::remove_all(box.Host("C:\\OUT"));
        fs::create_directories(box.Host("C:\\OUT"));
        // Now Enter answers the summary's wait too, so the same case has to finish with exit code
        // 0 and the same summary.
        o.feed = [](const Frame&, int) -> std::optional<std::string> { return "\r"; };
        const RunResult r = Run(c.command, testing::BuildArchive(c.entries), o);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.Last().Contains(c.summary)) << testing::Join(r.WorkLines());
    }
}

TEST_F(ExtractCommand, PassedOverEntriesAreNotWritten) {
    RawEntry gone = testing::StoredEntry("GONE", "TXT", "", alpha);
    // This value makes the engine pass the entry over. It is neither written nor counted as a
    // problem, so no summary follows and no key is supplied.
    gone.reserved = 0x80;
    RawEntry kept = testing::StoredEntry("KEPT", "TXT", "", beta);
    const RunResult r = Run("extract", testing::BuildArchive({gone, kept}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\GONE.TXT")));
    EXPECT_EQ(r.WorkLines(), (std::vector<std::string>{"", "C:\\OUT\\KEPT.TXT   CRC OK"}));
}

TEST_F(ExtractCommand, EmptyEntryGivesAnEmptyFile) {
    const RunResult r =
        Run("extract", testing::BuildArchive({testing::StoredEntry("EMPTY", "", "", {})}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // An entry without data must still create its file, and the check of no bytes must succeed.
    ASSERT_TRUE(testing::HostFileExists(box.Host("C:\\OUT\\EMPTY")));
    EXPECT_TRUE(testing::ReadHostFile(box.Host("C:\\OUT\\EMPTY")).empty());
    EXPECT_EQ(r.WorkLines()[1], "C:\\OUT\\EMPTY   CRC OK");
}

// ---- Damaged lists and archives ------------------------------------------------------------

TEST_F(ExtractCommand, OffsetThatIsNoEntryReportsTheArchiveDamaged) {
    const Bytes archive = testing::BuildArchive({testing::StoredEntry("A", "", "", alpha)});
    // The records are a text that is no number, the archive's own header at 0, a place inside the
    // archive where no entry starts, a negative number and one far past the end.
    for (const std::string record : {"abc", "        0", "      999", "    -5", "999999999"}) {
        SCOPED_TRACE(record);
        Options o;
        o.list = {record};
        // The entry that could not be reached counts as a problem, so a summary with a second wait
        // follows the message.
        o.feed = testing::Keys({"\r", "x"});  // the message window, then the summary
        const RunResult r = Run("extract", archive, o);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ASSERT_GE(r.frames.size(), 1u);
        EXPECT_EQ(r.frames[0].Text(10, 1, 80).find(Utf8(" Archiv T.ZEB ist zerst\x94rt")) !=
                      std::string::npos,
                  true)
            << r.frames[0].Row(10);
        EXPECT_TRUE(fs::is_empty(box.Host("C:\\OUT")));
    }
}

TEST_F(ExtractCommand, EntryReachingPastTheEndIsDamagedNotRead) {
    Bytes archive = testing::BuildArchive({testing::StoredEntry("A", "", "", alpha)});
    // The entry's header stays whole, but its data now runs 10 bytes past the end of the file.
    // That must be noticed before an output file is created.
    archive.resize(archive.size() - 10);
    Options o;
    o.feed = testing::Keys({"\r", "x"});
    // The offset is given directly, so the test does not depend on what parsing the shortened
    // archive yields.
    o.list = {OffsetRecord(12)};
    const RunResult r = Run("extract", archive, o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.frames[0].Contains(Utf8(" Archiv T.ZEB ist zerst\x94rt")));
    EXPECT_TRUE(fs::is_empty(box.Host("C:\\OUT")));
}

// ---- Safe extraction -------------------------------------------------------------------------

TEST_F(ExtractCommand, HostileNamesAndPathsNeverLeaveTheTarget) {
    const Bytes payload = testing::Repeat("owned", 100);
    // Eleven entries try parent steps, a rooted path, a drive, forward slashes, names made of
    // dots, a separator in the name, wildcards and line breaks. The twelfth is harmless and comes
    // last, so it is written only if the refusals do not end the command.
    const std::vector<RawEntry> entries = {
        testing::StoredEntry("EVIL1", "TXT", "..\\", payload),
        testing::StoredEntry("EVIL2", "TXT", "..\\..\\..\\", payload),
        testing::StoredEntry("EVIL3", "TXT", "SUB\\..\\..\\", payload),
        testing::StoredEntry("EVIL4", "TXT", "\\", payload),
        testing::StoredEntry("EVIL5", "TXT", "C:\\", payload),
        testing::StoredEntry("EVIL6", "TXT", "SUB/../../", payload),
        testing::StoredEntry("..", "", "", payload),
        testing::StoredEntry(".", "", "", payload),
        testing::StoredEntry("A/B", "", "", payload),
        testing::StoredEntry("*", "*", "", payload),
        testing::StoredEntry("NL\r\n", "", "", payload),
        testing::StoredEntry("GOOD", "TXT", "SUB\\", alpha),
    };
    const std::string outside = box.Host("C:\\");
    // Taken from the root of the sandbox and not just from C:\OUT, so that a file written anywhere
    // in it would be noticed.
    const std::vector<std::string> before = testing::HostTree(box.Root());
    const RunResult r = Run("extractpath", testing::BuildArchive(entries), AfterSummary());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\SUB\\GOOD.TXT")), alpha);
    // What may be new is the one good file with its directory and whatever the run itself leaves
    // behind: the archive, the request, the configuration and the two output logs.
    std::vector<std::string> expected = before;
    for (const std::string name :
         {"drive_c/OUT/SUB", "drive_c/OUT/SUB/GOOD.TXT", "drive_c/T.ZEB", "drive_e/rqstfZEB.&&&",
          "drive_p/zebos.cnf", "stderr.txt", "stdout.txt"}) {
        // Some of these names may exist before the run; adding them twice would spoil the
        // comparison.
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing::HostTree(box.Root()), expected);
    std::vector<std::string> lines = r.WorkLines();
    // 12 entries with the empty line above them, the empty line below and the summary make 15. The
    // name with line breaks must therefore take up one line only.
    ASSERT_EQ(lines.size(), 3 + entries.size()) << testing::Join(lines) << r.Last().Row(25);
    EXPECT_EQ(lines.back(), "11 von 12 Dateien nicht entpackt!");
    // Drops the empty line and the summary. Of the 13 lines left, 1 to 11 are the refused entries
    // and 12 is the good one.
    lines.resize(lines.size() - 2);
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(Utf8(kRefusedEntry)), std::string::npos) << lines[i];
    }
    EXPECT_EQ(lines[1], "C:\\OUT\\..\\EVIL1.TXT" + Utf8(kRefusedEntry));
    EXPECT_EQ(lines.back(), "C:\\OUT\\SUB\\GOOD.TXT   CRC OK");
    // Refused entries count as handled, so the counter reaches 12.
    EXPECT_EQ(r.Last().Text(20, 63, 71), "Datei:" + std::to_string(entries.size()) + " ");
}

TEST_F(ExtractCommand, WildcardNameIsTestedLiterally) {
    // Taken as a pattern, A?.TXT would match this file.
    testing::WriteHostFile(box.Host("C:\\OUT\\AB.TXT"), std::string("keep"));
    Options o = AfterSummary();
    // With the question switched on, a match by pattern would show up as one more wait.
    o.ask = true;
    const RunResult r =
        Run("extract", testing::BuildArchive({testing::StoredEntry("A?", "TXT", "", alpha)}), o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Repeat gives 4 bytes here, which is the text "keep" once.
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\AB.TXT")), testing::Repeat("keep", 4));
    ASSERT_EQ(r.frames.size(), 2u);  // no question was asked: the only wait is the summary's
    EXPECT_EQ(r.frames[0].Text(25, 1, 27), Utf8(kAnyKeyToContinue));
}

TEST_F(ExtractCommand, SymbolicLinkOnTheWayIsNotFollowed) {
    const std::string outside = os::testing::TempDir("extract_outside");
    // The stored directory SUB already exists as a link that leads out of the target. The entry
    // below it must be refused, while the next one, without a path, is still written.
    fs::create_directory_symlink(outside, box.Host("C:\\OUT\\SUB"));
    const RunResult r = Run("extractpath",
                            testing::BuildArchive({testing::StoredEntry("A", "TXT", "SUB\\", alpha),
                                                   testing::StoredEntry("B", "TXT", "", beta)}),
                            AfterSummary());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\B.TXT")), beta);
    EXPECT_EQ(r.WorkLines()[1], "C:\\OUT\\SUB\\A.TXT" + Utf8(kRefusedEntry));
}

TEST_F(ExtractCommand, SymbolicLinkAtTheNameIsNotWrittenThrough) {
    const std::string outside = os::testing::TempDir("extract_outside_file") + "/victim";
    testing::WriteHostFile(outside, std::string("victim"));
    // Here the link stands at the file name itself. Writing through it would change the file
    // outside, so that file's content is what counts.
    fs::create_symlink(outside, box.Host("C:\\OUT\\A.TXT"));
    Options o;
    // The test leaves open how the entry ends; the two keys serve whatever waits come up.
    o.feed = testing::Keys({"\r", "\r"});
    Run("extract", testing::BuildArchive({testing::StoredEntry("A", "TXT", "", alpha)}), o);
    EXPECT_EQ(testing::ReadHostFile(outside), testing::Repeat("victim", 6));
}

TEST_F(ExtractCommand, PathThatWouldBeCutIsRefused) {
    Options o;
    // Together with the three stored directories and NAMENAME.EXT the path would have 82
    // characters. Cutting it would name a different file, so the entry is refused, and not even
    // the first stored directory may appear in the target.
    o.target = "C:\\OUT\\" + std::string(8, 'T') + "\\" + std::string(8, 'U') + "\\" +
               std::string(8, 'V') + "\\" + std::string(8, 'W');  // 42 characters
    fs::create_directories(box.Host(o.target));
    o.feed = testing::Keys({"x"});
    const RunResult r = Run("extractpath",
                            testing::BuildArchive({testing::StoredEntry(
                                "NAMENAME", "EXT", "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\", alpha)}),
                            o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(box.Host(o.target)));
}

// ---- The overwrite question ----------------------------------------------------------------

class OverwriteQuestion : public ExtractCommand {
  protected:
    OverwriteQuestion() {
        // The old file is 20000 bytes long and the new one only 1000, so a replacement that did
        // not shorten the file would leave a tail and fail the comparison.
        testing::WriteHostFile(box.Host("C:\\OUT\\ALPHA.TXT"), testing::Repeat("old!", 20000));
        fs::permissions(box.Host("C:\\OUT\\ALPHA.TXT"), fs::perms::owner_write,
                        fs::perm_options::remove);  // read-only
        testing::WriteHostFile(box.Host("C:\\OUT\\BETA.TXT"), std::string("old beta"));
    }
    // ALPHA and BETA meet an existing file, GAMMA does not, so only the first two lead to a
    // question.
    Bytes Archive() const {
        return testing::BuildArchive({testing::StoredEntry("ALPHA", "TXT", "", alpha),
                                      testing::StoredEntry("BETA", "TXT", "", beta),
                                      testing::StoredEntry("GAMMA", "TXT", "", alpha)});
    }
    Options Asking(std::vector<std::string> keys) {
        Options o;
        o.ask = true;
        o.feed = testing::Keys(std::move(keys));
        return o;
    }
};

TEST_F(OverwriteQuestion, AsksOnTheStatusLineAndAcceptsJOrEnter) {
    for (const std::string yes : {"J", "j", "\r"}) {
        SCOPED_TRACE(yes);
        // Restores the old content, because the round before replaced it.
        testing::WriteHostFile(box.Host("C:\\OUT\\ALPHA.TXT"), testing::Repeat("old!", 20000));
        // x is no answer and must be ignored, the next key accepts ALPHA, N skips BETA, and the
        // last key is for the summary.
        const RunResult r = Run("extract", Archive(), Asking({"x", yes, "N", "x"}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Two waits for ALPHA (x ignored), one for BETA, the summary's wait (BETA was
        // skipped), the end.
        ASSERT_EQ(r.frames.size(), 5u);
        EXPECT_EQ(r.frames[0].Text(25, 1, 46), Utf8("Datei ALPHA.TXT existiert. \x9A"
                                                    "berschreiben J/N ?"));
        EXPECT_EQ(r.frames[2].Text(25, 1, 26), "Datei BETA.TXT existiert. ");
        EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\ALPHA.TXT")), alpha);  // fully replaced
        EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\BETA.TXT")),
                  testing::Repeat("old beta", 8));
        EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\GAMMA.TXT")), alpha);
        // The outcome follows the path on the same line, so the question on the status line must
        // have put the cursor back.
        EXPECT_EQ(r.WorkLines(),
                  (std::vector<std::string>{
                      "", "C:\\OUT\\ALPHA.TXT   CRC OK", "C:\\OUT\\BETA.TXT   Skiped",
                      "C:\\OUT\\GAMMA.TXT   CRC OK", "", "1 von 3 Dateien nicht entpackt!"}));
        // The question's line was cleared; the summary's key prompt stands there alone.
        EXPECT_EQ(r.frames[3].Text(25, 1, 27), Utf8(kAnyKeyToContinue));
        // The question was longer than the prompt that now stands there, so its rest in these
        // columns must be gone.
        EXPECT_EQ(r.frames[3].Text(25, 28, 64), std::string(37, ' '));
        // If the file stayed, the next round would ask about GAMMA as well and its keys would no
        // longer fit.
        fs::remove(box.Host("C:\\OUT\\GAMMA.TXT"));
    }
}

TEST_F(OverwriteQuestion, SkippingEverythingLeavesTheDiskAndFillsTheBar) {
    // Now the third file exists too, so each of the three entries asks its question.
    testing::WriteHostFile(box.Host("C:\\OUT\\GAMMA.TXT"), std::string("old gamma"));
    const std::vector<std::string> before = testing::HostTree(box.Host("C:\\OUT"));
    const RunResult r = Run("extract", Archive(), Asking({"n", "N", "n", "x"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::HostTree(box.Host("C:\\OUT")), before);
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\BETA.TXT")), testing::Repeat("old beta", 8));
    // Skipped entries count with their full size, so the bar is full and the bytes read 42000
    // although nothing was unpacked.
    EXPECT_EQ(r.Last().Text(21, 20, 60), testing::RepeatText("\u2588", 41));
    EXPECT_EQ(r.Last().Text(21, 63, 78),
              "Bytes:" + std::to_string(2 * alpha.size() + beta.size()) + "     ");
}

TEST_F(OverwriteQuestion, EscEndsTheCommandAtOnce) {
    // J replaces ALPHA and Esc answers the question for BETA. Breaking off adds no problem to the
    // tally, so no summary waits for a key.
    const RunResult r = Run("extract", Archive(), Asking({"J", "\x1b\x1b"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\ALPHA.TXT")), alpha);
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\BETA.TXT")), testing::Repeat("old beta", 8));
    EXPECT_FALSE(testing::HostFileExists(box.Host("C:\\OUT\\GAMMA.TXT")));
}

TEST_F(OverwriteQuestion, WithoutTheQuestionEvenReadOnlyFilesAreReplaced) {
    // ALPHA.TXT was made read-only by the fixture; without the question this must not stop the
    // replacement.
    const RunResult r = Run("extract", Archive());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\ALPHA.TXT")), alpha);
    EXPECT_EQ(testing::ReadHostFile(box.Host("C:\\OUT\\BETA.TXT")), beta);
}

TEST_F(ExtractCommand, EscDuringUnpackingErasesThePartlyWrittenFile) {
    Options o;
    // The keys are there before any question, so they take effect while BETA is being unpacked.
    // Its unfinished file has to go, and ALPHA must not be started.
    o.typedAhead = "\x1b\x1b";
    const RunResult r = Run("extract",
                            testing::BuildArchive({testing::StoredEntry("BETA", "", "", beta),
                                                   testing::StoredEntry("ALPHA", "", "", alpha)}),
                            o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(box.Host("C:\\OUT")));
}

TEST_F(ExtractCommand, FullTargetDiskErasesThePartlyWrittenFile) {
    // The 1000 bytes of ALPHA fit on this drive, the 40000 of BETA do not, so the disk fills in
    // the middle of the second entry.
    box.MapDrive('A', 30000);
    Options o;
    o.target = "A:\\";
    o.feed = testing::Keys({"\r"});
    const RunResult r = Run("extract",
                            testing::BuildArchive({testing::StoredEntry("ALPHA", "", "", alpha),
                                                   testing::StoredEntry("BETA", "", "", beta)}),
                            o);
    // A full disk ends the whole program with exit code 1 after its message, which is why one key
    // is enough and no summary is expected.
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_FALSE(r.frames.empty());
    EXPECT_TRUE(r.frames[0].Contains("Diskette voll"));
    EXPECT_EQ(testing::ReadHostFile(box.Host("A:\\ALPHA")), alpha);  // finished before
    EXPECT_FALSE(testing::HostFileExists(box.Host("A:\\BETA")));
}

}  // namespace
}  // namespace zeb
