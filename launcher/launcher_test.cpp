// launcher_test.cpp — work-drive choice, record words, and the run loop with stand-in children.
#include "launcher/launcher.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/testing/child_process.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

using testing::ChildResult;
using testing::HostFileExists;
using testing::ReadHostText;
using testing::WriteHostText;

// Checks the launcher at two levels. The drive choice, request words, command tail and failure
// count are called directly with tables of cases. The run loop is tested by starting the built
// launcher as a child process, with shell scripts in place of the shell and the engine. Those
// scripts log each start with its number and arguments and write the request that steers the next
// step; a test then compares the log, the output, the exit code and the files left behind. The
// table below is shared state: a test fills it before the call that reads it through FakeFree.
std::map<int, int32_t> freeTable;
// A plain function reading a global, because ChooseWorkDrive takes a function pointer and a lambda
// with captures does not convert to one. A drive outside the table reports -1, as an unmapped one
// does.
int32_t FakeFree(int drive) {
    const auto it = freeTable.find(drive);
    return it == freeTable.end() ? -1 : it->second;
}

// The start drive is the first best, and C:, D: and E: must beat it strictly. With start 4 and
// 50000 on both 3 and 4, drive 3 is not larger and drive 4 only meets its own value, so 4 stays.
// With nothing mapped, -1 does not beat -1 and the start drive comes back with -1.
TEST(ChooseWorkDrive, MostFreeSpaceWinsTiesKeepTheEarlierDrive) {
    const struct {
        const char* what;
        int start;
        std::map<int, int32_t> free;
        int drive;
        int32_t freeBytes;
    } cases[] = {
        {"only A: exists", 1, {{1, 30000}}, 1, 30000},
        {"C: and D: equal: C:", 3, {{3, 50000}, {4, 50000}}, 3, 50000},
        {"start drive equal to C:: start drive", 4, {{3, 50000}, {4, 50000}}, 4, 50000},
        {"E: strictly more", 3, {{3, 50000}, {4, 10}, {5, 50001}}, 5, 50001},
        {"start drive missing, C: present", 1, {{3, 100}}, 3, 100},
        {"nothing mapped", 2, {}, 2, -1},
        {"full disk keeps the start drive", 1, {{1, 0}, {3, 0}}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freeTable = c.free;
        const WorkDriveChoice choice = ChooseWorkDrive(c.start, FakeFree);
        EXPECT_EQ(choice.drive, c.drive);
        EXPECT_EQ(choice.freeBytes, c.freeBytes);
    }
}

// The words are matched as prefixes: "resetting" begins with "reset", while "rese" is too short to
// match. Whatever matches neither word, the empty record included, goes to the engine.
TEST(NextStep, FirstCharactersDecideCaseSensitively) {
    const struct {
        std::string_view record;
        NextStep step;
    } cases[] = {
        {"reset", NextStep::Reset},   {"resetting", NextStep::Reset}, {"quit", NextStep::Quit},
        {"quit now", NextStep::Quit}, {"Quit", NextStep::Engine},     {"RESET", NextStep::Engine},
        {"rese", NextStep::Engine},   {"qui", NextStep::Engine},      {"", NextStep::Engine},
        {"add", NextStep::Engine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(NextStepOf(c.record), c.step);
    }
}

// The start directory carries no closing backslash here, while the other two directories do.
// Single blanks separate the parts, so a child sees four arguments, and the RunLoop logs show them
// again.
TEST(CommandTail, FourParametersWithTheLaunchWord) {
    EXPECT_EQ(CommandTail("C:\\WORK", "C:\\", "C:\\TOOLS\\"), "C:\\WORK C:\\ C:\\TOOLS\\ zebr");
}

// The run loop, with the built launcher in a program directory of stand-in shell scripts.
// Drives: C: = c/ (start directory C:\WORK, work directory C:\), P: = prog/ (programs in
// P:\BIN\).
class RunLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = os::testing::TempDir("runloop");
        std::filesystem::create_directories(root_ + "/c/WORK");
        std::filesystem::create_directories(bin());
        testing::CopyProgram(std::string(ZEB_PROGRAM_DIR) + "/zeb", bin() + "/zeb");
        WriteConfig("");
        counter_ = root_ + "/counter";
        log_ = root_ + "/log";
    }
    std::string bin() const { return root_ + "/prog/BIN"; }
    // The request lies in the work directory C:\, which is c/ itself, not in c/WORK where the
    // launcher is started.
    std::string request() const { return root_ + "/c/rqstfZEB.&&&"; }
    // Replaces the whole file, so extra lines of an earlier call do not last. Drive P: must cover
    // the program directory, or the launcher ends before it looks for its children.
    void WriteConfig(const std::string& extra) {
        WriteHostText(bin() + "/zebos.cnf", "drive C: " + root_ + "/c\n" + "drive D: none\n" +
                                                "drive P: " + root_ + "/prog\n" + extra);
    }
    // A request file holding one record (printf escapes for the shell).
    static std::string RecordCommand(const std::string& word, const std::string& path) {
        // Builds a record of 80 bytes: a length byte, the word, then zero bytes. "quit" gives
        // \004, 4 letters and 75 zeros; "quitting" gives \010, 8 letters and 71 zeros. The length
        // takes three octal digits so that printf cannot read a following digit as part of the
        // escape. The word serves as a printf format inside single quotes, so it must hold no
        // percent sign, backslash or quote, and at most 79 characters.
        std::string text = "printf '\\" + std::to_string(word.size() / 64) +
                           std::to_string(word.size() / 8 % 8) + std::to_string(word.size() % 8) +
                           word + "' > '" + path + "'; head -c " +
                           std::to_string(79 - word.size()) + " /dev/zero >> '" + path + "'\n";
        return text;
    }
    // A stand-in whose n-th start (from 1) runs the n-th script piece; later starts the last.
    void Script(const std::string& name, const std::string& tag,
                const std::vector<std::string>& turns) {
        std::string text = "#!/bin/sh\n";
        // Each start is a new process, so the count lives in a file, one for each tag. A file that
        // is not there yet counts as 0, which makes the first start number 1. The count goes on
        // over several runs within one test.
        text += "n=$(cat '" + counter_ + tag + "' 2>/dev/null || echo 0); n=$((n+1)); echo $n > '" +
                counter_ + tag + "'\n";
        // Logged before the turn runs, so a turn that fails or is interrupted still leaves its
        // start in the log.
        text += "echo \"" + tag + " $n $*\" >> '" + log_ + "'\n";
        text += "case $n in\n";
        for (size_t i = 0; i < turns.size(); ++i) {
            // The last turn gets the pattern * and so also takes all later starts. Three turns
            // become the arms 1, 2 and *; a single turn becomes just *.
            const bool last = i + 1 == turns.size();
            text += (last ? std::string("*") : std::to_string(i + 1)) + ") " + turns[i] + " ;;\n";
        }
        text += "esac\n";
        WriteHostText(bin() + "/" + name, text, 0755);
    }
    // The request is written before the exit, so even a turn with a non-zero code leaves a request
    // behind.
    std::string Writes(const std::string& word, int code = 0) {
        return RecordCommand(word, request()) + "exit " + std::to_string(code);
    }
    ChildResult Run(const std::string& input = {}) {
        return testing::RunChild(bin() + "/zeb", {}, root_ + "/c/WORK", input);
    }
    std::string Log() const { return ReadHostText(log_); }

    std::string root_, counter_, log_;
};

TEST_F(RunLoop, QuitEndsTheRunErasesTheRequestAndPrintsTheBanner) {
    Script("MZEB.ovl", "shell", {Writes("quit")});
    Script("RZEB.ovl", "engine", {"exit 0"});
    const ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Log(), "shell 1 C:\\WORK C:\\ P:\\BIN\\ zebr\n");
    EXPECT_FALSE(HostFileExists(request()));
    EXPECT_NE(r.out.find("ZEB beendet."), std::string::npos) << r.out;
}

// "reset now" goes straight back to the shell. "add" and the capitalised "Quit" each start the
// engine, after which the shell comes again. "quitting" ends the run because it begins with
// "quit".
TEST_F(RunLoop, ResetRestartsTheShellAndOtherWordsRunTheEngine) {
    Script("MZEB.ovl", "shell",
           {Writes("reset now"), Writes("add"), Writes("Quit"), Writes("quitting")});
    Script("RZEB.ovl", "engine", {"exit 0"});
    const ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Log(),
              "shell 1 C:\\WORK C:\\ P:\\BIN\\ zebr\n"
              "shell 2 C:\\WORK C:\\ P:\\BIN\\ zebr\n"
              "engine 1 C:\\WORK C:\\ P:\\BIN\\ zebr\n"
              "shell 3 C:\\WORK C:\\ P:\\BIN\\ zebr\n"
              "engine 2 C:\\WORK C:\\ P:\\BIN\\ zebr\n"
              "shell 4 C:\\WORK C:\\ P:\\BIN\\ zebr\n");
}

// The launcher leaves through the same path as for "quit", so it returns 0 although the engine
// returned 1. The second shell turn is there to show up in the log if the loop went on.
TEST_F(RunLoop, EngineFailureEndsTheRun) {
    Script("MZEB.ovl", "shell", {Writes("add"), Writes("quit")});
    Script("RZEB.ovl", "engine", {"exit 1"});
    const ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Log(),
              "shell 1 C:\\WORK C:\\ P:\\BIN\\ zebr\nengine 1 C:\\WORK C:\\ P:\\BIN\\ zebr\n");
    EXPECT_FALSE(HostFileExists(request()));
    EXPECT_NE(r.out.find("ZEB beendet."), std::string::npos);
}

// Two failures in a row stay below the limit of five, so the loop starts the shell again without
// looking at the request. An engine line in the log would mean that "add" had been read.
TEST_F(RunLoop, FailingShellIsRestartedWithoutReadingTheRequest) {
    // The failing starts leave a request that would start the engine.
    Script("MZEB.ovl", "shell", {Writes("add", 1), Writes("add", 3), Writes("quit")});
    Script("RZEB.ovl", "engine", {"exit 0"});
    const ChildResult r = Run("unread keys");  // input that has not ended
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Log(),
              "shell 1 C:\\WORK C:\\ P:\\BIN\\ zebr\n"
              "shell 2 C:\\WORK C:\\ P:\\BIN\\ zebr\n"
              "shell 3 C:\\WORK C:\\ P:\\BIN\\ zebr\n");
}

// The window is measured from the oldest of the last five failures. In "the last five count" the
// fifth call compares 10001 with 0, which is over 10000, and the run goes on. The sixth overwrites
// the 0 in the ring, so 10002 is compared with 9000, and 1002 ms stops the run.
TEST(ShellFailures, FiveFailedStartsInARowWithinTenSecondsStopTheRun) {
    const struct {
        const char* what;
        std::vector<int64_t> failures;  // times in ms; -1: a start that ended well
        bool stops;
    } cases[] = {
        {"four quick failures", {0, 1, 2, 3}, false},
        {"the fifth within ten seconds", {0, 1, 2, 3, 10000}, true},
        {"the fifth after ten seconds", {0, 1, 2, 3, 10001}, false},
        {"the last five count", {0, 9000, 9001, 9002, 10001, 10002}, true},
        {"a good start begins the count again", {0, 1, 2, 3, -1, 4, 5, 6, 7}, false},
        {"five after the good one", {0, 1, 2, 3, -1, 4, 5, 6, 7, 8}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShellFailures failures;
        bool stopped = false;
        for (size_t i = 0; i < c.failures.size(); ++i) {
            if (c.failures[i] < 0) {
                failures.Succeeded();
                continue;
            }
            stopped = failures.Failed(c.failures[i]);
            // Only the last time of a row may stop the run. A true before it would mean that the
            // launcher had ended before the later failures could happen.
            if (i + 1 < c.failures.size()) {
                EXPECT_FALSE(stopped) << i;
            }
        }
        EXPECT_EQ(stopped, c.stops);
    }
}

TEST(ShellFailures, TheLineNamesTheExitCodeOrTheSignal) {
    EXPECT_EQ(ShellFailureLine(5, 1),
              "\"MZEB.ovl\" endete 5-mal in Folge mit einem Fehler (Fehlercode 1)!");
    // The high byte of 0x010B is not zero, which selects the signal wording; the low byte 0x0B is
    // the number 11. In the case above, the high byte is zero and the low byte is shown as the
    // exit code.
    EXPECT_EQ(ShellFailureLine(5, 0x010B),
              "\"MZEB.ovl\" endete 5-mal in Folge mit einem Fehler (abgebrochen durch Signal 11)!");
}

TEST_F(RunLoop, ShellFailingAtEveryStartStopsTheRunWithTheReason) {
    // Before the run stopped, a seventh start would quit.
    Script("MZEB.ovl", "shell",
           {"echo 'cannot start' >&2; exit 2", "echo 'cannot start' >&2; exit 2",
            "echo 'cannot start' >&2; exit 2", "echo 'cannot start' >&2; exit 2",
            "echo 'cannot start' >&2; exit 2", "echo 'cannot start' >&2; exit 2", Writes("quit")});
    Script("RZEB.ovl", "engine", {"exit 0"});
    const ChildResult r = Run("unread keys");  // input that has not ended, as at a terminal
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    std::string starts;
    // Six failing turns are scripted, but the fifth failure already stops the run, provided the
    // five starts fit into ten seconds.
    for (int n = 1; n <= kShellFailureLimit; ++n)
        starts += "shell " + std::to_string(n) + " C:\\WORK C:\\ P:\\BIN\\ zebr\n";
    EXPECT_EQ(Log(), starts);
    // The launcher holds its texts in code page 437 and they arrive here as UTF-8: its byte 0x81
    // becomes C3 BC. The literals are split after such bytes because a hex escape would swallow a
    // following b, e or f as another digit.
    EXPECT_NE(r.out.find("\n\"MZEB.ovl\" endete 5-mal in Folge mit einem Fehler (Fehlercode 2)!\n"
                         "Es gibt keine Protokolldatei: die Meldung dar\xC3\xBC"
                         "ber nennt den Grund.\n"
                         "Pr\xC3\xBC"
                         "fen Sie auch die Terminalgr\xC3\xB6\xC3\x9F"
                         "e (mindestens 80x25) und "
                         "zebos.cnf im ZEB-Verzeichnis.\n"),
              std::string::npos)
        << r.out;
    // This end leaves out the banner and the clearing of the screen, so that the shell's own
    // message stays readable.
    EXPECT_EQ(r.out.find("ZEB beendet."), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("cannot start"), std::string::npos);
    EXPECT_FALSE(HostFileExists(request()));
    EXPECT_FALSE(HostFileExists(root_ + "/c/LOCKZEB.&&&"));
}

// One failure is far below the limit, so it is the ended input that stops the run. Exit code 1
// tells this end from the ordinary quit of the second turn, which would give 0; the banner is
// printed in both cases.
TEST_F(RunLoop, FailingShellAfterTheInputEndedEndsTheRun) {
    Script("MZEB.ovl", "shell", {Writes("add", 1), Writes("quit")});
    Script("RZEB.ovl", "engine", {"exit 0"});
    const ChildResult r = Run();  // standard input is an empty pipe whose writer is gone
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Log(), "shell 1 C:\\WORK C:\\ P:\\BIN\\ zebr\n");
    EXPECT_FALSE(HostFileExists(request()));
    EXPECT_NE(r.out.find("ZEB beendet."), std::string::npos);
}

// The second name is written TMPAZEB here and tmpaZEB in other tests. It is erased under both
// spellings, since the launcher finds files without regard to case.
TEST_F(RunLoop, LeftoversAreErasedBeforeTheShellStarts) {
    for (const char* name : {"rqstfZEB.&&&", "TMPAZEB.&&&", "delfzeb.&&&"})
        WriteHostText(root_ + "/c/" + name, "old");
    WriteHostText(root_ + "/c/KEEP.TXT", "mine");
    Script("RZEB.ovl", "engine", {"exit 0"});
    // The shell lists the work directory before it writes its own request, so the log holds
    // exactly what the launcher left there. LC_ALL=C fixes the sorting of ls, on which the
    // comparison below depends.
    Script("MZEB.ovl", "shell",
           {"LC_ALL=C ls '" + root_ + "/c' >> '" + log_ + "'; " + Writes("quit")});
    const ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Log(), "shell 1 C:\\WORK C:\\ P:\\BIN\\ zebr\nKEEP.TXT\nLOCKZEB.&&&\nWORK\n")
        << r.out << r.err;
}

TEST_F(RunLoop, MissingChildrenAreNamed) {
    WriteHostText(root_ + "/c/tmpaZEB.&&&", "old");
    ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "\nDatei \"RZEB.ovl\" wurde nicht im ZEB-Verzeichnis gefunden!\n");
    // The engine is looked for before the lock is taken and the leftovers are erased, so this run
    // changes nothing in the work directory.
    EXPECT_TRUE(HostFileExists(root_ + "/c/tmpaZEB.&&&"));

    Script("rzeb.ovl", "engine", {"exit 0"});  // names compare without regard to case
    r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "\nDatei \"MZEB.ovl\" wurde nicht im ZEB-Verzeichnis gefunden!\n");
    EXPECT_FALSE(HostFileExists(root_ + "/c/tmpaZEB.&&&"));  // leftovers go first
    EXPECT_FALSE(HostFileExists(root_ + "/c/LOCKZEB.&&&"));  // and the lock goes at the end
    EXPECT_EQ(Log(), "");
}

TEST_F(RunLoop, ChildrenThatCannotStartEndTheRun) {
    // Present but not executable: the shell is named missing, before anything runs.
    WriteHostText(bin() + "/MZEB.ovl", "#!/bin/sh\nexit 0\n", 0644);
    Script("RZEB.ovl", "engine", {"exit 0"});
    // The launcher's check for the shell only asks whether the file is there, so this run gets as
    // far as the loop and fails at the start itself. The loop has already written to the screen by
    // then, hence a search in the output instead of a comparison of the whole.
    ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\nDatei \"MZEB.ovl\" wurde nicht im ZEB-Verzeichnis gefunden!\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("ZEB beendet."), std::string::npos) << r.out;
    EXPECT_EQ(Log(), "");

    // An engine that cannot start ends the run after the shell asked for it.
    Script("MZEB.ovl", "shell", {Writes("add")});
    // The execute bit is set, but the content is no program. After the shell has run, such a
    // failure takes the quit path with its banner, unlike the missing shell above.
    WriteHostText(bin() + "/RZEB.ovl", "not a program", 0755);
    r = Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("ZEB beendet."), std::string::npos) << r.out;
    EXPECT_FALSE(HostFileExists(request()));
    EXPECT_EQ(Log(), "shell 1 C:\\WORK C:\\ P:\\BIN\\ zebr\n");
}

// The configuration has no drive P:, so the launcher's own path has no DOS form. This is the first
// check of all: it ends with code 1 before the children, the lock or the leftovers are touched.
TEST_F(RunLoop, ProgramDirectoryWithoutADriveLetterIsNamed) {
    Script("MZEB.ovl", "shell", {Writes("quit")});
    Script("RZEB.ovl", "engine", {"exit 0"});
    WriteHostText(bin() + "/zebos.cnf", "drive C: " + root_ + "/c\ndrive D: none\n");
    WriteHostText(root_ + "/c/tmpaZEB.&&&", "old");
    const ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "\nKein Laufwerk aus zebos.cnf enth\xC3\xA4lt das ZEB-Verzeichnis!\n");
    EXPECT_TRUE(HostFileExists(root_ + "/c/tmpaZEB.&&&"));
    EXPECT_EQ(Log(), "");
}

TEST_F(RunLoop, TooLittleFreeSpace) {
    Script("MZEB.ovl", "shell", {Writes("quit")});
    Script("RZEB.ovl", "engine", {"exit 0"});
    WriteConfig("drive C: " + root_ + "/c capacity 20000\n");
    ChildResult r = Run();  // exactly 20000 bytes free passes
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The limit itself still passes, since only less than 20000 is refused. This one byte leaves
    // 19999 free and the next run ends. The first run removed its request and lock file, so
    // nothing else takes up space.
    WriteHostText(root_ + "/c/WORK/ONE.BYT", "1");
    r = Run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "\nSorry, Sie haben zu wenig Speicher frei!\n");
}

// Covers two ways a request can fail after a shell that ended well: the file is missing, so
// opening it fails, or it is shorter than a record, so reading it fails. Both end with code 1, and
// the window text is checked in the screen log.
TEST_F(RunLoop, UnreadableRequestShowsTheErrorWindow) {
    Script("MZEB.ovl", "shell", {"exit 0"});  // ends without writing a request
    Script("RZEB.ovl", "engine", {"exit 0"});
    WriteConfig("screenlog " + root_ + "/screen\n");
    ChildResult r = Run("\r");
    EXPECT_EQ(r.exitCode, 1);
    const std::string screen = ReadHostText(root_ + "/screen");
    EXPECT_NE(screen.find("IO Fehler  Datei nicht gefunden"), std::string::npos) << screen;
    EXPECT_NE(screen.find("╔═══"), std::string::npos) << screen;

    // Without the length byte and the padding the file is too short for a record. The word "quit"
    // in it is therefore not acted on.
    Script("MZEB.ovl", "shell", {"printf 'quit' > '" + request() + "'; exit 0"});  // 4 bytes
    r = Run("\r");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(ReadHostText(root_ + "/screen").find("IO Fehler Unbekannter Fehler"),
              std::string::npos);
}

TEST_F(RunLoop, SecondRunOnTheSameWorkDirectoryIsRefused) {
    // The shell starts a second launcher while the first one waits for it.
    Script("MZEB.ovl", "shell",
           {"printf x > '" + root_ + "/c/tmpaZEB.&&&'; '" + bin() + "/zeb' > '" + root_ +
                "/second' 2>&1; echo \"second $?\" >> '" + log_ + "'; stat -c %a '" + root_ +
                "/c/LOCKZEB.&&&' > '" + root_ + "/lockmode'; " + Writes("quit"),
            Writes("quit")});
    Script("RZEB.ovl", "engine", {"exit 0"});
    // The first launcher has erased the leftovers before its shell runs, so the file which the
    // shell then creates can only vanish through the second launcher. That one inherits the start
    // directory and so chooses the same work directory.
    const ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The number after "second" is the exit code of the refused launcher. No further shell line
    // appears, as it ended before its loop.
    EXPECT_EQ(Log(), "shell 1 C:\\WORK C:\\ P:\\BIN\\ zebr\nsecond 1\n");
    EXPECT_EQ(ReadHostText(root_ + "/second"),
              "\nZEB l\xC3\xA4uft bereits mit dem Arbeitsverzeichnis C:\\!\n");
    EXPECT_TRUE(HostFileExists(root_ + "/c/tmpaZEB.&&&"));   // nothing erased
    EXPECT_EQ(ReadHostText(root_ + "/lockmode"), "600\n");   // owner-only while the run holds it
    EXPECT_FALSE(HostFileExists(root_ + "/c/LOCKZEB.&&&"));  // and gone after it

    // Once the first run has ended, the next one runs.
    EXPECT_EQ(Run().exitCode, 0);
}

TEST_F(RunLoop, TermEndsTheShellFirstAndKeepsTheLockUntilItIsGone) {
    // The shell sends TERM to the launcher and waits for it to come on (at most 3 s). Then,
    // still running, it tries a second run on the same work directory.
    const std::string second =
        "'" + bin() + "/zeb' > '" + root_ + "/second' 2>&1; echo \"second $?\" >> '" + log_ + "'";
    // The quotes in the second command close and reopen those of the trap, so the pieces join into
    // one word as long as the paths hold no blanks. $? stays quoted and is expanded when the trap
    // runs. The wait is cut into 60 sleeps of 0.05 s because sh runs a trap only after the current
    // command has ended.
    Script("MZEB.ovl", "shell",
           {"trap 'echo term >> \"" + log_ + "\"; " + second +
                "; exit 7' TERM\n"
                "kill -TERM $PPID\n"
                "i=0; while [ $i -lt 60 ]; do sleep 0.05; i=$((i+1)); done\n"
                "echo 'no term' >> '" +
                log_ + "'; " + second + "; exit 0",
            Writes("quit")});
    Script("RZEB.ovl", "engine", {"exit 0"});
    const ChildResult r = Run("unread keys");
    // The launcher must end by the signal itself, not with an exit code. The 7 from the shell's
    // trap must not count as a failed start that brings a restart.
    EXPECT_EQ(r.signal, SIGTERM) << r.exitCode << r.out << r.err;
    // "term" shows that the signal reached the shell, and "second 1" that the lock was still held
    // while the shell was alive. If the signal had not been passed on, "no term" would stand here.
    EXPECT_EQ(Log(), "shell 1 C:\\WORK C:\\ P:\\BIN\\ zebr\nterm\nsecond 1\n");
    EXPECT_EQ(ReadHostText(root_ + "/second"),
              "\nZEB l\xC3\xA4uft bereits mit dem Arbeitsverzeichnis C:\\!\n");
    EXPECT_FALSE(HostFileExists(root_ + "/c/LOCKZEB.&&&"));  // gone once the launcher ended

    // The next run starts.
    const ChildResult next = Run();
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
}

TEST_F(RunLoop, LockFileIsNeverFollowedThroughALink) {
    Script("MZEB.ovl", "shell", {Writes("quit")});
    Script("RZEB.ovl", "engine", {"exit 0"});
    WriteConfig("screenlog " + root_ + "/screen\n");
    WriteHostText(root_ + "/c/tmpaZEB.&&&", "old");
    // The target does not exist, so creating the lock file through the link would make it appear.
    // The check below that it is still absent shows that the link was not followed.
    std::filesystem::create_symlink(root_ + "/elsewhere", root_ + "/c/LOCKZEB.&&&");
    const ChildResult r = Run("\r");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(ReadHostText(root_ + "/screen").find("IO Fehler  Zugriff verweigert"),
              std::string::npos);
    EXPECT_FALSE(HostFileExists(root_ + "/elsewhere"));
    // Taking the lock failed, so the run ended before the leftovers were erased and before a shell
    // was started.
    EXPECT_TRUE(HostFileExists(root_ + "/c/tmpaZEB.&&&"));
    EXPECT_EQ(Log(), "");
}

TEST_F(RunLoop, RealShellQuitsOnAltX) {
    for (const char* name : {"MZEB.ovl", "RZEB.ovl"}) {
        const std::string built = std::string(ZEB_PROGRAM_DIR) + "/" + name;
        // ASSERT leaves the test at once, so a program that was not built is named here and the
        // copy is not attempted.
        ASSERT_TRUE(HostFileExists(built)) << name << " is not built: build every target first";
        testing::CopyProgram(built, bin() + "/" + name);
    }
    WriteConfig("screenlog " + root_ + "/screen\n");
    const ChildResult r = Run("\x1bx");  // Alt+X as terminals send it
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("ZEB beendet."), std::string::npos) << r.out;
    EXPECT_FALSE(HostFileExists(root_ + "/c/RQSTFZEB.&&&"));
}

}  // namespace
}  // namespace zeb
