// process.cpp — program execution, own path, registered exit actions, standard output.
#include "os/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <thread>
#include <utility>

#include "os/codepage.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/posix/handback.h"
#include "os/posix/host.h"

extern char** environ;

namespace zeb::os {
namespace {

struct ExitAction {
    int id;
    std::function<void()> action;
};

std::vector<ExitAction>& Actions() {
    static std::vector<ExitAction> actions;
    return actions;
}

int nextActionId = 1;
volatile sig_atomic_t exiting = 0;
std::vector<std::string> parameters;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                   SIGBUS, SIGFPE,  SIGILL, SIGABRT};

void RunActions() {
    auto& actions = Actions();
    while (!actions.empty()) {
        const std::function<void()> action = std::move(actions.back().action);
        actions.pop_back();
        if (action) action();
    }
}

// While a child runs: the child it is, and the signal that asked this program to end.
volatile sig_atomic_t runningChild = 0;
volatile sig_atomic_t endingSignal = 0;
static_assert(sizeof(sig_atomic_t) >= sizeof(pid_t));

// The signals that end a parent only after its child: they go to the child first.
constexpr int kForwardedSignals[] = {SIGTERM, SIGHUP};

void ForwardToChild(int signalNumber) {
    endingSignal = signalNumber;
    const pid_t child = static_cast<pid_t>(runningChild);
    if (child > 0) {
        kill(child, signalNumber);
        kill(child, SIGCONT);  // a stopped child could not end
    }
}

// Runs the exit actions once, then lets the signal end the program as it would have.
void OnSignal(int signalNumber) {
    if (exiting == 0) {
        exiting = 1;
        RunActions();
    }
    signal(signalNumber, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

}  // namespace

namespace host {

void InstallExitSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (const int s : kCleanupSignals) {
        struct sigaction current {};
        sigaction(s, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;  // e.g. started in the background
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(s, &sa, nullptr);
    }
}

void RecordParameters(int argc, char** argv) {
    parameters.clear();
    for (int i = 0; i < argc; ++i) parameters.emplace_back(argv[i] == nullptr ? "" : argv[i]);
}

}  // namespace host

namespace {

int SpawnError(int error) {
    switch (error) {
        case ENOENT:
            return kFileNotFound;
        case ENOEXEC:
            return 11;  // invalid format
        case ENOMEM:
            return 8;  // insufficient memory
        case E2BIG:
            return 10;  // invalid environment
        default:
            return kAccessDenied;
    }
}

std::string OwnExecutable() {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n > 0 && static_cast<size_t>(n) < buffer.size()) return buffer.substr(0, n);
    if (!parameters.empty() && !parameters[0].empty()) {
        if (char* real = realpath(parameters[0].c_str(), nullptr)) {
            std::string out = real;
            free(real);
            return out;
        }
    }
    return {};
}

}  // namespace

int ParamCount() { return parameters.empty() ? 0 : static_cast<int>(parameters.size()) - 1; }

std::string ParamStr(int index) {
    if (index < 0 || static_cast<size_t>(index) >= parameters.size()) return {};
    return Utf8ToCp437Lossy(parameters[index], '_');
}

int Execute(std::string_view programPath, std::string_view commandTail, uint16_t& exitWord) {
    exitWord = 0;
    host::Location at;
    if (const int error = host::Locate(programPath, at); error != 0) return error;
    if (at.IsRoot() || !at.entry) return kFileNotFound;
    if (at.entry->directory) return kAccessDenied;
    const std::string program = at.HostPath();
    std::vector<std::string> words{program};
    size_t pos = 0;
    while (pos < commandTail.size()) {
        const size_t start = commandTail.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(commandTail.find_first_of(" \t", start), commandTail.size());
        words.push_back(Cp437TextToUtf8(commandTail.substr(start, end - start)));
        pos = end;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    for (const int s : kCleanupSignals) sigaddset(&defaults, s);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // While the child runs, a Ctrl-C is the child's to handle, as DOS gave it to the child.
    struct sigaction ignore {
    }, savedInt{}, savedQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInt);
    sigaction(SIGQUIT, &ignore, &savedQuit);
    // The child gets the current drive and directories and hands its own back at its end.
    int sockets[2] = {-1, -1};
    std::vector<std::string> environment;
    const std::string variablePrefix = std::string(host::kHandbackVariable) + "=";
    for (char** e = environ; *e != nullptr; ++e) {
        if (!std::string_view(*e).starts_with(variablePrefix)) environment.emplace_back(*e);
    }
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) == 0) {
        fcntl(sockets[0], F_SETFD, FD_CLOEXEC);
        fcntl(sockets[0], F_SETFL, O_NONBLOCK);
        environment.push_back(variablePrefix + std::to_string(sockets[1]));
        host::WriteAll(sockets[0], host::DirectoryStateText());
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    // TERM and HUP while the child runs go to the child, and this program ends only after it,
    // so that the child is never left running on its own (the work-directory lock is held
    // until then). Blocked until the child's number is known; a signal ignored stays ignored.
    sigset_t forwarded, savedMask;
    sigemptyset(&forwarded);
    for (const int s : kForwardedSignals) sigaddset(&forwarded, s);
    sigprocmask(SIG_BLOCK, &forwarded, &savedMask);
    struct sigaction forward {
    }, savedForwarded[std::size(kForwardedSignals)]{};
    forward.sa_handler = ForwardToChild;
    sigemptyset(&forward.sa_mask);
    bool installed[std::size(kForwardedSignals)] = {};
    for (size_t i = 0; i < std::size(kForwardedSignals); ++i) {
        sigaction(kForwardedSignals[i], nullptr, &savedForwarded[i]);
        if (savedForwarded[i].sa_handler == SIG_IGN) continue;
        sigaction(kForwardedSignals[i], &forward, nullptr);
        installed[i] = true;
    }

    std::fflush(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    if (sockets[1] >= 0) close(sockets[1]);
    if (spawned == 0) runningChild = pid;
    sigprocmask(SIG_SETMASK, &savedMask, nullptr);
    int status = 0;
    int waited = 0;
    if (spawned == 0) {
        do {
            waited = waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
    }
    runningChild = 0;
    for (size_t i = 0; i < std::size(kForwardedSignals); ++i)
        if (installed[i]) sigaction(kForwardedSignals[i], &savedForwarded[i], nullptr);
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGQUIT, &savedQuit, nullptr);
    if (sockets[0] >= 0) {
        // Read without waiting: the child wrote before it ended, and a process it left behind
        // may still hold its end open.
        std::string handback;
        char buffer[1024];
        for (;;) {
            const ssize_t n = read(sockets[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || handback.size() > 65536) break;
            handback.append(buffer, static_cast<size_t>(n));
        }
        close(sockets[0]);
        if (spawned == 0 && handback.ends_with("end\n")) host::ApplyDirectoryState(handback);
    }
    // The child has ended: now the signal that came meanwhile ends this program as well.
    if (const int ending = endingSignal; ending != 0) {
        endingSignal = 0;
        raise(ending);
    }
    if (spawned != 0) return SpawnError(spawned);
    if (waited < 0) return kAccessDenied;
    if (WIFEXITED(status)) {
        exitWord = static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
    } else if (WIFSIGNALED(status)) {
        // Termination kind 1 (broken off), the signal number in the low byte.
        exitWord = static_cast<uint16_t>(0x0100 | (WTERMSIG(status) & 0xFF));
    } else {
        exitWord = 0x0100;
    }
    return 0;
}

std::string OwnProgramPath() {
    const std::string exe = OwnExecutable();
    if (exe.empty()) return {};
    return DosPathOfHost(exe).value_or(std::string{});
}

std::string OwnHostDirectory() {
    const std::string exe = OwnExecutable();
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : exe.substr(0, slash);
}

void Exit(int code) {
    exiting = 1;
    host::WriteDirectoryHandback();
    RunActions();
    std::fflush(nullptr);
    _exit(code);
}

int AtExit(std::function<void()> action) {
    host::InstallExitSignals();
    const int id = nextActionId++;
    Actions().push_back(ExitAction{id, std::move(action)});
    return id;
}

void CancelAtExit(int id) {
    auto& actions = Actions();
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        if (it->id == id) {
            actions.erase(it);
            return;
        }
    }
}

void WriteStdout(std::string_view cp437) { host::WriteAll(STDOUT_FILENO, Cp437TextToUtf8(cp437)); }

void WriteStdoutLine(std::string_view cp437) {
    std::string text = Cp437TextToUtf8(cp437);
    // A terminal may be in raw mode, where a line feed alone does not return the carriage.
    text += isatty(STDOUT_FILENO) ? "\r\n" : "\n";
    host::WriteAll(STDOUT_FILENO, text);
}

unsigned HostThreads() {
    static const unsigned count = [] {
        const char* value = std::getenv(std::string(kThreadsVariable).c_str());
        if (value != nullptr && *value >= '0' && *value <= '9') {
            char* end = nullptr;
            errno = 0;
            const unsigned long given = std::strtoul(value, &end, 10);
            if (errno == 0 && *end == '\0' && given >= 1 && given <= kMaxHostThreads)
                return static_cast<unsigned>(given);
        }
        return std::max(1u, std::thread::hardware_concurrency());
    }();
    return count;
}

}  // namespace zeb::os
