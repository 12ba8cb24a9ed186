// terminal_backend.cpp — the 80x25 screen on a terminal: raw mode, changed cells only, keys.
#include "os/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/config.h"
#include "os/posix/host.h"
#include "os/process.h"
#include "os/screen_model.h"
#include "os/terminal_render.h"

namespace zeb::os {
namespace {

// Shows the screen on a terminal and turns its input into events. The first Present or NextEvent
// saves the terminal settings, installs the signal handlers and switches modes; Restore or a fatal
// signal switches them back. Handlers for resizing and resuming only leave flags in the shared
// terminal state, and the normal code does the redrawing later. Input bytes go from poll and read
// into the decoder, whose clock must also advance so that a lone Esc can be told from the start of
// a sequence. While the terminal is too small, a message replaces the screen and events are
// discarded.
constexpr int kInputFd = 0, kOutputFd = 1;

// Alternate screen, hidden cursor, no autowrap (the cell at 80,25 must not scroll), keypad
// application mode (Gray + and -), Meta sends Esc (xterm's Alt+X), mouse with SGR reports,
// bracketed paste off.
constexpr char kEnterModes[] =
    "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b=\x1b[?1036h\x1b[?2004l\x1b[?1000h\x1b[?1002h\x1b[?1006h";
// Undoes the modes above and also resets colours. Leaving the alternate screen comes last, so the
// user's earlier screen reappears after everything else is reset.
constexpr char kLeaveModes[] =
    "\x1b[0m\x1b[?25h\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b>\x1b[?1l\x1b[?1036l\x1b[?7h"
    "\x1b[?2004l\x1b[?1049l";

// Shared with the signal handlers; only async-signal-safe calls touch it there.
struct TerminalState {
    // The user's settings, read once before the first switch and put back on every leave.
    termios saved{};
    // Prepared in advance, so a handler only has to apply it.
    termios raw{};
    volatile sig_atomic_t active = 0;   // our modes are on
    volatile sig_atomic_t resized = 0;  // SIGWINCH seen
    volatile sig_atomic_t resumed = 0;  // continued after a stop: redraw everything
    // Indexed by signal number; only fatal signals we took over have an entry.
    struct sigaction previous[NSIG] = {};
};
TerminalState terminal;

void WriteAll(const char* data, size_t size) { host::WriteAll(kOutputFd, {data, size}); }

void LeaveTerminal() {  // async-signal-safe
    if (!terminal.active) return;
    // Cleared before the work starts, so a handler arriving in the middle doesn't leave a second
    // time.
    terminal.active = 0;
    WriteAll(kLeaveModes, sizeof kLeaveModes - 1);
    ::tcsetattr(kInputFd, TCSAFLUSH, &terminal.saved);
}

void EnterTerminal() {  // async-signal-safe
    ::tcsetattr(kInputFd, TCSAFLUSH, &terminal.raw);
    WriteAll(kEnterModes, sizeof kEnterModes - 1);
    terminal.active = 1;
    // The alternate screen no longer matches what the renderer remembers, so the next Present has
    // to draw every cell.
    terminal.resumed = 1;
}

constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
                                 SIGSEGV, SIGABRT, SIGBUS, SIGFPE,  SIGILL};

// Restores the terminal, then lets an earlier handler (the platform's clean-up) run, then
// dies by the same signal so the parent sees it.
void OnFatalSignal(int sig, siginfo_t* info, void* context) {
    LeaveTerminal();
    const struct sigaction& previous = terminal.previous[sig];
    // sa_handler and sa_sigaction may share storage, so the flag decides which one is valid to
    // call.
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction != nullptr) previous.sa_sigaction(sig, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
               previous.sa_handler != nullptr) {
        previous.sa_handler(sig);
    }
    struct sigaction fallback {};
    // Without the default action, the raise below would enter this handler again.
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    // A signal is blocked while its own handler runs. Unblocking it makes the raise take effect
    // here instead of after the return.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

void OnStop(int) {
    // The interrupted code may be about to test errno, which the calls below can change.
    const int savedErrno = errno;
    // The shell must get its normal screen and line editing back before the process stops.
    LeaveTerminal();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    // Keeps our handler while the default action does the actual stopping, so that it can be
    // reinstated for the next Ctrl+Z.
    struct sigaction ours {};
    ::sigaction(SIGTSTP, &stop, &ours);
    // SIGTSTP is blocked inside its handler; left so, the raise would stay pending and the
    // terminal would be set up again before the stop.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    ::sigaction(SIGTSTP, &ours, nullptr);
    EnterTerminal();
    errno = savedErrno;
}

void OnContinue(int) {
    // After a stop we did not see (SIGSTOP) the shell may have reset the terminal.
    const int savedErrno = errno;
    // After a stop through OnStop, active is still 0 here and OnStop does the entering itself.
    if (terminal.active) EnterTerminal();
    errno = savedErrno;
}

void OnResize(int) { terminal.resized = 1; }

void InstallSignalHandlers() {
    for (const int sig : kFatalSignals) {
        struct sigaction previous {};
        ::sigaction(sig, nullptr, &previous);
        // A signal the parent chose to ignore stays ignored, as SIGHUP does under nohup.
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
        // Stored before our handler goes in, as the handler reads this entry as soon as the signal
        // arrives.
        terminal.previous[sig] = previous;
        struct sigaction action {};
        action.sa_sigaction = OnFatalSignal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // Lets an interrupted read or write go on after a stop instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    action.sa_handler = OnStop;
    ::sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = OnContinue;
    ::sigaction(SIGCONT, &action, nullptr);
    action.sa_flags = 0;  // a resize interrupts the key wait
    action.sa_handler = OnResize;
    ::sigaction(SIGWINCH, &action, nullptr);
}

bool TerminalSize(int& columns, int& rows) {
    winsize size{};
    // Some terminals report 0x0; that counts as unknown, not as too small.
    if (::ioctl(kOutputFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

std::string SizeText(int columns, int rows) {
    return std::to_string(columns) + "x" + std::to_string(rows);
}

class TerminalBackend : public ScreenBackend {
  public:
    TerminalBackend() {
        const char* term = std::getenv("TERM");
        // A prefix match, so variants such as linux-16color count too.
        decoder_.SetLinuxConsole(term != nullptr && std::strncmp(term, "linux", 5) == 0);
        lastTick_ = std::chrono::steady_clock::now();
    }

    void Present(const Cell (&cells)[kScreenRows][kScreenColumns], int cursorColumn, int cursorRow,
                 bool cursorVisible) override {
        if (!Enter()) return;
        bool full = false;
        if (terminal.resized) {
            // Cleared before the size is read, so a resize arriving meanwhile sets it again and
            // isn't lost.
            terminal.resized = 0;
            full = true;
            CheckSize();
        }
        if (terminal.resumed) {
            terminal.resumed = 0;
            full = true;
        }
        if (!sizeOk_) {
            // The message is written once and again only after a resize or resume, not on every
            // Present.
            if (full || !messageShown_) {
                std::string out = "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
                out += "Terminal zu klein: 80x25 n\xc3\xb6tig, jetzt " + SizeText(columns_, rows_);
                out +=
                    "\x1b[2;1HTerminal too small: 80x25 needed, now " + SizeText(columns_, rows_);
                WriteAll(out.data(), out.size());
                messageShown_ = true;
            }
            // The message has overwritten the cells, so the first picture after enlarging must be
            // complete.
            renderer_.Invalidate();
            return;
        }
        messageShown_ = false;
        if (full) renderer_.Invalidate();
        const std::string out = renderer_.Render(cells, cursorColumn, cursorRow, cursorVisible);
        if (!out.empty()) WriteAll(out.data(), out.size());
    }

    std::optional<InputEvent> NextEvent(int timeoutMs) override {
        Enter();
        const auto start = std::chrono::steady_clock::now();
        auto spentMs = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start)
                .count();
        };
        for (;;) {
            // Flags set during the last wait are handled before input is judged by sizeOk_ and
            // origin_.
            if (terminal.resized || terminal.resumed) PresentScreen();
            if (std::optional<InputEvent> event = Decode()) {
                if (!sizeOk_) continue;  // nothing is visible: keys would act blindly
                // A mouse event that can't be mapped to the screen is dropped, and the wait goes
                // on.
                if (event->kind == InputEvent::Kind::Mouse && !MouseToScreen(event->mouse, origin_))
                    continue;
                return event;
            }
            // Each round waits only for what is left: with a timeout of 200 and 150 ms spent, 50.
            // The lower bound of 0 matters because a negative value makes poll wait forever.
            int wait = timeoutMs < 0
                           ? -1
                           : static_cast<int>(std::max<long long>(0, timeoutMs - spentMs()));
            // An unfinished sequence shortens even an endless wait, so that the loop comes back to
            // Decode and advances the decoder's clock.
            if (decoder_.Pending() && (wait < 0 || wait > kEscTimeout)) wait = kEscTimeout;
            pollfd p{kInputFd, POLLIN, 0};
            const int ready = ::poll(&p, 1, wait);
            if (ready > 0) {
                char bytes[512];
                const ssize_t n = ::read(kInputFd, bytes, sizeof bytes);
                if (n > 0) {
                    decoder_.Feed(std::string_view(bytes, static_cast<size_t>(n)));
                    // The idle time before these bytes must not count towards the Esc timeout of a
                    // sequence they begin.
                    lastTick_ = std::chrono::steady_clock::now();
                    continue;
                }
                if (n == 0 || (errno != EINTR && errno != EAGAIN)) {  // the terminal is gone
                    Exit(1);
                }
            }
            if (timeoutMs >= 0 && spentMs() >= timeoutMs) {
                // One last decode, as the time just spent may have completed a pending key.
                std::optional<InputEvent> event = Decode();
                if (!sizeOk_ || (event && event->kind == InputEvent::Kind::Mouse &&
                                 !MouseToScreen(event->mouse, origin_)))
                    return std::nullopt;
                return event;
            }
        }
    }

    void Bell() override { WriteAll("\a", 1); }

    void Restore() override {
        // Final: Enter refuses from now on, so a late Present can't switch the modes on again.
        finished_ = true;
        LeaveTerminal();
    }

    // Raw mode and the screen modes start with the first drawing or key wait, so a program
    // that never uses the screen (the launcher until its error window) leaves the terminal
    // alone for the programs it starts. False once restored at the end.
    bool Enter() {
        if (finished_) return false;
        if (!entered_) {
            // Set even if tcgetattr fails, so a stdin that isn't a terminal is tried only once.
            entered_ = true;
            if (::tcgetattr(kInputFd, &terminal.saved) != 0) return false;
            terminal.raw = terminal.saved;
            ::cfmakeraw(&terminal.raw);
            // A read returns as soon as one byte is there, with no timer; the timeouts come from
            // poll.
            terminal.raw.c_cc[VMIN] = 1;
            terminal.raw.c_cc[VTIME] = 0;
            // The handlers need saved and raw filled in, and must be in place before the modes
            // change.
            InstallSignalHandlers();
            EnterTerminal();
        }
        return terminal.active != 0;
    }

    // Checks the size; false when the terminal is below 80x25.
    bool CheckSize() {
        // If the size is unknown, the last known one stays, at first 80x25, so the check passes.
        int columns = kScreenColumns, rows = kScreenRows;
        if (TerminalSize(columns, rows)) {
            columns_ = columns;
            rows_ = rows;
        }
        // Both directions must fit: 100x24 is too small.
        sizeOk_ = columns_ >= kScreenColumns && rows_ >= kScreenRows;
        if (sizeOk_) {
            origin_ = OriginFor(columns_, rows_, CurrentPlatformConfig().screenCentred);
            renderer_.SetOrigin(origin_);
        }
        return sizeOk_;
    }

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }

  private:
    std::optional<InputEvent> Decode() {
        const auto now = std::chrono::steady_clock::now();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTick_).count();
        // lastTick_ moves only once a whole millisecond has passed, so quick calls add up: after
        // three calls 0.4 ms apart, 1 ms is passed on.
        if (ms > 0) {
            decoder_.Advance(static_cast<int>(ms));
            lastTick_ = now;
        }
        return decoder_.NextEvent();
    }

    KeyDecoder decoder_;
    std::chrono::steady_clock::time_point lastTick_;
    TerminalRenderer renderer_;
    ScreenOrigin origin_;
    int columns_ = kScreenColumns, rows_ = kScreenRows;
    bool sizeOk_ = true;
    bool messageShown_ = false;
    bool entered_ = false, finished_ = false;
};

}  // namespace

std::unique_ptr<ScreenBackend> MakeTerminalBackend() {
    auto backend = std::make_unique<TerminalBackend>();
    // Checked before any mode is switched, so the message appears as ordinary text and nothing has
    // to be restored.
    if (!backend->CheckSize()) {
        const std::string size = SizeText(backend->Columns(), backend->Rows());
        const std::string message =
            "ZEB braucht ein Terminal von mindestens 80x25 Zeichen (jetzt " + size +
            ").\nZEB needs a terminal of at least 80x25 characters (now " + size + ").\n";
        ssize_t ignored = ::write(2, message.data(), message.size());
        (void)ignored;
        Exit(1);
    }
    return backend;
}

}  // namespace zeb::os
