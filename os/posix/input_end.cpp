// input_end.cpp — the end of standard input, found without reading from it.
#include "os/input_end.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zeb::os {
namespace {
// Tells whether standard input has run out, judging by the kind of descriptor and consuming
// nothing, and holds the exit code for that case, 1 until it is set.
int endOfInputExitCode = 1;
}  // namespace

void SetEndOfInputExitCode(int code) { endOfInputExitCode = code; }
int EndOfInputExitCode() { return endOfInputExitCode; }

bool StandardInputEnded() {
    if (isatty(STDIN_FILENO)) return false;
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) != 0) return true;
    if (S_ISREG(st.st_mode)) {
        const off_t position = lseek(STDIN_FILENO, 0, SEEK_CUR);
        return position < 0 || position >= st.st_size;
    }
    if (S_ISCHR(st.st_mode)) return st.st_rdev == makedev(1, 3);  // the null device
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) < 0) return false;
    // A closed pipe that still holds bytes reports POLLIN beside POLLHUP, so it ends only once
    // drained.
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (p.revents & POLLIN) == 0;
}

}  // namespace zeb::os
