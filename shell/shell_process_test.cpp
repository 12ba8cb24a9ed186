// shell_process_test.cpp — the built programs run headless and driven by keys through the screen
// log: the wrong call, a whole run through the launcher, the state across a restart, and the
// launcher starting the shell again after a fatal exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/request_file.h"
#include "engine/testing/engine_testing.h"
#include "support/exchange_files.h"

namespace zeb {
namespace {

using testing::Frame;
using testing::RunResult;
using testing::Sandbox;

// Runs the built programs in a sandbox and checks exit code, output, captured frames and the
// request file left behind. A test writes its key presses as Step values, Steps turns them into a
// feed that is called with frames of the running program, and the fixture's Launcher or Shell
// starts zeb or MZEB.ovl with that feed. The two-entry archive made in SetUp is the common input
// on which the expected names, rows and totals rest.
constexpr std::string_view kIns = "\x1b[2~", kShiftIns = "\x1b[2;2~", kAltX = "\x1bx",
                           kDown = "\x1b[B", kEnter = "\r", kSpace = " ";

struct Step {
    std::string waitFor;  // a text the frame must show before the keys go
    std::string keys;
    // Runs after the text has shown but before the keys are handed over, so a test can change the
    // disk under a waiting shell.
    std::function<void()> before = {};
};

// Answers each key wait: a step's keys once its text shows; frames in between get no key but
// keep the input open.
testing::KeyFeed Steps(std::vector<Step> steps, std::vector<Frame>* seen = nullptr) {
    // Held by pointer so that copies of the returned lambda advance one common position; the
    // lambda is not mutable, so it could not increment a plain captured index.
    auto next = std::make_shared<size_t>(0);
    return [steps = std::move(steps), next, seen](const Frame& frame,
                                                  int) -> std::optional<std::string> {
        // Recorded before the end check, so frames arriving after the last step are in seen too.
        if (seen != nullptr) seen->push_back(frame);
        if (*next >= steps.size()) return std::nullopt;
        const Step& step = steps[*next];
        // Steps run strictly in order: a text that never shows holds back all later steps.
        if (!frame.Contains(step.waitFor)) return std::string();
        ++*next;
        if (step.before) step.before();
        return step.keys;
    };
}

class ShellProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* program : {"zeb", "MZEB.ovl", "RZEB.ovl", "XTK.OVL"})
            sandbox.InstallProgram(program);
        testing::WriteHostFile(sandbox.ProgramDir() + "/zebos.cnf", sandbox.ConfigText());
        testing::RawEntry first, second;
        first.name = "FIRST";
        first.extension = "TXT";
        first.uncompressedSize = 100;
        // The packed data is mere filler. The sizes above matter: 100 + 300 gives the 400 expected
        // on the totals line.
        first.data = testing::Bytes(40, 0);
        second.name = "SECOND";
        second.uncompressedSize = 300;
        second.data = testing::Bytes(90, 0);
        testing::WriteHostFile(sandbox.Host("C:\\TEST.ZEB"),
                               testing::BuildArchive({first, second}));
    }
    RunResult Launcher(const testing::KeyFeed& feed) {
        return testing::RunProgram(sandbox, sandbox.ProgramDir() + "/zeb", {}, sandbox.Drive('C'),
                                   feed);
    }
    RunResult Shell(const testing::KeyFeed& feed, std::vector<std::string> args = {}) {
        // Empty args stand for the correct call, so this helper cannot start the shell with no
        // arguments at all.
        if (args.empty()) args = {"C:\\", "E:\\", "P:\\", std::string(kLaunchWord)};
        return testing::RunProgram(sandbox, sandbox.ProgramDir() + "/MZEB.ovl", args,
                                   sandbox.Drive('C'), feed);
    }
    // Reads back up to eight records of 80 bytes, record i starting at byte i * 80. An incomplete
    // record at the end is left out and its text stays empty: 200 bytes give records 0 and 1 only.
    RequestHeader Request() {
        RequestHeader header;
        os::Record record{};
        const testing::Bytes bytes = testing::ReadHostFile(sandbox.Host("E:\\RQSTFZEB.&&&"));
        std::array<std::string, 8> records;
        for (size_t i = 0; i < 8 && (i + 1) * 80 <= bytes.size(); ++i) {
            std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(i * 80), 80, record.begin());
            records[i] = RecordText(record);
        }
        return ParseHeaderRecords(records);
    }

    Sandbox sandbox{"shell-process"};
};

TEST_F(ShellProcess, AWrongCallOnlyWritesItsLines) {
    // One argument too few, one too many, and the right count with a wrong last word.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"C:\\", "E:\\", "P:\\"},
          std::vector<std::string>{"C:\\", "E:\\", "P:\\", std::string(kLaunchWord), "more"},
          std::vector<std::string>{"C:\\", "E:\\", "P:\\", "word"}}) {
        // The sizes 3, 5 and 4 differ, so the number in a failure message names the case.
        SCOPED_TRACE(args.size());
        const RunResult r = Shell({}, args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "\n Falscher Aufruf!\n\n");
        EXPECT_TRUE(r.frames.empty());
    }
}

TEST_F(ShellProcess, AWholeRunThroughTheLauncher) {
    std::vector<Frame> seen;
    // The last wait is for the directory's column header. In the archive's header Compressed
    // follows Size instead of Attr, so that header cannot trigger Alt+X too early.
    const RunResult r = Launcher(Steps(
        {
            {"Inhaltsverzeichnis", std::string(kIns)},
            {"Archivinhalt", std::string(kSpace)},
            {"Dateien: 1 ", std::string(kDown) + std::string(kSpace)},
            {"Dateien: 2 ", std::string(kShiftIns)},
            {"T Name     Ext     Size Attr", std::string(kAltX)},
        },
        &seen));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("ZEB beendet."), std::string::npos) << r.out;
    bool totals = false;
    // One matching frame is enough, since the line is gone again once the archive window closes.
    for (const Frame& f : seen) totals = totals || f.Contains(" Total:     2 file(s)  Size: 400 ");
    EXPECT_TRUE(totals);
}

TEST_F(ShellProcess, TheStateComesBackAfterAnEngineRun) {
    // The archive has rows 0 and 1. A saved row 1 comes back as it was; a saved row 9 lies past
    // the end and becomes 0.
    const struct { int32_t savedRow, savedAgain; } cases[] = {{1, 1}, {9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.savedRow);
        RequestHeader header = testing::MakeHeader("test", "C:\\TEST.ZEB");
        header.options.archiveWindowOpen = true;
        header.numbers.archiveLine = c.savedRow;
        header.options.methodLetter = 'm';
        header.fileMask = "*.ZEB";
        // The shell replaces the request file by one under its DOS name.
        std::filesystem::remove(sandbox.Host("E:\\RQSTFZEB.&&&"));
        testing::WriteRequest(sandbox.RequestHostPath(), header, {"       12"});
        // No Ins key is sent: the archive window must open from the saved state alone.
        const RunResult r = Shell(Steps({{"Archivinhalt", std::string(kAltX)}}));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const RequestHeader after = Request();
        // The request was written with "test", so "quit" shows that the shell has rewritten the
        // file and the values below are not just the input read back.
        EXPECT_EQ(after.command, "quit");
        EXPECT_TRUE(after.options.archiveWindowOpen);
        EXPECT_EQ(after.numbers.archiveLine, c.savedAgain);
        EXPECT_EQ(after.options.methodLetter, 'm');
        EXPECT_EQ(after.fileMask, "*.ZEB");
    }
}

TEST_F(ShellProcess, AFatalErrorRestartsTheShell) {
    const std::string archive = sandbox.Host("C:\\TEST.ZEB");
    std::vector<Frame> seen;
    // The archive is removed after it was listed and before Ins arrives, so opening it fails. The
    // third step can then be answered only by a directory window shown after the error.
    const RunResult r = Launcher(Steps(
        {
            {"TEST     ZEB", std::string(kIns), [&] { std::filesystem::remove(archive); }},
            {"IO Error Datei nicht gefunden", std::string(kEnter)},
            {"Inhaltsverzeichnis", std::string(kAltX)},
        },
        &seen));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("ZEB beendet."), std::string::npos);
    // Must be an ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(
        seen.back().Contains("TEST     ZEB"));  // the restarted shell read the directory again
}

}  // namespace
}  // namespace zeb
