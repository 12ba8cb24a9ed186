// devices_test.cpp — the printer: a file that grows, a command fed through a pipe.
#include "os/devices.h"

#include <gtest/gtest.h>

#include "os/config.h"
#include "os/critical.h"
#include "os/dos.h"
#include "os/testing/testing.h"

namespace zeb::os {
namespace {

using testing::TempDir;

// Lets each test set up its own printer and puts the former configuration back afterwards. The
// members are initialised before the test body runs, so saved holds what was in force before any
// call of Use.
class PrinterTest : public ::testing::Test {
  protected:
    void Use(PlatformConfig::PrinterKind kind, const std::string& target) {
        // Starts from the saved configuration, not the current one, so a second Use in a test
        // carries nothing over from the first.
        PlatformConfig config = saved;
        config.printerKind = kind;
        config.printerTarget = target;
        SetPlatformConfig(config);
    }
    void TearDown() override {
        // A job that a test left open has to end while that test's printer is still configured.
        EndPrintJob();
        SetPlatformConfig(saved);
    }
    PlatformConfig saved = CurrentPlatformConfig();
    std::string dir = TempDir("printer");
};

TEST_F(PrinterTest, AFileIsAppendedToWithControlCharactersKept) {
    Use(PlatformConfig::PrinterKind::File, dir + "/print.txt");
    EXPECT_EQ(PrintText("Gr\x94\xE1"
                        "e\r\n"),
              0);
    EXPECT_EQ(PrintText("\x0c"), 0);
    // Read without EndPrintJob: text for a file has to be there as soon as PrintText returns.
    EXPECT_EQ(testing::ReadHostText(dir + "/print.txt"), "Größe\r\n\x0c");
}

TEST_F(PrinterTest, ACommandGetsTheTextOnItsInput) {
    const std::string script = dir + "/spool";
    testing::WriteHostText(script, "#!/bin/sh\ncat >> \"$1\"\n", 0755);
    // The script appends its input to the file named by its argument, so the second job shows up
    // behind the first.
    Use(PlatformConfig::PrinterKind::Command, script + "  " + dir + "/spooled");
    EXPECT_EQ(PrintText("line 1\r\n"), 0);
    EXPECT_EQ(PrintText("line 2\r\n"), 0);
    // Needed before the file is read, since it waits for the command to finish.
    EXPECT_EQ(EndPrintJob(), 0);
    EXPECT_EQ(testing::ReadHostText(dir + "/spooled"), "line 1\r\nline 2\r\n");
    EXPECT_EQ(PrintText("job 2\r\n"), 0);
    EXPECT_EQ(EndPrintJob(), 0);
    EXPECT_EQ(testing::ReadHostText(dir + "/spooled"), "line 1\r\nline 2\r\njob 2\r\n");
    EXPECT_EQ(EndPrintJob(), 0);  // no job: nothing to do
}

int calls = 0;
CriticalAnswer CountAndFail(int) {
    ++calls;
    return CriticalAnswer::Fail;
}

TEST_F(PrinterTest, AMissingOrFailingCommandIsACriticalError) {
    SetCriticalErrorHandler(CountAndFail);
    calls = 0;
    Use(PlatformConfig::PrinterKind::Command, dir + "/no-such-spooler");
    // 150 + 2 = 152.
    EXPECT_EQ(PrintText("x"), kCriticalErrorBase + kCritDriveNotReady);
    EXPECT_EQ(calls, 1);
    Use(PlatformConfig::PrinterKind::Command, "false");
    const int sent = PrintText("x");  // the command may still be running
    const int ended = EndPrintJob();
    // "false" exits without reading. Whether the write already fails or only the exit status tells
    // depends on timing, so either call may report the 160, but the handler is asked just once.
    EXPECT_EQ(sent == 0 ? ended : sent, kCriticalErrorBase + kCritWriteFault);
    EXPECT_EQ(calls, 2);
    // The handler is global and TearDown does not reset it.
    SetCriticalErrorHandler(nullptr);
}

int answers = 0;
CriticalAnswer RetryOnce(int) {
    // Fails from the second call on, so a retry that never succeeds still ends.
    return ++answers == 1 ? CriticalAnswer::Retry : CriticalAnswer::Fail;
}

TEST_F(PrinterTest, RetrySendsTheWholeJobAgain) {
    // The spooler fails its first run and prints on the second.
    const std::string script = dir + "/flaky";
    // The first run reads all its input before it exits with 1, so the failure shows in its exit
    // status and not as a broken pipe. The ".seen" file marks that run.
    testing::WriteHostText(script,
                           "#!/bin/sh\nif [ -e \"$1.seen\" ]; then cat >> \"$1\"; else "
                           "cat > /dev/null; touch \"$1.seen\"; exit 1; fi\n",
                           0755);
    Use(PlatformConfig::PrinterKind::Command, script + " " + dir + "/out");
    SetCriticalErrorHandler(RetryOnce);
    answers = 0;
    EXPECT_EQ(PrintText("a\r\n"), 0);
    EXPECT_EQ(PrintText("b\r\n"), 0);
    EXPECT_EQ(EndPrintJob(), 0);
    EXPECT_EQ(answers, 1);
    // Both lines appear once, although only the second run printed: the retry sent the whole job
    // again.
    EXPECT_EQ(testing::ReadHostText(dir + "/out"), "a\r\nb\r\n");
    SetCriticalErrorHandler(nullptr);
}

}  // namespace
}  // namespace zeb::os
