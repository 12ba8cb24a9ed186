// shell_tmux_test.cpp — the real programs in a real terminal: the launcher started under tmux
// runs the shell, which opens an archive, marks entries, closes it and quits; the terminal is
// restored and the launcher's banner printed. A second run shows saved settings that are in
// force, prints a marked listing and leaves the editor with changed text. Needs tmux.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "archive/archive_format.h"
#include "os/dos.h"
#include "os/testing/testing.h"
#include "shell/testing/shell_fixtures.h"

namespace zeb {
namespace {

namespace fs = std::filesystem;

using os::testing::ShellOutput;
using os::testing::ShellQuoted;
using os::testing::WriteHostText;

class Tmux {
  public:
    Tmux(const std::string& dir, std::string statusFile)
        : socket_(dir + "/sock"), status_(std::move(statusFile)) {}
    ~Tmux() { Run("kill-server"); }
    std::string Run(const std::string& args) {
        return ShellOutput("tmux -S " + ShellQuoted(socket_) + " " + args + " 2>&1");
    }
    std::string Screen() { return Run("capture-pane -p -J -t t"); }
    void Keys(const std::string& keys) { Run("send-keys -t t " + keys); }
    // Polls the screen until it holds the text (or no longer does). Gives up when the
    // program has ended without it, or after 20 s, a guard against a hanging program.
    bool WaitFor(const std::string& text, bool present = true) {
        for (int i = 0; i < 2000; ++i) {
            if ((Screen().find(text) != std::string::npos) == present) return true;
            if (i > 10 && fs::exists(status_)) return false;
            ::usleep(10000);
        }
        return false;
    }

  private:
    std::string socket_, status_;
};

// A program directory of its own under root with the four programs, drive C: at root/c.
void InstallPrograms(const fs::path& root, const std::string& moreConfig = "") {
    const fs::path program = root / "zebprog", c = root / "c";
    fs::create_directories(program);
    fs::create_directories(c);
    for (const char* name : {"zeb", "MZEB.ovl", "RZEB.ovl", "XTK.OVL"}) {
        const fs::path from = fs::path(ZEB_PROGRAM_DIR) / name;
        ASSERT_TRUE(fs::exists(from)) << from;
        fs::copy_file(from, program / name);
    }
    WriteHostText(program / "zebos.cnf", "drive C: " + c.string() + "\ndrive D: none\ndrive P: " +
                                             program.string() + "\n" + moreConfig);
}

// Starts the launcher in C: in a tmux session "t" of 80x25; its exit code goes to status.
void StartZeb(Tmux& tmux, const fs::path& root, const std::string& status) {
    const std::string command = "cd " + ShellQuoted((root / "c").string()) + " && " +
                                ShellQuoted((root / "zebprog" / "zeb").string()) + "; echo $? > " +
                                ShellQuoted(status) + "; exec sleep 3600";
    tmux.Run("-f /dev/null new-session -d -s t -x 80 -y 25 " + ShellQuoted(command));
}

TEST(ShellInTmux, OpenMarkCloseQuitRestoresTheTerminal) {
    ASSERT_FALSE(ShellOutput("command -v tmux").empty())
        << "tmux is needed for the terminal tests (the CI script installs it)";
    const fs::path root = os::testing::TempDir("shell-tmux");
    const fs::path c = root / "c";
    ASSERT_NO_FATAL_FAILURE(InstallPrograms(root));
    std::vector<testing::TestEntry> entries(2);
    entries[0].name = "FIRST";
    entries[0].extension = "TXT";
    entries[0].original = 100;
    entries[0].dataLength = 40;
    entries[1].name = "SECOND";
    entries[1].original = 300;
    entries[1].dataLength = 90;
    WriteHostText(c / "TEST.ZEB", testing::ArchiveBytes("", entries));

    const std::string status = (root / "status").string();
    Tmux tmux(root.string(), status);
    StartZeb(tmux, root, status);

    ASSERT_TRUE(tmux.WaitFor("Inhaltsverzeichnis")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("TEST     ZEB")) << tmux.Screen();
    EXPECT_EQ(tmux.Run("display -p -t t '#{alternate_on}'"), "1\n");
    tmux.Keys("IC");
    ASSERT_TRUE(tmux.WaitFor("Archivinhalt")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("Archiv C:\\TEST.ZEB")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor(" Total:     2 file(s)  Size: 400")) << tmux.Screen();
    tmux.Keys("Space");
    tmux.Keys("Down");
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.WaitFor("Gewählte Dateien: 2 ")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("Gewählte Dateien: 400 ")) << tmux.Screen();
    tmux.Keys("S-IC");
    ASSERT_TRUE(tmux.WaitFor("Archivinhalt", false)) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("Inhaltsverzeichnis")) << tmux.Screen();
    tmux.Keys("M-x");
    ASSERT_TRUE(tmux.WaitFor("ZEB beendet.")) << tmux.Screen();
    for (int i = 0; i < 2000 && !fs::exists(status); ++i) ::usleep(10000);
    std::ifstream in(status);
    int code = -1;
    in >> code;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(tmux.Run("display -p -t t '#{alternate_on} #{cursor_flag} #{mouse_any_flag}'"),
              "0 1 0\n");
    EXPECT_EQ(tmux.Screen().find("Inhaltsverzeichnis"), std::string::npos);
    EXPECT_FALSE(fs::exists(c / "rqstfZEB.&&&"));
}

// TERM to the launcher while the shell runs: the shell ends first and gives the terminal back,
// then the launcher ends by the signal; nothing of the run is left running.
TEST(ShellInTmux, TermToTheLauncherEndsTheShellAndRestoresTheTerminal) {
    ASSERT_FALSE(ShellOutput("command -v tmux").empty())
        << "tmux is needed for the terminal tests (the CI script installs it)";
    const fs::path root = os::testing::TempDir("shell-tmux-term");
    const fs::path program = root / "zebprog", c = root / "c";
    fs::create_directories(program);
    fs::create_directories(c);
    for (const char* name : {"zeb", "MZEB.ovl", "RZEB.ovl", "XTK.OVL"}) {
        const fs::path from = fs::path(ZEB_PROGRAM_DIR) / name;
        ASSERT_TRUE(fs::exists(from)) << from;
        fs::copy_file(from, program / name);
    }
    WriteHostText(program / "zebos.cnf", "drive C: " + c.string() + "\ndrive D: none\ndrive P: " +
                                             program.string() + "\n");
    const std::string status = (root / "status").string();
    const std::string modes = (root / "modes").string();
    Tmux tmux(root.string(), status);
    const std::string command =
        "cd " + ShellQuoted(c.string()) + " && " + ShellQuoted((program / "zeb").string()) +
        "; echo $? > " + ShellQuoted(status) + ".part; stty -a > " + ShellQuoted(modes) + "; mv " +
        ShellQuoted(status) + ".part " + ShellQuoted(status) + "; exec sleep 3600";
    tmux.Run("-f /dev/null new-session -d -s t -x 80 -y 25 " + ShellQuoted(command));
    ASSERT_TRUE(tmux.WaitFor("Inhaltsverzeichnis")) << tmux.Screen();
    EXPECT_EQ(tmux.Run("display -p -t t '#{alternate_on}'"), "1\n");

    // The launcher: the only child of the pane's shell; the shell: the launcher's only child.
    const auto childOf = [](int parent) {
        const std::string proc = "/proc/" + std::to_string(parent) + "/task/*/children";
        return std::atoi(ShellOutput("cat " + proc).c_str());
    };
    const int launcher = childOf(std::atoi(tmux.Run("display -p -t t '#{pane_pid}'").c_str()));
    ASSERT_GT(launcher, 0);
    const int shell = childOf(launcher);
    ASSERT_GT(shell, 0);
    ASSERT_EQ(::kill(launcher, SIGTERM), 0);

    for (int i = 0; i < 2000 && !fs::exists(status); ++i) ::usleep(10000);
    std::ifstream in(status);
    int code = -1;
    in >> code;
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(shell))) << "the shell runs on";
    EXPECT_EQ(tmux.Run("display -p -t t '#{alternate_on} #{cursor_flag} #{mouse_any_flag}'"),
              "0 1 0\n");
    std::ifstream modesIn(modes);
    const std::string stty((std::istreambuf_iterator<char>(modesIn)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    EXPECT_FALSE(fs::exists(c / "LOCKZEB.&&&"));
}

TEST(ShellInTmux, ActiveSettingsShowCountersFollowMarksAndTheEditorAsks) {
    ASSERT_FALSE(ShellOutput("command -v tmux").empty())
        << "tmux is needed for the terminal tests (the CI script installs it)";
    const fs::path root = os::testing::TempDir("shell-tmux-marks");
    const fs::path c = root / "c", printer = root / "printer.txt";
    ASSERT_NO_FATAL_FAILURE(InstallPrograms(root, "printer file " + printer.string() + "\n"));
    WriteHostText(c / "NOTE.TXT", "keep me\r\n");
    WriteHostText(c / "OTHER.DAT", "not listed under the mask");
    // Saved settings with a password and a mask: both show on the directory window's frame.
    std::string settings;
    for (std::string_view text : {"    0    0    0    0", "n   q", "geheim", "*.TXT"}) {
        std::string record(80, '\0');
        record[0] = static_cast<char>(text.size());
        record.replace(1, text.size(), text);
        settings += record;
    }
    WriteHostText(root / "zebprog" / "ZEB.CNF", settings);
    const std::string status = (root / "status").string();
    Tmux tmux(root.string(), status);
    StartZeb(tmux, root, status);
    ASSERT_TRUE(tmux.WaitFor("NOTE     TXT")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor(" Dateimaske: *.TXT ")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor(" Passwort gesetzt ")) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find("OTHER"), std::string::npos);

    // Printing the listing takes the marks, and the counters follow; F2 then packs nothing.
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.WaitFor("Gew\u00e4hlte Datei: 1 ")) << tmux.Screen();
    tmux.Keys("C-F8");
    ASSERT_TRUE(tmux.WaitFor("Ist der Drucker bereit?")) << tmux.Screen();
    tmux.Keys("M-j");
    ASSERT_TRUE(tmux.WaitFor("Gew\u00e4hlte Datei: 0 ")) << tmux.Screen();
    tmux.Keys("F2");
    ASSERT_TRUE(tmux.WaitFor("Es wurden keine Dateien gew\u00e4hlt")) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Es wurden keine Dateien", false)) << tmux.Screen();

    // Changed text in the editor: Esc asks; Esc again goes back, "Nein" discards.
    tmux.Keys("S-F8");
    ASSERT_TRUE(tmux.WaitFor("Edit Datei")) << tmux.Screen();
    tmux.Run("send-keys -t t -l note.txt");
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("F2 Speichern")) << tmux.Screen();
    tmux.Run("send-keys -t t -l xyz");
    ASSERT_TRUE(tmux.WaitFor("xyzkeep me")) << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor("Ge\u00e4nderten Text speichern?")) << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor("Ge\u00e4nderten Text speichern?", false)) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("xyzkeep me")) << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor("Ge\u00e4nderten Text speichern?")) << tmux.Screen();
    tmux.Keys("M-n");
    ASSERT_TRUE(tmux.WaitFor("F2 Speichern", false)) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("Inhaltsverzeichnis")) << tmux.Screen();
    EXPECT_EQ(os::testing::ReadHostText(c / "NOTE.TXT"), "keep me\r\n");

    tmux.Keys("M-x");
    ASSERT_TRUE(tmux.WaitFor("ZEB beendet.")) << tmux.Screen();
}

}  // namespace
}  // namespace zeb
