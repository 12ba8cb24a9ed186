// devices.cpp — the printer device: a spooling command fed through a pipe, or a file.
#include "os/devices.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/codepage.h"
#include "os/config.h"
#include "os/critical.h"
#include "os/dos.h"
#include "os/posix/host.h"
#include "os/process.h"

extern char** environ;

namespace zeb::os {
namespace {

constexpr const char* kPrintFileName = "ZEBPRINT.TXT";

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(text.find_first_of(" \t", start), text.size());
        words.emplace_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest = path;
    while (true) {
        const size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (dir.empty()) dir.assign(1, '.');
        const std::string candidate = dir + "/" + program;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The print job of a command: its input pipe and everything sent so far, for a retry.
struct PrintJob {
    pid_t pid = -1;
    int input = -1;
    std::string sent;
};

PrintJob job;
std::string jobCommand;  // the command line the job was started with

// Starts the command of the job; false when it cannot be started.
bool StartJob(const std::string& commandLine) {
    std::vector<std::string> words = Words(commandLine);
    if (words.empty()) return false;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[0]);
    if (spawned != 0) {
        close(pipeFds[1]);
        return false;
    }
    job.pid = pid;
    job.input = pipeFds[1];
    return true;
}

// Writes to the job's command; a spooler that went away must not end us through SIGPIPE.
bool WriteToJob(std::string_view text) {
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved);
    const bool written = WriteAll(job.input, text);
    sigaction(SIGPIPE, &saved, nullptr);
    return written;
}

// Closes the command's input and waits for it; true when it ended well.
bool FinishJob() {
    if (job.pid < 0) return true;
    close(job.input);
    int status = 0;
    while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
    }
    job.pid = -1;
    job.input = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts the job again and sends all it held; the critical-error code on failure, -1 on success.
int Resend(const std::string& commandLine) {
    if (job.pid >= 0) FinishJob();
    if (!StartJob(commandLine)) return kCritDriveNotReady;
    return WriteToJob(job.sent) ? -1 : kCritWriteFault;
}

// One attempt to append to a file; the errno of a failure, 0 on success.
int AppendToFile(const std::string& path, std::string_view text) {
    const host::UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.Valid()) return errno;
    if (!WriteAll(fd.Get(), text)) return errno == 0 ? ENOSPC : errno;
    return 0;
}

// The printer the configuration names; the default when it names none.
PlatformConfig::PrinterKind PrinterTarget(std::string& target) {
    const PlatformConfig& config = CurrentPlatformConfig();
    target = config.printerTarget;
    if (config.printerKind != PlatformConfig::PrinterKind::Default) return config.printerKind;
    if (OnPath("lp")) {
        target = "lp";
        return PlatformConfig::PrinterKind::Command;
    }
    target = OwnHostDirectory() + "/" + kPrintFileName;
    return PlatformConfig::PrinterKind::File;
}

}  // namespace

int PrintText(std::string_view cp437) {
    std::string target;
    const PlatformConfig::PrinterKind kind = PrinterTarget(target);
    const std::string text = Cp437TextToUtf8(cp437);
    if (kind == PlatformConfig::PrinterKind::Command) {
        if (job.pid >= 0 && jobCommand != target) EndPrintJob();
        jobCommand = target;
        const bool fresh = job.pid < 0;
        job.sent += text;
        int critical = -1;
        if (fresh) {
            critical = Resend(target);
        } else if (!WriteToJob(text)) {
            critical = kCritWriteFault;
        }
        while (critical >= 0) {
            if (!host::RetryAfterCritical(critical)) {
                FinishJob();
                job.sent.clear();
                return kCriticalErrorBase + critical;
            }
            critical = Resend(target);
        }
        return 0;
    }
    for (;;) {
        const int failure = AppendToFile(target, text);
        if (failure == 0) return 0;
        bool retry = false;
        const int error = host::FailureOf(failure, host::ErrnoUse::Write, retry);
        if (!retry) return error;
    }
}

int EndPrintJob() {
    if (job.pid < 0) return 0;
    while (!FinishJob()) {
        if (!host::RetryAfterCritical(kCritWriteFault)) {
            job.sent.clear();
            return kCriticalErrorBase + kCritWriteFault;
        }
        const int critical = Resend(jobCommand);
        if (critical == kCritDriveNotReady) {
            job.sent.clear();
            return kCriticalErrorBase + critical;
        }
    }
    job.sent.clear();
    return 0;
}

}  // namespace zeb::os
