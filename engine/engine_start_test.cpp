// engine_start_test.cpp — launch check, options, critical-error handler, and whole engine starts.
#include "engine/engine_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "engine/commands.h"
#include "engine/request_file.h"
#include "engine/testing/child_process.h"
#include "os/drives.h"
#include "os/screen.h"
#include "os/testing/testing.h"
#include "support/fatal_exit.h"

namespace zeb {
namespace {

using testing::ChildResult;
using testing::HostFileExists;
using testing::ReadHostText;
using testing::WriteHostText;

// The count is tested before the fourth parameter is read, so the empty list is refused without
// touching an element. The launch word is compared exactly, which is why "ZEBR" fails.
TEST(ValidLaunch, ExactlyFourParametersEndingInTheLaunchWord) {
    const struct {
        std::vector<std::string_view> parameters;
        bool valid;
    } cases[] = {
        {{"C:\\", "C:\\", "C:\\P\\", "zebr"}, true},
        {{"C:\\", "C:\\", "zebr"}, false},
        {{"C:\\", "C:\\", "C:\\P\\", "zebr", "extra"}, false},
        {{"C:\\", "C:\\", "C:\\P\\", "ZEBR"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.size());
        EXPECT_EQ(ValidLaunch(c.parameters), c.valid);
    }
}

// The base 0x21 is read-only plus archive. Bit 0 adds 2 and bit 1 adds 4, so 3 gives 0x27; option
// 4 sets neither bit and leaves the base alone.
TEST(AttributeMask, OptionBitsAddHiddenAndSystem) {
    EXPECT_EQ(AttributeMaskOf(0), 0x21);
    EXPECT_EQ(AttributeMaskOf(1), 0x23);
    EXPECT_EQ(AttributeMaskOf(2), 0x25);
    EXPECT_EQ(AttributeMaskOf(3), 0x27);
    EXPECT_EQ(AttributeMaskOf(4), 0x21);
}

TEST(CriticalErrorLine, TextChoiceAndBlanksTo78) {
    // The codes cover each way to the fallback text: 13 has an empty table entry, 16 is one past
    // the 16 entries and -1 lies before them. Code 12 looks similar but has a text of its own.
    const struct {
        int code;
        std::string_view text;
    } cases[] = {
        {0, "Diskette ist schreibgesch\x81tzt"},
        {2, "Laufwerk nicht bereit"},
        {12, "Unbekannter Fehler"},
        {13, "I/O Fehler"},
        {15, "Falsche Diskette"},
        {16, "I/O Fehler"},
        {-1, "I/O Fehler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string line = CriticalErrorLine(c.code);
        EXPECT_EQ(line.size(), 78u);
        // 23 is the length of the choice text with its five leading blanks. "I/O Fehler" has 10
        // characters, so text and choice fill 33 columns and 45 blanks follow.
        EXPECT_EQ(line.substr(0, c.text.size() + 23),
                  std::string(c.text) + "     (W)eiter (A)bbruch");
        EXPECT_EQ(line.find_first_not_of(' ', c.text.size() + 23), std::string::npos);
    }
}

// LONGNAME.ZEB is exactly 12 characters, the longest name that is kept whole.
TEST(ArchiveDisplayName, NamePlusExtensionWithoutATrailingDot) {
    EXPECT_EQ(ArchiveDisplayName("TEST", ".ZEB"), "TEST.ZEB");
    EXPECT_EQ(ArchiveDisplayName("LONGNAME", ".ZEB"), "LONGNAME.ZEB");
    EXPECT_EQ(ArchiveDisplayName("NAME", "."), "NAME");
    EXPECT_EQ(ArchiveDisplayName("NAME", ""), "NAME");
}

TEST(RequestRecords, TakeOnlyTheRecordsPartOfTheRequest) {
    EngineRequest run;
    run.workDirectory = "C:\\WORK\\";
    run.archiveDisplayName = "OLD.ZEB";
    run.threads = 3;
    // The values stand in record order: command, archive, target, numbers, options, password,
    // comment file and the ignored eighth. Only the RequestRecords base is assigned, so the
    // display name stays OLD.ZEB until SplitArchivePath runs, although the archive path is already
    // new.
    ApplyRequestRecords(run, {"update", "C:\\B.ZEB", "", "", "f", "", "", ""});
    EXPECT_EQ(run.command, "update");
    EXPECT_EQ(run.method, 1);
    EXPECT_EQ(run.workDirectory, "C:\\WORK\\");
    EXPECT_EQ(run.archiveDisplayName, "OLD.ZEB");
    EXPECT_EQ(run.threads, 3u);
    const RequestRecords request =
        ParseRequestRecords({"update", "C:\\B.ZEB", "", "", "f", "", "", ""});
    EXPECT_EQ(request.archivePath, "C:\\B.ZEB");
    EXPECT_EQ(request.method, 1);
}

TEST(RequestRecords, OptionsPasswordAndKey) {
    EngineRequest run;
    // The numbers record holds file count, byte total and file types; the 3 at its end sets both
    // option bits and so gives the mask 0x27.
    ApplyRequestRecords(run, {"add", "C:\\ARC\\A.ZEB", "C:\\OUT", "   12   654321    3", "x d q o",
                              "fifteen-letters", "C:\\NOTE.TXT", "*.*"});
    EXPECT_EQ(run.command, "add");
    EXPECT_EQ(run.selectedFiles, 12);
    EXPECT_EQ(run.selectedBytes, 654321);
    EXPECT_EQ(run.attributeMask, 0x27);
    EXPECT_EQ(run.method, 3);  // "x" keeps Normal
    EXPECT_TRUE(run.deleteAfter);
    EXPECT_TRUE(run.askBeforeOverwrite);
    // The 15 characters are cut to 12 before the key is folded, so the key must match that of the
    // shortened password.
    EXPECT_EQ(run.password, "fifteen-lett");
    EXPECT_EQ(run.key, FoldPasswordKey("fifteen-lett"));
    EXPECT_EQ(run.commentFile, "C:\\NOTE.TXT");

    // A second request on the same object replaces the whole records part: the two flags set by
    // the first one must not linger, and the mask falls back to its base.
    ApplyRequestRecords(run, {"test", "A:\\B.ZEB", "", "", "m", "", "", ""});
    EXPECT_EQ(run.method, 4);
    EXPECT_FALSE(run.deleteAfter);
    EXPECT_FALSE(run.askBeforeOverwrite);
    EXPECT_EQ(run.key, (PasswordKey{0, 0, 0, 0}));
    EXPECT_EQ(run.attributeMask, 0x21);
    // Splitting reads `archivePath`, so it has to come after the records are applied.
    SplitArchivePath(run);
    EXPECT_EQ(run.archiveDrive, 1);
    EXPECT_EQ(run.archiveDirectory, "A:\\");
    EXPECT_EQ(run.archiveDisplayName, "B.ZEB");
    // A hand-written request: a small drive letter, or none.
    for (const auto& [path, drive] : {std::pair<std::string, int>{"a:\\B.ZEB", 1},
                                      {"z:X.ZEB", 26},
                                      {"B.ZEB", os::CurrentDrive()},
                                      {"\\B.ZEB", os::CurrentDrive()},
                                      {"", os::CurrentDrive()}}) {
        SCOPED_TRACE(path);
        run.archivePath = path;
        // The letter is upper-cased before it is counted from A = 1, so "z:" gives 26. Without a
        // colon in second place, or with fewer than two characters, the current drive is taken.
        SplitArchivePath(run);
        EXPECT_EQ(run.archiveDrive, drive);
    }
}

TEST(Dispatch, WordsAreExactAndEachHasItsProcedure) {
    const struct {
        std::string_view word;
        CommandProcedure procedure;  // none: the word does nothing
    } cases[] = {
        {"add", RunAdd},
        {"Add", nullptr},
        {"freshen", RunFreshen},
        {"update", RunUpdate},
        {"extract", RunExtract},
        {"extractpath", RunExtractWithPaths},
        {"extractmva", RunExtractMva},
        {"test", RunTest},
        {"MVA", RunCreateMva},
        {"mva", nullptr},
        {"SEA", RunCreateSea},
        {"", nullptr},
        {"add ", nullptr},
        {"quit", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const DispatchEntry* entry = FindCommand(c.word);
        if (c.procedure == nullptr) {
            EXPECT_EQ(entry, nullptr);
            EngineRequest request;
            request.command = std::string(c.word);
            CommandFiles files;
            // The files were never opened, which does no harm because an unknown word returns
            // before any procedure sees them.
            EXPECT_FALSE(Dispatch(request, files));
            continue;
        }
        ASSERT_NE(entry, nullptr);
        // Comparing the pointers checks the table without running a command.
        EXPECT_EQ(entry->procedure, c.procedure);
    }
}

TEST(CriticalHandler, WeiterRetriesAbbruchFailsAndSetsTheFlag) {
    os::testing::HeadlessScreen screen;
    // The abort flag is shared by the whole process, so it is cleared before the first call and
    // again at the end.
    SetCriticalAbort(false);
    os::Window(2, 3, 79, 18);
    // Row 4 is above the handler's limit of 22, so this position is saved and must be restored
    // after the question on row 25.
    os::GotoXY(5, 4);
    // Each wait first drops a waiting key: "z" and "x" are dropped, "q" is no answer.
    screen.QueueKeys("zqxw");
    EXPECT_EQ(EngineCriticalHandler(2), os::CriticalAnswer::Retry);
    EXPECT_FALSE(CriticalAbort());
    EXPECT_EQ(screen.Text(25, 1, 64), std::string(64, ' '));
    EXPECT_EQ(os::WhereX(), 5);
    EXPECT_EQ(os::WhereY(), 4);

    // "x" is dropped by the wait and "a" counts as "A", since answers are upper-cased.
    screen.QueueKeys("xa");
    EXPECT_EQ(EngineCriticalHandler(0), os::CriticalAnswer::Fail);
    EXPECT_TRUE(CriticalAbort());
    SetCriticalAbort(false);
}

// The built engine, copied into a program directory whose zebos.cnf maps C: to a folder.
class EngineRunTest : public ::testing::Test {
  protected:
    // The child reads its drives from zebos.cnf, not from this process. Its screen goes to a log
    // file, where the tests look for message texts.
    void SetUp() override {
        root_ = os::testing::TempDir("engine_start");
        std::filesystem::create_directories(root_ + "/c");
        std::filesystem::create_directories(root_ + "/prog");
        testing::CopyProgram(std::string(ZEB_PROGRAM_DIR) + "/RZEB.ovl", root_ + "/prog/RZEB.ovl");
        WriteHostText(root_ + "/prog/zebos.cnf", "drive C: " + root_ + "/c\ndrive D: none\n" +
                                                     "screenlog " + root_ + "/screen\n");
    }
    // Writes the request with the engine's own record functions. The C: mapping lasts only for
    // this call and points to the folder the child also sees as C:. The return type is void
    // because the ASSERT macros need it.
    void Request(const std::string& command, const std::string& archive) {
        os::testing::ScopedDrives drives{{'C', root_ + "/c"}};
        os::File file;
        ASSERT_EQ(CreateRecordFile(file, "C:\\rqstfZEB.&&&"), 0);
        RequestHeader header;
        header.command = command;
        header.archivePath = archive;
        ASSERT_EQ(WriteRequestHeader(file, header), 0);
        ASSERT_EQ(os::Close(file), 0);
    }
    ChildResult Run(std::vector<std::string> args = {"C:\\", "C:\\", "C:\\", "zebr"},
                    const std::string& input = "\r\r") {
        return testing::RunChild(root_ + "/prog/RZEB.ovl", args, root_ + "/c", input);
    }
    std::string root_;
};

// No request file is written, because the launch check ends the run before one is opened.
TEST_F(EngineRunTest, ThreeOrFiveParametersAreRefused) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"C:\\", "C:\\", "zebr"},
          std::vector<std::string>{"C:\\", "C:\\", "C:\\", "zebr", "x"},
          std::vector<std::string>{"C:\\", "C:\\", "C:\\", "zebx"}}) {
        const ChildResult r = Run(args);
        EXPECT_EQ(r.exitCode, 1);
        // The leading line break is the empty line written before the message.
        EXPECT_EQ(r.out, "\n Incorect start of program!\n");
    }
}

TEST_F(EngineRunTest, UnknownWordDoesNothing) {
    // "Add" differs from "add" by case, so no procedure runs. The engine has by then created a new
    // archive under a private name; its size is still 0 at the end, so it is erased.
    Request("Add", "C:\\NEW.ZEB");
    const ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(HostFileExists(root_ + "/c/NEW.ZEB"));      // no empty file is left behind
    EXPECT_TRUE(HostFileExists(root_ + "/c/RQSTFZEB.&&&"));  // created under its DOS name
}

TEST_F(EngineRunTest, ElevenBytesAreNoArchiveTwelveAre) {
    WriteHostText(root_ + "/c/SHORT.ZEB", std::string(11, '\0'));
    // The unknown word keeps every procedure away from the file, so only the start-up size check
    // decides and the bytes must stay as they were.
    Request("Add", "C:\\SHORT.ZEB");
    ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(ReadHostText(root_ + "/screen").find("SHORT.ZEB ist kein ZEB-Archiv"),
              std::string::npos);
    EXPECT_EQ(ReadHostText(root_ + "/c/SHORT.ZEB"), std::string(11, '\0'));

    WriteHostText(root_ + "/c/SHORT.ZEB", std::string(12, '\0'));
    // The request file from the first run is still there and is used again. Twelve bytes pass the
    // check even though all are zero.
    r = Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadHostText(root_ + "/c/SHORT.ZEB"), std::string(12, '\0'));
}

TEST_F(EngineRunTest, MissingOrShortRequestIsAnIoError) {
    // Without a call to Request the file cannot be opened, which ends the engine with the error
    // text.
    ChildResult r = Run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(ReadHostText(root_ + "/screen").find("IO Error Datei nicht gefunden"),
              std::string::npos);

    // Seven records of 80 bytes and 5 bytes of the eighth, 565 in all. The eighth record's content
    // is ignored, but it must still be read in full.
    WriteHostText(root_ + "/c/RQSTFZEB.&&&", std::string(7 * 80 + 5, '\0'));
    r = Run();
    EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
}  // namespace zeb
