// std_streams.cpp — nameless temporary files and the standard streams as files.
#include "os/std_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "os/console.h"
#include "os/dos.h"
#include "os/posix/dos_error.h"
#include "os/posix/host.h"
#include "os/process.h"

namespace zeb::os {
namespace {

// Moves whole streams between descriptors and File objects, and reads short typed input or answers
// from a terminal. The copy functions go through a temporary file without a name, which
// CreateNamelessFile opens and CopyStandardInput fills and rewinds, so later readers can seek in
// what came from a pipe. Failures come back as DOS error numbers translated from errno, with 0 for
// success; the use passed along tells the translation what was being attempted.
int ErrorOf(int errnoValue, host::ErrnoUse use) {
    return host::DosFailureOf(errnoValue, use).error;
}

// A write may take only part of the data: if 3000 of 8000 bytes go out, the loop goes on with the
// remaining 5000. A result of 0 counts as failure, as retrying it could loop forever.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int CreateNamelessFile(File& file) {
    if (file.IsOpen()) Close(file);
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    const std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {  // a file system without O_TMPFILE: a named one, unlinked at once
        std::string name = folder + "/zeb-XXXXXX";
        // mkostemp replaces the XXXXXX in place, so name must be writable and holds the real name
        // for the unlink. The open descriptor keeps the data alive until it is closed.
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return ErrorOf(errno, host::ErrnoUse::Write);
        ::unlink(name.c_str());
    }
    FileAccess::Fd(file) = fd;
    FileAccess::PathOf(file).clear();
    return 0;
}

// A return of 0 isn't enough for the caller: with tooLong set, the file has been closed and holds
// nothing usable.
int CopyStandardInput(File& file, uint64_t limit, bool& tooLong) {
    tooLong = false;
    if (const int error = CreateNamelessFile(file); error != 0) return error;
    const int out = FileAccess::Fd(file);
    char buffer[1 << 16];
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            // EINTR alone is retried; only a recorded interruption ends the copy.
            if (Interrupted()) return kFileNotOpen;
            continue;
        }
        if (n < 0) return ErrorOf(errno, host::ErrnoUse::Read);
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
        // Tested before writing, so the file never grows past the limit. With a limit of 100, 100
        // bytes pass and 101 set tooLong.
        if (total > limit) {
            tooLong = true;
            Close(file);
            return 0;
        }
        if (!WriteAll(out, buffer, static_cast<size_t>(n)))
            return ErrorOf(errno, host::ErrnoUse::Write);
    }
    // Rewound so that the next reader starts at the first byte.
    return ::lseek(out, 0, SEEK_SET) == 0 ? 0 : ErrorOf(errno, host::ErrnoUse::Read);
}

int CopyToStandardOutput(File& file) {
    const int in = FileAccess::Fd(file);
    // Output starts at the beginning wherever the file position was, and leaves it at the end.
    if (::lseek(in, 0, SEEK_SET) != 0) return ErrorOf(errno, host::ErrnoUse::Read);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ErrorOf(errno, host::ErrnoUse::Read);
        if (n == 0) return 0;
        if (!WriteAll(STDOUT_FILENO, buffer, static_cast<size_t>(n)))
            return ErrorOf(errno, host::ErrnoUse::Write);
    }
}

// Returns at most limit bytes and doesn't report whether more were left.
int ReadTypedFile(const std::string& hostPath, size_t limit, std::string& text) {
    text.clear();
    int fd = STDIN_FILENO;
    if (hostPath != "-") {
        fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return ErrorOf(errno, host::ErrnoUse::Lookup);
        // Opening a folder for reading succeeds, so it has to be recognised here to give a clear
        // error.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            return kAccessDenied;
        }
    }
    char buffer[4096];
    int error = 0;
    while (text.size() < limit) {
        // With a limit of 5000, the first full read asks for 4096 bytes and the second for 904.
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
        if (n < 0 && errno == EINTR) {
            // An interruption keeps the text read so far and leaves error at 0.
            if (Interrupted()) break;
            continue;
        }
        if (n < 0) error = ErrorOf(errno, host::ErrnoUse::Read);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    if (fd != STDIN_FILENO) ::close(fd);
    return error;
}

std::optional<std::string> AskTerminal(std::string_view prompt, bool echo) {
    // With stdin redirected, the question goes to the controlling terminal instead, so piped data
    // isn't taken as the answer.
    if (StdinIsTerminal()) return AskLine(prompt, echo);
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) return std::nullopt;
    WriteAll(tty, prompt.data(), prompt.size());
    termios saved{};
    const bool changed = !echo && ::tcgetattr(tty, &saved) == 0;
    if (changed) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the newline while the typed characters stay hidden.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSANOW, &quiet);
    }
    // Covers an exit during the read, which would otherwise leave the user's terminal without
    // echo.
    const int restore = changed ? AtExit([saved, tty] { ::tcsetattr(tty, TCSANOW, &saved); }) : -1;
    std::string line;
    bool complete = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(tty, &c, 1);
        if (n <= 0) break;  // EINTR too: Ctrl+C, the caller sees Interrupted()
        if (c == '\n') {
            complete = true;
            break;
        }
        // Characters past 4096 are dropped but still consumed, so they don't turn up as the next
        // input.
        if (line.size() < 4096) line += c;
    }
    if (changed) {
        ::tcsetattr(tty, TCSANOW, &saved);
        // Cancelled before tty is closed, since the exit action uses that descriptor.
        CancelAtExit(restore);
        if (!complete) WriteAll(tty, "\n", 1);
    }
    ::close(tty);
    // Text typed before an end of input or an interruption is still returned; only an empty,
    // unfinished line gives nullopt.
    if (!complete && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

int OpenStandardOutput(File& file) {
    if (file.IsOpen()) Close(file);
    // A duplicate lets the File be closed without closing stdout. The minimum of 3 keeps it off
    // the standard descriptors even if one of them is closed.
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return ErrorOf(errno, host::ErrnoUse::Write);
    FileAccess::Fd(file) = fd;
    FileAccess::PathOf(file).clear();
    return 0;
}

}  // namespace zeb::os
