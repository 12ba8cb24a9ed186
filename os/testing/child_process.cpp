// child_process.cpp — fork, exec, pipes and terminals for process tests.
#include "os/testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "os/testing/testing.h"

namespace zeb::os::testing {

// Forks a child process, wires its standard streams to pipes, files, /dev/null or a new terminal,
// and gathers what it printed and how it ended. Both constructors fill this state and give Launch
// a function to run in the child; the parent then writes, signals and reads through the
// descriptors kept here, where -1 means none. WaitForError and Wait append to the same result, so
// error text read early is still in the final one. Wait reaps the child once and afterwards
// returns the stored result; the destructor kills and reaps a started child that was not waited
// for.
struct StartedChild::State {
    pid_t pid = -1;
    int input = -1;     // this process's end of standard input
    int out = -1;       // read end of standard output, or the terminal
    int err = -1;       // read end of standard error
    int terminal = -1;  // the terminal's master side
    std::string outPath, errPath;
    ChildResult result;
    bool waited = false;
};

namespace {

// The reset to -1 makes a second close harmless: CloseInput, Wait and the destructor can all reach
// the same field.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// In the child: a stream onto /dev/null or a host file as descriptor `to`.
void WireOutput(ChildOutput how, const std::string& path, int pipeEnd, int to) {
    int fd = -1;
    if (how == ChildOutput::Pipe) fd = pipeEnd;
    if (how == ChildOutput::Null) fd = ::open("/dev/null", O_WRONLY);
    if (how == ChildOutput::File) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit, not exit: the fork carries copies of the parent's exit handlers and stdio buffers,
    // which must not run or be flushed here.
    if (fd < 0) ::_exit(126);
    ::dup2(fd, to);
    // Pipe ends stay open here because Launch closes them all afterwards. A file that open already
    // placed at `to` must stay open as the stream itself.
    if (how != ChildOutput::Pipe && fd != to) ::close(fd);
}

// Forks; in the child wires the streams, enters the working directory, adds the environment
// and calls run, which does not return.
void Launch(StartedChild::State& s, const ChildOptions& o, const std::function<void()>& run) {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    std::string terminalName;
    if (o.terminal) {
        // O_NOCTTY keeps this process from taking the terminal as its own controlling one;
        // O_CLOEXEC keeps the master side out of executed programs.
        s.terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Returning before the fork leaves pid at -1, which Signal, Wait and the destructor read
        // as "not started".
        if (s.terminal < 0 || ::grantpt(s.terminal) != 0 || ::unlockpt(s.terminal) != 0) return;
        terminalName = ::ptsname(s.terminal);
        // winsize begins with the rows, so the pair is swapped: a terminal of (80, 25) becomes
        // ws_row 25, ws_col 80.
        const winsize size{o.terminal->second, o.terminal->first, 0, 0};
        if (::ioctl(s.terminal, TIOCSWINSZ, &size) != 0) return;
    } else {
        // With O_CLOEXEC, programs executed by other children do not keep these ends open, which
        // would hold back the end of the stream. The copies dup2 makes for 0, 1 and 2 do not carry
        // the flag and survive execv.
        if (o.input == ChildInput::Pipe && ::pipe2(in, O_CLOEXEC) != 0) return;
        if (o.out == ChildOutput::Pipe && ::pipe2(out, O_CLOEXEC) != 0) return;
        if (o.err == ChildOutput::Pipe && ::pipe2(err, O_CLOEXEC) != 0) return;
    }
    const pid_t pid = ::fork();
    if (pid < 0) return;
    if (pid == 0) {
        if (o.terminal) {
            ::setsid();
            // Depends on the setsid before it: a session leader without a controlling terminal
            // gets one by opening a terminal without O_NOCTTY.
            const int fd = ::open(terminalName.c_str(), O_RDWR);  // the controlling terminal now
            if (fd < 0) ::_exit(126);
            for (const int to : {0, 1, 2}) ::dup2(fd, to);
            if (fd > 2) ::close(fd);
            ::close(s.terminal);
        } else {
            ::setsid();  // no controlling terminal: a question on /dev/tty never waits
            WireOutput(o.out, o.outPath, out[1], 1);
            WireOutput(o.err, o.errPath, err[1], 2);
            if (o.input == ChildInput::Pipe) ::dup2(in[0], 0);
            if (o.input == ChildInput::Null) {
                const int fd = ::open("/dev/null", O_RDONLY);
                if (fd < 0) ::_exit(126);
                ::dup2(fd, 0);
                if (fd != 0) ::close(fd);
            }
            if (o.input == ChildInput::Closed) {
                ::close(0);
                // open returns the lowest free descriptor, so right after close(0) success means
                // exactly 0. With an empty path descriptor 0 stays free.
                if (!o.inputPath.empty() && ::open(o.inputPath.c_str(), O_RDONLY) != 0)
                    ::_exit(126);
            }
            // A child that runs a function never reaches execv, so O_CLOEXEC does not help it:
            // holding in[1] itself, it would never see the end of its own input. Numbers up to 2
            // are the wired streams and are spared.
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
                if (fd > 2) ::close(fd);
        }
        // The same code as a failed execv, so a test sees 127 for a bad working directory and for
        // a program that cannot be run.
        if (::chdir(o.workingDirectory.c_str()) != 0) ::_exit(127);
        // putenv stores the pointer, not a copy; the strings belong to the options, which stay
        // alive in the child while run executes.
        for (const std::string& item : o.environment) ::putenv(const_cast<char*>(item.c_str()));
        run();
        ::_exit(127);
    }
    s.pid = pid;
    if (o.terminal) {
        // One descriptor is now in both out and terminal, so closing code compares the two to
        // avoid closing it twice. input stays -1, which sends Write to the terminal.
        s.out = s.terminal;
        return;
    }
    // The parent gives up the child's ends. If it kept out[1], reading out[0] would never reach
    // the end.
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    s.input = in[1];
    s.out = out[0];
    s.err = err[0];
}

}  // namespace

StartedChild::StartedChild(const std::string& program, const std::vector<std::string>& args,
                           const ChildOptions& options)
    : state_(std::make_unique<State>()) {
    // Left empty unless the stream goes to a file; a non-empty path tells Wait to load the result
    // from there.
    state_->outPath = options.out == ChildOutput::File ? options.outPath : "";
    state_->errPath = options.err == ChildOutput::File ? options.errPath : "";
    Launch(*state_, options, [&] {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv needs a null pointer at the end of the list. It does no PATH search and returns
        // only on failure, after which Launch exits with 127.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
    });
}

StartedChild::StartedChild(const std::function<int()>& body, const ChildOptions& options)
    : state_(std::make_unique<State>()) {
    state_->outPath = options.out == ChildOutput::File ? options.outPath : "";
    state_->errPath = options.err == ChildOutput::File ? options.errPath : "";
    // Ends the copy without the test process's exit handlers. Only the low 8 bits of the value
    // reach the parent: 256 arrives as 0.
    Launch(*state_, options, [&] { ::_exit(body()); });
}

StartedChild::StartedChild(StartedChild&&) noexcept = default;
StartedChild& StartedChild::operator=(StartedChild&&) noexcept = default;

StartedChild::~StartedChild() {
    // A moved-from object has no state and nothing to release.
    if (!state_) return;
    if (state_->pid > 0 && !state_->waited) {
        Signal(SIGKILL);
        Wait();
    }
    CloseFd(state_->input);
    CloseFd(state_->err);
    if (state_->out != state_->terminal) CloseFd(state_->out);
    CloseFd(state_->terminal);
}

pid_t StartedChild::Pid() const { return state_->pid; }

void StartedChild::Write(std::string_view bytes) {
    // After CloseInput on a piped child both descriptors are -1, and the bytes are dropped without
    // an error.
    const int fd = state_->input >= 0 ? state_->input : state_->terminal;
    size_t written = 0;
    while (fd >= 0 && written < bytes.size()) {
        // A write may take only part of the bytes, so the loop resumes at `written`; an error
        // other than EINTR ends it silently.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
}

void StartedChild::CloseInput() { CloseFd(state_->input); }

void StartedChild::Signal(int signal) const {
    // The check matters: kill with -1 would signal every process this user may signal.
    if (state_->pid > 0) ::kill(state_->pid, signal);
}

bool StartedChild::WaitUntilReadingInput() const {
    // That file gives the number of the system call the process is blocked in, then its arguments
    // in hex; a read on standard input has "0x0" as its first argument.
    const std::string path = "/proc/" + std::to_string(state_->pid) + "/syscall";
    for (long i = 0; i < 200000000; ++i) {
        std::ifstream in(path);
        std::string number, fd;
        in >> number >> fd;
        if (number == std::to_string(SYS_read) && fd == "0x0") return true;  // read(0, ...)
        sched_yield();
    }
    return false;
}

bool StartedChild::WaitForError(std::string_view text) {
    char buffer[256];
    // Searching before reading lets text already collected succeed without blocking. The whole
    // text so far is searched, so a match split over two reads, "REA" then "DY", is found.
    while (state_->result.err.find(text) == std::string::npos) {
        if (state_->err < 0) return false;
        const ssize_t n = ::read(state_->err, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // With err at -1, a later Wait skips this stream and keeps what was read.
            CloseFd(state_->err);
            return false;
        }
        state_->result.err.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

const std::string& StartedChild::Err() const { return state_->result.err; }

ChildResult StartedChild::Wait() {
    State& s = *state_;
    // A child that never started yields the default result: exitCode -1, exited false.
    if (s.pid <= 0 || s.waited) return s.result;
    // Both streams at once, so that neither fills up while the other is read; a terminal
    // reads as ended (EIO) once the program has closed it.
    pollfd fds[2] = {{s.out, POLLIN, 0}, {s.err, POLLIN, 0}};
    std::string* sinks[2] = {&s.result.out, &s.result.err};
    for (;;) {
        int open = 0;
        // A finished stream is marked by fd -1, which poll ignores; the loop ends when both are.
        for (const pollfd& p : fds) open += p.fd >= 0;
        if (open == 0) break;
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP,
            // and the read then returns 0 and retires it.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                fds[i].fd = -1;
            }
        }
    }
    if (s.out != s.terminal) CloseFd(s.out);
    s.out = -1;
    CloseFd(s.err);
    int status = 0;
    ::waitpid(s.pid, &status, 0);
    s.waited = true;
    // The input stays open until the child is reaped, so a child that reads to the end of its
    // input needs CloseInput before Wait.
    CloseInput();
    CloseFd(s.terminal);
    s.result.exited = WIFEXITED(status);
    if (WIFEXITED(status)) s.result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) s.result.signal = WTERMSIG(status);
    // Read only after the child has been reaped, when its own writes to the file are finished.
    if (!s.outPath.empty()) s.result.out = ReadHostText(s.outPath);
    if (!s.errPath.empty()) s.result.err = ReadHostText(s.errPath);
    return s.result;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingDirectory, const std::string& input,
                     const std::vector<std::string>& extraEnvironment) {
    ChildOptions options;
    options.workingDirectory = workingDirectory;
    options.environment = extraEnvironment;
    StartedChild child(program, args, options);
    // Input is small: written at once, then closed so the child sees its end.
    child.Write(input);
    child.CloseInput();
    return child.Wait();
}

pid_t EndedProcessId() {
    ChildOptions options;
    options.input = ChildInput::Null;
    options.out = options.err = ChildOutput::Null;
    StartedChild child([] { return 0; }, options);
    child.Wait();
    // Wait reaps the child but leaves its id in the state.
    return child.Pid();
}

void CopyProgram(const std::string& from, const std::string& to) {
    // The whole file passes through memory as bytes, and the copy gets 0755 whatever mode the
    // source has.
    WriteHostText(to, ReadHostText(from), 0755);
}

}  // namespace zeb::os::testing
