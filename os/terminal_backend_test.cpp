// terminal_backend_test.cpp — the terminal backend in a real terminal: a private tmux server
// runs the probe program, sends keys and reads the pane and its mode flags back.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>

#include "os/testing/testing.h"
#include "os/testing/tmux_session.h"

namespace zeb::os {
namespace {

// Each test gets its own directory and tmux session. The probe leaves its process id and exit
// status in files there, and the tests read screen contents and modes from the pane.
class Tmux : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs with tmux_ still
        // null.
        ASSERT_TRUE(testing::TmuxInstalled())
            << "tmux is needed for the terminal tests (the CI script installs it)";
        dir_ = testing::TempDir("tmux");
        tmux_ = std::make_unique<testing::TmuxSession>(dir_);
    }

    void Start(int columns, int rows) {
        // The shell writes the probe's exit code to the status file, then becomes a long sleep.
        // That keeps the pane open, so its text and modes can still be read after the probe has
        // ended.
        const std::string probe = ZEB_TERMINAL_PROBE;
        tmux_->Start(testing::ShellQuoted(probe) + " " + testing::ShellQuoted(dir_ + "/pid") +
                         "; echo $? > " + testing::ShellQuoted(dir_ + "/status") +
                         "; exec sleep 600",
                     columns, rows);
    }

    std::string Screen() const { return tmux_->Screen(); }
    std::string Flags() const {
        return tmux_->Display(
            "#{alternate_on} #{cursor_flag} #{keypad_flag} #{mouse_button_flag} "
            "#{mouse_sgr_flag}");
    }
    void Keys(const std::string& keys) const { tmux_->Keys(keys); }
    bool WaitForText(const std::string& text) const { return tmux_->WaitFor(text); }
    // Waits for the status line and so for the probe's end. Tests call it before checking the
    // restored flags, which could otherwise be read too early.
    std::string Status() const { return testing::WaitForLine(dir_ + "/status"); }

    std::string dir_;
    std::unique_ptr<testing::TmuxSession> tmux_;
};

TEST_F(Tmux, KeysArriveAsPcKeysAndExitRestoresTheTerminal) {
    Start(80, 25);
    ASSERT_TRUE(WaitForText("READY ╔═╗ äöü")) << Screen();
    EXPECT_EQ(Flags(), "1 1 1 1 1\n");  // alternate screen, cursor, keypad mode, mouse
    Keys("F2 M-F2 S-IC KP+ M-x C-F5 Enter");
    // Keys are reported in order, so once the seventh is on screen the other six can be checked
    // without waiting.
    ASSERT_TRUE(WaitForText("K7 ")) << Screen();
    const std::string screen = Screen();
    // Each line holds two codes. Keys without a character give 00 and then a second code, as F2
    // gives 00 3C, while Enter gives 0D 00.
    for (const char* line :
         {"K1 00 3C", "K2 00 69", "K3 00 52", "K4 2B 00", "K5 00 2D", "K6 00 62", "K7 0D 00"})
        EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
    Keys("q");
    EXPECT_EQ(Status(), "0");
    // Only the cursor flag stays set: alternate screen, keypad mode and mouse reporting are off
    // again.
    EXPECT_EQ(Flags(), "0 1 0 0 0\n");
}

TEST_F(Tmux, TerminateSignalRestoresTheTerminal) {
    Start(80, 25);
    ASSERT_TRUE(WaitForText("READY")) << Screen();
    const int pid = std::stoi(testing::WaitForLine(dir_ + "/pid"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // 143 is 128 + 15, the shell's way of reporting SIGTERM.
    EXPECT_EQ(Status(), "143");
    EXPECT_EQ(Flags(), "0 1 0 0 0\n");
}

TEST_F(Tmux, TooSmallATerminalGetsAMessageAndCode1) {
    Start(70, 20);
    // The probe ends by itself here, so its status is awaited first and the message is then
    // already in the pane.
    EXPECT_EQ(Status(), "1");
    EXPECT_NE(Screen().find("ZEB braucht ein Terminal von mindestens 80x25 Zeichen (jetzt 70x20)."),
              std::string::npos)
        << Screen();
    EXPECT_EQ(Flags(), "0 1 0 0 0\n");
}

TEST_F(Tmux, ShrinkingShowsAMessageAndGrowingRedraws) {
    Start(80, 25);
    ASSERT_TRUE(WaitForText("READY")) << Screen();
    tmux_->Run("resize-window -t t -x 60 -y 20");
    // Shrinking while running shows a notice and keeps the program alive, unlike a start in a
    // small terminal.
    ASSERT_TRUE(WaitForText("Terminal zu klein: 80x25 nötig, jetzt 60x20")) << Screen();
    tmux_->Run("resize-window -t t -x 80 -y 25");
    ASSERT_TRUE(WaitForText("READY")) << Screen();
    Keys("a");
    // Still numbered K1, so the two resizes were not counted as keys.
    ASSERT_TRUE(WaitForText("K1 61 00")) << Screen();
    Keys("q");
    EXPECT_EQ(Status(), "0");
}

}  // namespace
}  // namespace zeb::os
