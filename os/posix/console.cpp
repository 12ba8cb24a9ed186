// console.cpp — standard streams, terminal questions, Ctrl+C and wildcards on the host.
#include "os/console.h"

#include <fnmatch.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/process.h"

namespace zeb::os {
namespace {

volatile sig_atomic_t interruptCount = 0;

void OnInterrupt(int) {
    interruptCount = interruptCount + 1;
    if (interruptCount >= 2) Exit(130);  // a second Ctrl+C: the user insists
}

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void WriteOut(std::string_view text) { WriteAll(STDOUT_FILENO, text); }
void WriteErr(std::string_view text) { WriteAll(STDERR_FILENO, text); }

std::optional<std::string> ReadAllInput(size_t limit) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            if (Interrupted()) return std::nullopt;
            continue;
        }
        if (n < 0 && errno == EBADF) return text;  // no standard input at all: nothing in it
        if (n < 0) return std::nullopt;
        if (n == 0) return text;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > limit) return std::nullopt;
    }
}

std::optional<std::string> AskLine(std::string_view prompt, bool echo) {
    if (!StdinIsTerminal()) return std::nullopt;
    WriteErr(prompt);
    termios saved{};
    const bool changed = !echo && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (changed) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // A restore at exit too, should the program end while the question is open.
    const int restore =
        changed ? AtExit([saved] { ::tcsetattr(STDIN_FILENO, TCSANOW, &saved); }) : -1;
    std::string line;
    bool complete = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) break;  // Ctrl+C: the caller sees Interrupted()
        if (n <= 0) break;
        if (c == '\n') {
            complete = true;
            break;
        }
        if (line.size() < 4096) line += c;
    }
    if (changed) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        CancelAtExit(restore);
        if (!complete) WriteErr("\n");
    }
    if (!complete && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void InstallInterruptHandler() {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a question that waits for a line sees EINTR
    sigaction(SIGINT, &sa, nullptr);
    // A reader that goes away (zeb l | head) must not end a run half-way through an archive.
    signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() { return interruptCount != 0; }

bool HostWildcardMatch(std::string_view pattern, std::string_view text) {
    return ::fnmatch(std::string(pattern).c_str(), std::string(text).c_str(), 0) == 0;
}

}  // namespace zeb::os
