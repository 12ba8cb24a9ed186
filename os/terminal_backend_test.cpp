// terminal_backend_test.cpp — the terminal backend in a real terminal: a private tmux server
// runs the probe program, sends keys and reads the pane and its mode flags back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "os/testing/testing.h"

namespace zeb::os {
namespace {

std::string Shell(const std::string& command) { return testing::ShellOutput(command); }

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

class Tmux : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(Shell("command -v tmux").empty())
            << "tmux is needed for the terminal tests (the CI script installs it)";
        dir_ = testing::TempDir("tmux");
    }
    void TearDown() override {
        if (!dir_.empty()) Shell(Cmd() + " kill-server 2>/dev/null");
    }

    std::string Cmd() const { return "tmux -S '" + dir_ + "/sock'"; }

    void Start(int columns, int rows) {
        const std::string probe = ZEB_TERMINAL_PROBE;
        Shell(Cmd() + " -f /dev/null new-session -d -s t -x " + std::to_string(columns) + " -y " +
              std::to_string(rows) + " \"'" + probe + "' '" + dir_ + "/pid'; echo \\$? > '" + dir_ +
              "/status'; exec sleep 600\"");
    }

    std::string Screen() const { return Shell(Cmd() + " capture-pane -p -t t"); }
    std::string Flags() const {
        return Shell(Cmd() +
                     " display -p -t t '#{alternate_on} #{cursor_flag} #{keypad_flag} "
                     "#{mouse_button_flag} #{mouse_sgr_flag}'");
    }
    void Keys(const std::string& keys) const { Shell(Cmd() + " send-keys -t t " + keys); }

    // Polls for an external process; gives up after 10 seconds.
    bool WaitFor(const std::function<bool()>& ready) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    bool WaitForText(const std::string& text) const {
        return WaitFor([&] { return Screen().find(text) != std::string::npos; });
    }
    std::string Status() const {
        WaitFor([&] { return !ReadText(dir_ + "/status").empty(); });
        return ReadText(dir_ + "/status");
    }

    std::string dir_;
};

TEST_F(Tmux, KeysArriveAsPcKeysAndExitRestoresTheTerminal) {
    Start(80, 25);
    ASSERT_TRUE(WaitForText("READY ╔═╗ äöü")) << Screen();
    EXPECT_EQ(Flags(), "1 1 1 1 1\n");  // alternate screen, cursor, keypad mode, mouse
    Keys("F2 M-F2 S-IC KP+ M-x C-F5 Enter");
    ASSERT_TRUE(WaitForText("K7 ")) << Screen();
    const std::string screen = Screen();
    for (const char* line :
         {"K1 00 3C", "K2 00 69", "K3 00 52", "K4 2B 00", "K5 00 2D", "K6 00 62", "K7 0D 00"})
        EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
    Keys("q");
    EXPECT_EQ(Status(), "0");
    EXPECT_EQ(Flags(), "0 1 0 0 0\n");
}

TEST_F(Tmux, TerminateSignalRestoresTheTerminal) {
    Start(80, 25);
    ASSERT_TRUE(WaitForText("READY")) << Screen();
    const int pid = std::stoi(ReadText(dir_ + "/pid"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(Status(), "143");
    EXPECT_EQ(Flags(), "0 1 0 0 0\n");
}

TEST_F(Tmux, TooSmallATerminalGetsAMessageAndCode1) {
    Start(70, 20);
    EXPECT_EQ(Status(), "1");
    EXPECT_NE(Screen().find("ZEB braucht ein Terminal von mindestens 80x25 Zeichen (jetzt 70x20)."),
              std::string::npos)
        << Screen();
    EXPECT_EQ(Flags(), "0 1 0 0 0\n");
}

TEST_F(Tmux, ShrinkingShowsAMessageAndGrowingRedraws) {
    Start(80, 25);
    ASSERT_TRUE(WaitForText("READY")) << Screen();
    Shell(Cmd() + " resize-window -t t -x 60 -y 20");
    ASSERT_TRUE(WaitForText("Terminal zu klein: 80x25 nötig, jetzt 60x20")) << Screen();
    Shell(Cmd() + " resize-window -t t -x 80 -y 25");
    ASSERT_TRUE(WaitForText("READY")) << Screen();
    Keys("a");
    ASSERT_TRUE(WaitForText("K1 61 00")) << Screen();
    Keys("q");
    EXPECT_EQ(Status(), "0");
}

}  // namespace
}  // namespace zeb::os
