// tmux_session.h — a real terminal for tests: a private tmux server (its socket in a folder of
// the test) with one session "t" running a shell command; keys are sent and the pane, its mode
// flags and its lines read back. Shared by every test that drives a program in a terminal.
#pragma once

#include <functional>
#include <string>

namespace zeb::os::testing {

// Whether tmux can be started.
bool TmuxInstalled();

// Polls until the condition holds; the seconds are only a guard against a hanging program.
bool Poll(const std::function<bool()>& condition, int seconds = 30);

// The first line of a file once it holds one (empty after the guard of Poll).
std::string WaitForLine(const std::string& path, int seconds = 30);
// The number a command wrote into a file when it ended, -1 when none came.
int WaitForExitCode(const std::string& path, int seconds = 30);

class TmuxSession {
  public:
    // A server with its socket in the folder; the session starts with Start. When endedFile is
    // given, waits for screen text give up as soon as it exists (the program ended without it).
    explicit TmuxSession(const std::string& folder, std::string endedFile = {});
    ~TmuxSession();  // ends the server and everything running in it
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Starts the session of columns x rows running the command through /bin/sh.
    void Start(const std::string& command, int columns = 80, int rows = 25) const;
    // A tmux command line ("resize-window -t t -x 60 -y 20"); its output with its errors.
    std::string Run(const std::string& args) const;
    // The pane's text, wrapped lines joined.
    std::string Screen() const;
    // One line of the pane (0-based), without its line end.
    std::string Line(int index) const;
    // A format of the pane ("#{alternate_on} #{cursor_flag}"), with its line end.
    std::string Display(const std::string& format) const;
    void Keys(const std::string& keys) const;  // tmux key names: "F2 M-x Enter"
    void Type(const std::string& text) const;  // the text as it stands
    // Appends everything the pane's program writes to the terminal to a host file.
    void LogTo(const std::string& file) const;

    // Polls the screen until it holds the text (or, with present false, no longer does).
    bool WaitFor(const std::string& text, bool present = true, int seconds = 30) const;
    bool WaitGone(const std::string& text) const { return WaitFor(text, false); }

  private:
    std::string socket_, ended_;
};

}  // namespace zeb::os::testing
