// handback.cpp — the current drive and directories handed between parent and child.
#include "os/posix/handback.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "os/drives.h"
#include "os/posix/host.h"

namespace zeb::os::host {
namespace {

// Marks a complete state. ReceiveDirectoryState reads until it comes; ApplyDirectoryState passes
// over it like any line it does not know.
constexpr std::string_view kEndLine = "end\n";
constexpr size_t kMaxStateText = 64 * 1024;

// Set once a complete state has come in; until then WriteDirectoryHandback does nothing.
int handbackFd = -1;

}  // namespace

std::string DirectoryStateText() {
    // Goes first, because ApplyDirectoryState compares each later "dir" line with the current
    // drive.
    std::string text = "current " + std::to_string(CurrentDrive()) + "\n";
    for (int drive = 1; drive <= 26; ++drive) {
        if (!DriveMapped(drive)) continue;
        text += "dir " + CurrentDirectory(drive) + "\n";
    }
    text += kEndLine;
    return text;
}

void ApplyDirectoryState(std::string_view text) {
    int current = 0;
    std::string currentDirectory;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) break;  // an unfinished line: the writer died
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (line.starts_with("current ")) {
            const std::string_view number = line.substr(8);
            // A number that cannot be read leaves current at 0, which the range check at the end
            // turns away.
            std::from_chars(number.data(), number.data() + number.size(), current);
        } else if (line.starts_with("dir ") && line.size() >= 7 && line[5] == ':') {
            const std::string directory(line.substr(4));
            const int drive = directory[0] - 'A' + 1;
            if (drive < 1 || drive > 26 || !DriveMapped(drive)) continue;
            if (drive == current) currentDirectory = directory;
            // A directory that is gone since leaves the drive where it was.
            if (directory.size() > 3) ChangeDirectory(directory);
        }
    }
    if (current >= 1 && current <= 26 && DriveMapped(current)) {
        // Comes after the loop so that the current drive's directory is set last; the drive alone
        // is set when that directory is unknown or gone.
        if (currentDirectory.empty() || ChangeDirectory(currentDirectory) != 0)
            SetCurrentDrive(current);
    }
}

void ReceiveDirectoryState() {
    const char* value = std::getenv(std::string(kHandbackVariable).c_str());
    if (value == nullptr) return;
    int fd = -1;
    const std::string_view digits = value;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    // Done after parsing, as value points into the environment, and before the checks, so that
    // programs started later do not inherit the entry.
    unsetenv(std::string(kHandbackVariable).c_str());
    if (ec != std::errc{} || ptr != digits.data() + digits.size() || fd < 3) return;
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return;  // not an open descriptor
    std::string text;
    char buffer[1024];
    // Stops at the end line instead of waiting for end of file, which would not come while the
    // parent holds its end open for the answer.
    while (!text.ends_with(kEndLine) && text.size() < kMaxStateText) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    if (!text.ends_with(kEndLine)) {
        close(fd);
        return;
    }
    handbackFd = fd;
    ApplyDirectoryState(text);
}

void WriteDirectoryHandback() {
    if (handbackFd < 0) return;
    const int fd = handbackFd;
    // Cleared first, so a second call neither writes nor closes again.
    handbackFd = -1;
    WriteAll(fd, DirectoryStateText());
    close(fd);
}

}  // namespace zeb::os::host
