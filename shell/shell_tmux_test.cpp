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
#include "os/testing/tmux_session.h"
#include "shell/testing/shell_fixtures.h"

namespace zeb {
namespace {

namespace fs = std::filesystem;

using os::testing::ShellOutput;
using os::testing::ShellQuoted;
using os::testing::WriteHostText;

using os::testing::TmuxSession;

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
void StartZeb(const TmuxSession& tmux, const fs::path& root, const std::string& status) {
    tmux.Start("cd " + ShellQuoted((root / "c").string()) + " && " +
               ShellQuoted((root / "zebprog" / "zeb").string()) + "; echo $? > " +
               ShellQuoted(status) + "; exec sleep 3600");
}

TEST(ShellInTmux, OpenMarkCloseQuitRestoresTheTerminal) {
    ASSERT_TRUE(os::testing::TmuxInstalled())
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
    TmuxSession tmux(root.string(), status);
    StartZeb(tmux, root, status);

    ASSERT_TRUE(tmux.WaitFor("Inhaltsverzeichnis")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("TEST     ZEB")) << tmux.Screen();
    EXPECT_EQ(tmux.Display("#{alternate_on}"), "1\n");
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
    EXPECT_EQ(os::testing::WaitForExitCode(status), 0);
    EXPECT_EQ(tmux.Display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0\n");
    EXPECT_EQ(tmux.Screen().find("Inhaltsverzeichnis"), std::string::npos);
    EXPECT_FALSE(fs::exists(c / "rqstfZEB.&&&"));
}

// TERM to the launcher while the shell runs: the shell ends first and gives the terminal back,
// then the launcher ends by the signal; nothing of the run is left running.
TEST(ShellInTmux, TermToTheLauncherEndsTheShellAndRestoresTheTerminal) {
    ASSERT_TRUE(os::testing::TmuxInstalled())
        << "tmux is needed for the terminal tests (the CI script installs it)";
    const fs::path root = os::testing::TempDir("shell-tmux-term");
    const fs::path program = root / "zebprog", c = root / "c";
    ASSERT_NO_FATAL_FAILURE(InstallPrograms(root));
    const std::string status = (root / "status").string();
    const std::string modes = (root / "modes").string();
    TmuxSession tmux(root.string(), status);
    const std::string command =
        "cd " + ShellQuoted(c.string()) + " && " + ShellQuoted((program / "zeb").string()) +
        "; echo $? > " + ShellQuoted(status) + ".part; stty -a > " + ShellQuoted(modes) + "; mv " +
        ShellQuoted(status) + ".part " + ShellQuoted(status) + "; exec sleep 3600";
    tmux.Start(command);
    ASSERT_TRUE(tmux.WaitFor("Inhaltsverzeichnis")) << tmux.Screen();
    EXPECT_EQ(tmux.Display("#{alternate_on}"), "1\n");

    // The launcher: the only child of the pane's shell; the shell: the launcher's only child.
    const auto childOf = [](int parent) {
        const std::string proc = "/proc/" + std::to_string(parent) + "/task/*/children";
        return std::atoi(ShellOutput("cat " + proc).c_str());
    };
    const int launcher = childOf(std::atoi(tmux.Display("#{pane_pid}").c_str()));
    ASSERT_GT(launcher, 0);
    const int shell = childOf(launcher);
    ASSERT_GT(shell, 0);
    ASSERT_EQ(::kill(launcher, SIGTERM), 0);

    EXPECT_EQ(os::testing::WaitForExitCode(status), 128 + SIGTERM);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(shell))) << "the shell runs on";
    EXPECT_EQ(tmux.Display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0\n");
    std::ifstream modesIn(modes);
    const std::string stty((std::istreambuf_iterator<char>(modesIn)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    EXPECT_FALSE(fs::exists(c / "LOCKZEB.&&&"));
}

TEST(ShellInTmux, ActiveSettingsShowCountersFollowMarksAndTheEditorAsks) {
    ASSERT_TRUE(os::testing::TmuxInstalled())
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
    TmuxSession tmux(root.string(), status);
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
    tmux.Type("note.txt");
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("F2 Speichern")) << tmux.Screen();
    tmux.Type("xyz");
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

// Screen cells of UTF-8 text: its code points.
size_t Cells(const std::string& text) {
    size_t n = 0;
    for (const char ch : text) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

// A program directory of its own with C: mapped to a folder, the launcher started in it under
// tmux at the given size, and the exit status read when it ends.
class TerminalRun {
  public:
    TerminalRun(const std::string& name, const std::string& cnfLines, int columns = 80,
                int rows = 25)
        : root(os::testing::TempDir(name)),
          program(root / "zebprog"),
          c(root / "c"),
          status((root / "status").string()),
          width(columns),
          height(rows),
          tmux(root.string(), status) {
        fs::create_directories(program);
        fs::create_directories(c);
        for (const char* file : {"zeb", "MZEB.ovl", "RZEB.ovl", "XTK.OVL"})
            fs::copy_file(fs::path(ZEB_PROGRAM_DIR) / file, program / file);
        WriteHostText(program / "zebos.cnf", "drive C: " + c.string() +
                                                 "\ndrive D: none\ndrive P: " + program.string() +
                                                 "\n" + cnfLines);
    }
    void Start() {
        tmux.Start("cd " + ShellQuoted(c.string()) + " && " +
                       ShellQuoted((program / "zeb").string()) + "; echo $? > " +
                       ShellQuoted(status) + "; exec sleep 3600",
                   width, height);
    }
    std::string Line(int index) { return tmux.Line(index); }
    // Alt+X, then the exit status of the launcher.
    int Quit() {
        tmux.Keys("M-x");
        return os::testing::WaitForExitCode(status);
    }

    fs::path root, program, c;
    std::string status;
    int width, height;
    TmuxSession tmux;
};

TEST(ShellInTmux, ALargerTerminalShowsTheScreenInItsMiddleAndClicksFindIt) {
    ASSERT_TRUE(os::testing::TmuxInstalled()) << "tmux is needed";
    TerminalRun run("shell-tmux-large", "", 120, 40);
    run.Start();
    ASSERT_TRUE(run.tmux.WaitFor("Inhaltsverzeichnis")) << run.tmux.Screen();
    const std::string margin(20, ' ');
    EXPECT_EQ(run.Line(0), "");
    EXPECT_EQ(run.Line(7).substr(0, 29), margin + "  Datei  ") << run.tmux.Screen();
    EXPECT_EQ(run.Line(31).substr(0, 22), margin + " F") << run.tmux.Screen();  // status line
    // A click on "Datei" at screen column 3, row 1 opens its menu.
    run.tmux.Type("\x1b[<0;23;8M\x1b[<0;23;8m");
    ASSERT_TRUE(run.tmux.WaitFor("Add to archive")) << run.tmux.Screen();
    run.tmux.Keys("Escape");
    ASSERT_TRUE(run.tmux.WaitFor("Add to archive", false)) << run.tmux.Screen();
    // A click beside the screen does nothing.
    run.tmux.Type("\x1b[<0;3;8M\x1b[<0;3;8m");
    run.tmux.Run("resize-window -t t -x 80 -y 25");
    os::testing::Poll([&] { return run.Line(0).substr(0, 7) == "  Datei"; }, 5);
    EXPECT_EQ(run.Line(0).substr(0, 7), "  Datei") << run.tmux.Screen();
    EXPECT_EQ(run.tmux.Screen().find("Add to archive"), std::string::npos);
    EXPECT_EQ(run.Quit(), 0);
}

TEST(ShellInTmux, TheCriticalErrorQuestionIsAloneOnADimmedScreen) {
    ASSERT_TRUE(os::testing::TmuxInstalled()) << "tmux is needed";
    // A: is a floppy folder that is not there: the drive is not ready.
    TerminalRun run("shell-tmux-critical",
                    "drive A: " + os::testing::TempDir("shell-tmux-nofloppy") + "/missing\n");
    run.Start();
    ASSERT_TRUE(run.tmux.WaitFor("Inhaltsverzeichnis")) << run.tmux.Screen();
    run.tmux.Keys("F5");
    ASSERT_TRUE(run.tmux.WaitFor("Verzeichnis wechseln")) << run.tmux.Screen();
    run.tmux.Type("A:\\");
    run.tmux.Keys("Enter");
    const std::string question = " Laufwerk ist nicht bereit  (W)iederholen  (A)bbruch";
    ASSERT_TRUE(run.tmux.WaitFor(question)) << run.tmux.Screen();
    const auto colours = [&] {  // the colour changes of rows 1 to 24, in order
        const std::string screen = run.tmux.Run("capture-pane -p -e -t t -S 0 -E 23");
        std::string codes;
        for (size_t at = screen.find("\x1b["); at != std::string::npos;
             at = screen.find("\x1b[", at + 1))
            codes += screen.substr(at + 1, screen.find('m', at) - at);
        return codes;
    };
    EXPECT_EQ(colours(), "[90m[40m");  // dark grey on black, every cell
    EXPECT_EQ(run.tmux.Display("#{cursor_x} #{cursor_y} #{cursor_flag}"),
              std::to_string(question.size()) + " 24 1\n");
    run.tmux.Keys("Enter");  // the dialog's OK does not answer the question
    ::usleep(200000);
    EXPECT_EQ(run.Line(24).find(question), 0u);
    EXPECT_EQ(colours(), "[90m[40m");
    run.tmux.Keys("a");
    ASSERT_TRUE(run.tmux.WaitFor(question, false)) << run.tmux.Screen();
    ASSERT_TRUE(run.tmux.WaitFor("Verzeichnis wechseln")) << run.tmux.Screen();
    EXPECT_NE(colours(), "[90m[40m");
    run.tmux.Keys("Enter");   // the error box
    run.tmux.Keys("Escape");  // the dialog
    ASSERT_TRUE(run.tmux.WaitFor("Verzeichnis wechseln", false)) << run.tmux.Screen();
    EXPECT_EQ(run.Quit(), 0);
}

TEST(ShellInTmux, ALongMessageWidensItsFrame) {
    ASSERT_TRUE(os::testing::TmuxInstalled()) << "tmux is needed";
    const fs::path floppy = fs::path(os::testing::TempDir("shell-tmux-floppy"));
    TerminalRun run("shell-tmux-long", "drive A: " + floppy.string() + " capacity 60000\n");
    // Deleting the small entry leaves a temporary archive larger than the floppy's free space.
    WriteHostText(floppy / "T.ZEB",
                  testing::ArchiveBytes("", {testing::Entry("SMALL", "TXT", 100, 100),
                                             testing::Entry("BIG", "BIN", 40000, 40000)}));
    const std::string archive = os::testing::ReadHostText(floppy / "T.ZEB");
    run.Start();
    ASSERT_TRUE(run.tmux.WaitFor("Inhaltsverzeichnis")) << run.tmux.Screen();
    run.tmux.Keys("F5");
    ASSERT_TRUE(run.tmux.WaitFor("Verzeichnis wechseln")) << run.tmux.Screen();
    run.tmux.Type("A:\\");
    run.tmux.Keys("Enter");
    ASSERT_TRUE(run.tmux.WaitFor("T        ZEB")) << run.tmux.Screen();
    run.tmux.Keys("IC");
    ASSERT_TRUE(run.tmux.WaitFor("SMALL    TXT")) << run.tmux.Screen();
    run.tmux.Keys("Space");
    run.tmux.Keys("C-F5");
    ASSERT_TRUE(run.tmux.WaitFor("Ja")) << run.tmux.Screen();
    run.tmux.Keys("j");
    const std::string text = "Nicht genug Speicher zum kopieren von C:\\ TMPAZEB.&&& nach A:";
    ASSERT_TRUE(run.tmux.WaitFor(text)) << run.tmux.Screen();
    // Columns 9 to 71: the frame one column beyond either end of the text.
    const std::string bar = [] {
        std::string s;
        for (int i = 0; i < 61; ++i) s += "\xe2\x95\x90";
        return s;
    }();
    const std::string row8 = run.Line(7), row10 = run.Line(9), row12 = run.Line(11);
    const size_t top = row8.find("\xe2\x95\x94" + bar + "\xe2\x95\x97");
    const size_t middle = row10.find("\xe2\x95\x91" + text + "\xe2\x95\x91");
    const size_t bottom = row12.find("\xe2\x95\x9a" + bar + "\xe2\x95\x9d");
    ASSERT_NE(top, std::string::npos) << run.tmux.Screen();
    ASSERT_NE(middle, std::string::npos) << run.tmux.Screen();
    ASSERT_NE(bottom, std::string::npos) << run.tmux.Screen();
    EXPECT_EQ(Cells(row8.substr(0, top)), 8u);
    EXPECT_EQ(Cells(row10.substr(0, middle)), 8u);
    EXPECT_EQ(Cells(row12.substr(0, bottom)), 8u);
    run.tmux.Keys("Enter");
    ASSERT_TRUE(run.tmux.WaitFor(text, false)) << run.tmux.Screen();
    EXPECT_EQ(os::testing::ReadHostText(floppy / "T.ZEB"), archive);  // nothing changed
    run.tmux.Keys("S-IC");
    ASSERT_TRUE(run.tmux.WaitFor("Archivinhalt", false)) << run.tmux.Screen();
    EXPECT_EQ(run.Quit(), 0);
}

}  // namespace
}  // namespace zeb
