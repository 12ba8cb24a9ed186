// work_lock.cpp — the work-directory lock as an flock on a file of the directory.
#include "os/work_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "os/dos.h"
#include "os/drives.h"
#include "os/posix/dos_error.h"

namespace zeb::os {

// Holds a lock on a work directory for as long as the WorkLock keeps its descriptor open. Closing
// it, here or when the process ends, releases the flock, while the file itself stays behind.
WorkLock::~WorkLock() {
    if (fd_ >= 0) close(fd_);
}

LockResult LockWorkDirectory(std::string_view directory, std::string_view fileName, WorkLock& lock,
                             int& error) {
    error = 0;
    const std::optional<std::string> hostDirectory = HostPathOfDos(directory);
    if (!hostDirectory) {
        error = kPathNotFound;
        return LockResult::Failed;
    }
    std::string hostPath = *hostDirectory;
    if (hostPath.empty() || hostPath.back() != '/') hostPath += '/';
    hostPath += DosUpper(fileName);  // created under its DOS name, as every file
    // O_NOFOLLOW makes the open fail if the name is a symbolic link, so no file elsewhere is
    // created or locked.
    const int fd = open(hostPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = host::DosFailureOf(errno, host::ErrnoUse::Write).error;
        // Failed must come with a nonzero error.
        if (error == 0) error = kAccessDenied;
        return LockResult::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may change errno.
        const bool held = errno == EWOULDBLOCK;
        error = held ? 0 : kAccessDenied;
        close(fd);
        return held ? LockResult::HeldElsewhere : LockResult::Failed;
    }
    // The old lock is given up only once the new one is held.
    if (lock.fd_ >= 0) close(lock.fd_);
    lock.fd_ = fd;
    return LockResult::Locked;
}

}  // namespace zeb::os
