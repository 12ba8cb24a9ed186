// tmux_session.cpp — the tmux driver of the tests: every operation is one tmux command line.
#include "os/testing/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "os/testing/testing.h"

namespace zeb::os::testing {

// Drives a program inside a private tmux server through shell commands, and polls for what it
// shows or writes to files. A session has its own socket in the given folder, and Start must come
// first because the later commands address the tmux session it creates there. Tests then send keys
// and wait with Poll, which rechecks a condition until a deadline. The destructor stops the
// server, which would otherwise outlive the test.
bool TmuxInstalled() { return !ShellOutput("command -v tmux").empty(); }

bool Poll(const std::function<bool()>& condition, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is checked before the deadline, so even 0 seconds allows one try.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string WaitForLine(const std::string& path, int seconds) {
    const auto line = [&] {
        const std::string text = ReadHostText(path);
        const size_t end = text.find('\n');
        // A line counts only once its newline is there, so a half-written "1" of "12" is not taken
        // for the value.
        return end == std::string::npos ? std::string() : text.substr(0, end);
    };
    Poll([&] { return !line().empty(); }, seconds);
    return line();
}

int WaitForExitCode(const std::string& path, int seconds) {
    const std::string line = WaitForLine(path, seconds);
    // A timeout and a line that is not a number both give -1.
    if (line.empty()) return -1;
    try {
        return std::stoi(line);
    } catch (const std::exception&) {
        return -1;
    }
}

TmuxSession::TmuxSession(const std::string& folder, std::string endedFile)
    : socket_(folder + "/sock"), ended_(std::move(endedFile)) {}

TmuxSession::~TmuxSession() { Run("kill-server"); }

void TmuxSession::Start(const std::string& command, int columns, int rows) const {
    // -f /dev/null keeps the user's tmux settings out, and -d starts the session without needing a
    // terminal here.
    Run("-f /dev/null new-session -d -s t -x " + std::to_string(columns) + " -y " +
        std::to_string(rows) + " " + ShellQuoted(command));
}

std::string TmuxSession::Run(const std::string& args) const {
    // Error output is merged in, so a failed command returns tmux's message as if it were the
    // result.
    return ShellOutput("tmux -S " + ShellQuoted(socket_) + " " + args + " 2>&1");
}

std::string TmuxSession::Screen() const { return Run("capture-pane -p -J -t t"); }

std::string TmuxSession::Line(int index) const {
    const std::string screen = Screen();
    size_t at = 0;
    // Steps past `index` newlines: 0 is the top line, and an index beyond the text returns an
    // empty string.
    for (int i = 0; i < index && at != std::string::npos; ++i) {
        at = screen.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return {};
    return screen.substr(at, screen.find('\n', at) - at);
}

std::string TmuxSession::Display(const std::string& format) const {
    return Run("display -p -t t " + ShellQuoted(format));
}

// Left unquoted so that several key names, such as "Up Enter", reach tmux as separate arguments;
// Type quotes its text and sends it literally with -l.
void TmuxSession::Keys(const std::string& keys) const { Run("send-keys -t t " + keys); }

void TmuxSession::Type(const std::string& text) const {
    Run("send-keys -t t -l " + ShellQuoted(text));
}

void TmuxSession::LogTo(const std::string& file) const {
    // Quoted twice: the file name for the shell that tmux starts, then the whole command for the
    // shell that runs tmux.
    Run("pipe-pane -t t -o " + ShellQuoted("cat >> " + ShellQuoted(file)));
}

bool TmuxSession::WaitFor(const std::string& text, bool present, int seconds) const {
    int polls = 0;
    bool ended = false;
    const bool found = Poll(
        [&] {
            if ((Screen().find(text) != std::string::npos) == present) return true;
            // The program has ended without the text: the screen will not change any more.
            ended = ++polls > 10 && !ended_.empty() && HostFileExists(ended_);
            return ended;
        },
        seconds);
    return found && !ended;
}

}  // namespace zeb::os::testing
